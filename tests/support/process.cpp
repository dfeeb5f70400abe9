// Starting programs for the tests: fork, a folder, an environment, files or a pty for their output.
#include "support/process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

// Runs a program in a forked child with its output going to temporary files or a pseudo-terminal,
// while the parent waits, reads and cleans up. The constructor makes the files before it forks, so
// both sides know their names; the child then goes through become and never returns to the test.
// waitForExit records the end in ended_, which the destructor checks so that it kills and reaps
// only a child not yet collected.
int64_t monotonicMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

void sleepMilliseconds(int milliseconds) {
    // The nanosecond part must stay below one second: 1500 becomes 1 s and 500,000,000 ns.
    timespec t{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    // nanosleep writes the time left back into t, so a signal does not shorten the sleep.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

namespace {

// A new empty file under /tmp for a stream of the program.
std::string captureFile() {
    char pattern[] = "/tmp/emberflow-test-output-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) return {};
    // Only the name is kept; the child opens the file again by that name.
    close(fd);
    return pattern;
}

// In the child: its environment, folder and program; never returns.
[[noreturn]] void become(const Launch& launch) {
    for (const std::string& entry : launch.environment) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
        size_t equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // _exit skips the exit handlers and stream buffers copied from the test process. 126 means the
    // folder failed, 127 that the program could not be executed.
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

Process::Process(const Launch& launch) : outPath_(captureFile()), errPath_(captureFile()) {
    if (launch.args.empty()) return;
    if (launch.columns > 0) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(launch.columns);
        size.ws_row = static_cast<unsigned short>(launch.rows);
        pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            // forkpty has already put all three streams on the terminal, so this moves standard
            // error away afterwards.
            if (!launch.errorsOnTerminal) dup2(open(errPath_.c_str(), O_WRONLY | O_TRUNC), 2);
            become(launch);
        }
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open(outPath_.c_str(), O_WRONLY | O_TRUNC), 1);
        dup2(open(errPath_.c_str(), O_WRONLY | O_TRUNC), 2);
        become(launch);
    }
}

Process::~Process() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
    if (terminal_ >= 0) close(terminal_);
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

bool Process::waitForExit(int timeoutMilliseconds) {
    if (ended_ || pid_ <= 0) return ended_;
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    while (true) {
        int status;
        // A negative timeout blocks here; otherwise WNOHANG returns 0 at once while the child
        // runs.
        pid_t r = waitpid(pid_, &status, timeoutMilliseconds < 0 ? 0 : WNOHANG);
        if (r == pid_) {
            ended_ = true;
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            // A child killed by SIGKILL (9) gets status 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + signal_;
            return true;
        }
        if (r < 0 && errno != EINTR) return false;
        // Tested after waitpid, so a timeout of 0 still polls once.
        if (timeoutMilliseconds >= 0 && monotonicMicroseconds() >= end) return false;
        if (timeoutMilliseconds >= 0) sleepMilliseconds(5);
    }
}

std::string Process::output() const { return readFile(outPath_); }
std::string Process::errors() const { return readFile(errPath_); }

long Process::cpuTicks() const {
    std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // fields are counted from the last one.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::atol(field.c_str());
        if (i == 15) system = std::atol(field.c_str());
    }
    return user + system;
}

Outcome runProgram(const Launch& launch) {
    Process process(launch);
    Outcome outcome;
    if (!process.waitForExit(-1)) return outcome;
    outcome.status = process.status();
    outcome.out = process.output();
    outcome.err = process.errors();
    return outcome;
}
