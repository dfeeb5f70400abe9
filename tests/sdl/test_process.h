// The programs the window tests run, and the directories they run in.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program (a path, or a name looked up in PATH) run in a directory, with its standard output
// and error kept there in NAME.out and NAME.err.
class Process {
public:
    // environment: "NAME=value" entries to set, "NAME" alone to unset.
    Process(const std::string& path, const std::string& directory, const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    pid_t id() const { return pid; }
    // Waits up to timeoutMilliseconds for the end; true when it ended. status() is then its result.
    bool waitForExit(int timeoutMilliseconds);
    bool exited() const { return ended; }
    // The exit status, or 128 + the signal that ended it.
    int status() const { return exitStatus; }
    std::string output() const;
    std::string errors() const;
    // Processor time used so far (user and system), in clock ticks.
    long cpuTicks() const;

private:
    pid_t pid = -1;
    bool ended = false;
    int exitStatus = -1;
    std::string directory, name;
};

// A fresh directory under /tmp, removed with what it holds when the object goes.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    std::string path;
};
