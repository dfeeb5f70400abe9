// A program on a pseudo-terminal and a read loop: the program's side of a terminal, for tests and measurements.
#include "pty_session.h"


#include <poll.h>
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
    Launch launch;
    launch.args = argv;
    launch.folder = directory;
    launch.environment = environment;
    launch.columns = columns;
    launch.rows = rows;
    Process process(launch);
    if (!process.started()) return session;
    const int master = process.terminal();
    const pid_t child = process.id();

    const double start = now();
    size_t nextKey = 0;
    char buffer[65536];
    bool terminated = false;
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
        } else if (process.waitForExit(0)) {
            break;
        }
    }
    process.waitForExit(-1);
    if (!terminated) session.seconds = now() - start;
    session.countedSeconds = session.seconds - skipSeconds;
    session.exitSignal = process.signal();
    session.exited = session.exitSignal == 0;
    session.exitStatus = session.exited ? process.status() : -1;
    return session;
}
