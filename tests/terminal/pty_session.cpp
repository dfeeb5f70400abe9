// forkpty and a read loop: the program's side of a terminal, for tests and measurements.
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

PtySession runInPty(const std::vector<std::string>& argv, int columns, int rows, const std::string& directory,
                    const std::vector<std::string>& environment, const std::vector<PtyKey>& keys, double maxSeconds,
                    double skipSeconds) {
    PtySession session;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return session;
    if (child == 0) {
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        for (const std::string& e : environment) {
            if (!e.empty() && e[0] == '-') {
                unsetenv(e.c_str() + 1);
            } else {
                size_t equals = e.find('=');
                setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
            }
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }

    const double start = now();
    size_t nextKey = 0;
    char buffer[65536];
    int status = 0;
    bool reaped = false, terminated = false;
    while (true) {
        const double elapsed = now() - start;
        while (nextKey < keys.size() && elapsed >= keys[nextKey].at) {
            if (write(master, keys[nextKey].text.data(), keys[nextKey].text.size()) < 0) break;
            ++nextKey;
        }
        if (!terminated && elapsed >= maxSeconds) {
            kill(child, SIGTERM);
            terminated = true;
            session.seconds = elapsed;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the program and all that held the terminal are gone
            if (elapsed < skipSeconds) session.countedStart = session.output.size() + static_cast<size_t>(n);
            if (elapsed >= skipSeconds && !terminated) session.countedBytes += static_cast<size_t>(n);
            session.output.append(buffer, static_cast<size_t>(n));
        } else if (waitpid(child, &status, WNOHANG) == child) {
            reaped = true;
            break;
        }
    }
    if (!reaped) waitpid(child, &status, 0);
    close(master);
    if (!terminated) session.seconds = now() - start;
    session.countedSeconds = session.seconds - skipSeconds;
    session.exited = WIFEXITED(status);
    session.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    session.exitSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return session;
}
