// A program on a pseudo-terminal and a read loop: the program's side of a terminal, for tests and measurements.
#include "pty_session.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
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
                    double skipSeconds, const PtyTerminal& terminal) {
    PtySession session;
    Launch launch;
    launch.args = argv;
    launch.folder = directory;
    // A UTF-8 locale and a terminal with a terminfo entry unless the case says otherwise, whatever
    // the machine's own are.
    launch.environment = {"LC_ALL=C.UTF-8", "TERM=xterm-256color"};
    launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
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
    size_t scanned = 0;  // how far the output was searched for queries
    bool kittyAsked = false, sizeAsked = false;
    std::string answer;  // to the queries, written once it is due
    double answerDue = 0;
    bool resizeDue = false;  // after the answer
    // The window size, in pixels too where the terminal tells the cell size there.
    const auto setSize = [&](int newColumns, int newRows) {
        columns = newColumns;
        rows = newRows;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (terminal.cellWidth > 0 && !terminal.sizeInAnswer) {
            size.ws_xpixel = static_cast<unsigned short>(columns * terminal.cellWidth);
            size.ws_ypixel = static_cast<unsigned short>(rows * terminal.cellHeight);
        }
        ioctl(master, TIOCSWINSZ, &size);
    };
    const auto writeAnswer = [&] {
        const bool written = write(master, answer.data(), answer.size()) >= 0;
        answer.clear();
        if (resizeDue) setSize(terminal.resizeColumns, terminal.resizeRows);
        resizeDue = false;
        return written;
    };
    while (true) {
        const double elapsed = now() - start;
        while (nextKey < keys.size() && elapsed >= keys[nextKey].at) {
            if (write(master, keys[nextKey].text.data(), keys[nextKey].text.size()) < 0) break;
            ++nextKey;
        }
        if (!answer.empty() && elapsed >= answerDue && !writeAnswer()) break;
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
            // The queries, answered when the device attributes are asked for, as they come last.
            const size_t from = scanned > 16 ? scanned - 16 : 0;
            kittyAsked = kittyAsked || session.output.find("\x1b_Gi=31,", from) != std::string::npos;
            sizeAsked = sizeAsked || session.output.find("\x1b[16t", from) != std::string::npos;
            for (size_t at = session.output.find("\x1b[c", from); at != std::string::npos;
                 at = session.output.find("\x1b[c", at + 1)) {
                if (at + 3 <= scanned) continue;
                if (terminal.resizeColumns > 0 && !terminal.resizeAfterAnswers) {
                    setSize(terminal.resizeColumns, terminal.resizeRows);
                } else if (terminal.cellWidth > 0 && !terminal.sizeInAnswer) {
                    setSize(columns, rows);
                }
                resizeDue = terminal.resizeColumns > 0 && terminal.resizeAfterAnswers;
                if (kittyAsked && terminal.kitty) answer += "\x1b_Gi=31;OK\x1b\\";
                if (sizeAsked && terminal.cellWidth > 0 && terminal.sizeInAnswer)
                    answer += "\x1b[6;" + std::to_string(terminal.cellHeight) + ";" +
                              std::to_string(terminal.cellWidth) + "t";
                if (!terminal.attributes.empty()) answer += terminal.attributes;
                answerDue = elapsed + terminal.answerDelay;
                kittyAsked = sizeAsked = false;
            }
            if (!answer.empty() && terminal.answerDelay <= 0 && !writeAnswer()) break;
            scanned = session.output.size();
        } else if (process.waitForExit(0)) {
            break;
        }
    }
    winsize size{};
    if (ioctl(master, TIOCGWINSZ, &size) == 0) {
        session.columns = size.ws_col;
        session.rows = size.ws_row;
    }
    process.waitForExit(-1);
    if (!terminated) session.seconds = now() - start;
    session.countedSeconds = session.seconds - skipSeconds;
    session.exitSignal = process.signal();
    session.exited = session.exitSignal == 0;
    session.exitStatus = session.exited ? process.status() : -1;
    return session;
}
