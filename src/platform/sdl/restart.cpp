// The program started again in its own place (execv) with the same options and a new image.
#include "platform/sdl/restart.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/window.h"

namespace {

// Replaces the running process with a new run of the same executable on another image. The command
// line must be remembered first, because the new one is built from it; without it only the program
// name is passed. An unreadable file is turned down while the window is still open, so the demo
// can go on.
std::vector<std::string> commandLine;

}  // namespace

void rememberCommandLine(int argc, char** argv) { commandLine.assign(argv, argv + argc); }

void restartWithImage(const char* path) {
    if (std::FILE* file = std::fopen(path, "rb")) {
        std::fclose(file);
    } else {
        std::fprintf(stderr, "emberflow: cannot read %s: %s\n", path, std::strerror(errno));
        return;
    }
    // Read before closeWindow, while there is still a window to ask.
    bool fullscreen = SDL_GetWindowFlags(programWindow()) & SDL_WINDOW_FULLSCREEN;
    std::vector<std::string> args;
    args.push_back(commandLine.empty() ? "emberflow" : commandLine[0]);
    for (size_t i = 1; i < commandLine.size(); ++i) {
        std::string_view arg = commandLine[i];
        if (arg == "--image") {
            ++i;  // and its value
            continue;
        }
        if (arg != "--fullscreen") args.push_back(commandLine[i]);
    }
    if (fullscreen) args.emplace_back("--fullscreen");
    args.emplace_back("--image");
    args.emplace_back(path);
    // Built once args is complete, since these pointers lead into its strings and further growth
    // could move them.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    closeWindow();
    // execv discards buffered output that has not been flushed.
    std::fflush(stdout);
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "emberflow: cannot start again with %s: %s\n", path, std::strerror(errno));
    std::exit(1);
}
