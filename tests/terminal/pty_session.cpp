// A program on a pseudo-terminal and a read loop: the program's side of a terminal, for tests and measurements.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base64_decode.h"

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processor time (user and system) process id has used, from /proc; -1 when not known.
double cpuSeconds(pid_t id) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(id) + "/stat").c_str(), "r");
    if (!f) return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return -1;
    // After "pid (name) ": state, then fields 4 to 13, then utime and stime (14 and 15).
    const char* p = std::strrchr(line, ')');
    unsigned long long user = 0, system = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads a shared-memory object whole and unlinks it, as the terminal does; false when it is not there.
bool takeSharedMemory(const std::string& name, std::string& bytes) {
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    shm_unlink(name.c_str());
    return true;
}

}  // namespace

PtySession runInPty(const std::vector<std::string>& argv, int columns, int rows, const std::string& directory,
                    const std::vector<std::string>& environment, const std::vector<PtyKey>& keys, double maxSeconds,
                    double skipSeconds, const PtyTerminal& terminal,
                    const std::function<void(std::string_view)>& onOutput) {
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

    // Room for a long measurement's output at once: growing it a doubling at a time would stall
    // the reading while the program waits to write.
    session.output.reserve(static_cast<size_t>(std::max(maxSeconds, 1.0) * 12e6));
    const double start = now();
    size_t nextKey = 0;
    char buffer[65536];
    bool terminated = false;
    size_t scanned = 0;  // how far the output was searched for queries
    bool kittyAsked = false, sizeAsked = false, sharedRead = false;
    size_t imagesScanned = 0;  // how far the output was searched for shared-memory images
    double cpuAtSkip = -1;
    std::string sharedBytes;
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
        if (cpuAtSkip < 0 && elapsed >= skipSeconds) cpuAtSkip = cpuSeconds(child);
        if (!terminated && elapsed >= maxSeconds) {
            const double cpu = cpuSeconds(child);
            if (cpuAtSkip >= 0 && cpu >= 0) session.countedCpuSeconds = cpu - cpuAtSkip;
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
            if (onOutput) onOutput(std::string_view(buffer, static_cast<size_t>(n)));
            // Kitty commands that name shared memory: the query's pixel and the images, each read
            // and unlinked once its command is whole.
            while (terminal.kittySharedMemory) {
                const size_t at = session.output.find("\x1b_G", imagesScanned);
                if (at == std::string::npos) {
                    imagesScanned = session.output.size() > 2 ? session.output.size() - 2 : 0;
                    break;
                }
                const size_t end = session.output.find("\x1b\\", at);
                if (end == std::string::npos) {
                    imagesScanned = at;
                    break;
                }
                imagesScanned = end + 2;
                const std::string_view command = std::string_view(session.output).substr(at + 3, end - at - 3);
                const size_t semicolon = command.find(';');
                if (semicolon == std::string_view::npos) continue;
                std::string keys(1, ',');
                keys.append(command.data(), semicolon);
                keys.push_back(',');
                if (keys.find(",t=s,") == std::string::npos) continue;
                bool whole;
                const bool read = takeSharedMemory(base64Decode(command.substr(semicolon + 1), whole), sharedBytes);
                if (keys.find(",a=q,") != std::string::npos)
                    sharedRead = sharedRead || read;
                else
                    session.sharedImages += read;
            }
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
                if (sharedRead) answer += "\x1b_Gi=32;OK\x1b\\";
                sharedRead = false;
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
