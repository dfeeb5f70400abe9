// Starting the built programs (and the tools they are tested with) from tests: one way to give
// them arguments, a folder and an environment, and to collect what they print and how they end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Microseconds on the monotonic clock.
int64_t monotonicMicroseconds();
void sleepMilliseconds(int milliseconds);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// How to start a program.
struct Launch {
    std::vector<std::string> args;         // args[0]: a path, or a name looked up in PATH
    std::string folder;                    // where it starts; empty: the test's own folder
    std::vector<std::string> environment;  // changes to the test's: "NAME=value" sets, "NAME" removes
    // > 0: standard input, output and error on a new pseudo-terminal of this many columns and rows
    // (its other side is terminal()); otherwise input from /dev/null, output and error to files.
    int columns = 0, rows = 0;
    bool errorsOnTerminal = true;  // with a terminal: false keeps standard error in a file
};

// A started program; killed, if it still runs, when the object goes.
class Process {
public:
    explicit Process(const Launch& launch);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t id() const { return pid_; }
    // The pseudo-terminal's side the test reads and writes; -1 without one.
    int terminal() const { return terminal_; }
    // Waits up to timeoutMilliseconds (< 0: for ever) for the end; true when it ended.
    bool waitForExit(int timeoutMilliseconds);
    bool exited() const { return ended_; }
    // The exit status, or 128 + the signal that ended it.
    int status() const { return status_; }
    // The signal that ended it; 0 when it exited.
    int signal() const { return signal_; }
    // What it wrote to its standard output and error files so far.
    std::string output() const;
    std::string errors() const;
    // Processor time used so far (user and system), in clock ticks.
    long cpuTicks() const;

private:
    pid_t pid_ = -1;
    int terminal_ = -1;
    bool ended_ = false;
    int status_ = -1;
    int signal_ = 0;
    std::string outPath_, errPath_;
};

struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs a program without a terminal to its end.
Outcome runProgram(const Launch& launch);
inline Outcome runProgram(const std::vector<std::string>& args, const std::string& folder,
                          const std::vector<std::string>& environment = {}) {
    Launch launch;
    launch.args = args;
    launch.folder = folder;
    launch.environment = environment;
    return runProgram(launch);
}

inline int lineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}
