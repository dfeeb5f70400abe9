// Running xdotool on the tests' X server.
#include "xdotool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

bool typeKeys(const std::string& displayName, Window window, const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"key", "--delay", "60"};
    command.insert(command.end(), keys.begin(), keys.end());
    return runXdotool(displayName, window, command);
}

bool runXdotool(const std::string& displayName, Window window, const std::vector<std::string>& command) {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", displayName.c_str(), 1);
        std::string id = std::to_string(window);
        std::vector<const char*> argv = {"xdotool", "windowfocus", "--sync", id.c_str()};
        for (const std::string& word : command) argv.push_back(word.c_str());
        argv.push_back(nullptr);
        execvp("xdotool", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
