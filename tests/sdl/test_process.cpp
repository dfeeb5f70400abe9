// Running a program for a window test, with its output kept in files, and a temporary directory.
#include "test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wait.h"

// Forks a child that enters the folder, points its streams at files and execs the program, while
// the parent keeps the pid to wait on, kill and measure. waitForExit reaps the child and sets
// ended, which the destructor and later waits check, so a reaped pid is not signalled or waited
// for again. The output files are reread from their start at each call, so they can be polled
// while the program runs.
Process::Process(const std::string& path, const std::string& dir, const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments)
    : directory(dir), name(std::filesystem::path(path).filename().string()) {
    std::string out = directory + "/" + name + ".out", err = directory + "/" + name + ".err";
    pid = fork();
    if (pid == 0) {
        // _exit leaves the forked child without running the exit handlers or flushing the buffers
        // it shares in copy with the parent.
        if (chdir(directory.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(o, 1);
        dup2(e, 2);
        for (const std::string& entry : environment) {
            // Only the first '=' splits: "A=b=c" sets A to "b=c".
            size_t eq = entry.find('=');
            if (eq == std::string::npos)
                unsetenv(entry.c_str());
            else
                setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        std::vector<const char*> argv = {path.c_str()};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        execvp(path.c_str(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
}

Process::~Process() {
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
}

bool Process::waitForExit(int timeoutMilliseconds) {
    if (ended) return true;
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    // The state is checked before the clock, so a timeout of 0 still polls once.
    do {
        int status;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 137.
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        sleepMilliseconds(5);
    } while (monotonicMicroseconds() < end);
    return false;
}

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string Process::output() const { return readWhole(directory + "/" + name + ".out"); }
std::string Process::errors() const { return readWhole(directory + "/" + name + ".err"); }

long Process::cpuTicks() const {
    std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may hold spaces or ')', so fields are counted
    // from the last one; close + 2 lands on the state.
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

TemporaryDirectory::TemporaryDirectory() {
    char pattern[] = "/tmp/emberflow-window-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    if (!path.empty() && !std::getenv("EMBERFLOW_KEEP_TEST_FILES")) std::filesystem::remove_all(path, ignored);
}
