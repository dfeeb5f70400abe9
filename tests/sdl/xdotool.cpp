// Running xdotool on the tests' X server.
#include "xdotool.h"

#include "support/process.h"

// Puts a windowfocus in front of the given xdotool command and runs both as one process, so keys
// go to the newly focused window; only exit status 0 counts as success.
bool typeKeys(const std::string& displayName, Window window, const std::vector<std::string>& keys) {
    // Waits 60 milliseconds between keystrokes.
    std::vector<std::string> command = {"key", "--delay", "60"};
    command.insert(command.end(), keys.begin(), keys.end());
    return runXdotool(displayName, window, command);
}

bool runXdotool(const std::string& displayName, Window window, const std::vector<std::string>& command) {
    Launch launch;
    // Without --sync the command could start before the window has the focus.
    launch.args = {"xdotool", "windowfocus", "--sync", std::to_string(window)};
    launch.args.insert(launch.args.end(), command.begin(), command.end());
    launch.environment = {"DISPLAY=" + displayName};
    return runProgram(launch).status == 0;
}
