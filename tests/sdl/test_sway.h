// The Wayland window tests' own compositor: a headless sway run as an unprivileged user, with
// swaymsg to find windows, grim for screenshots and wtype for keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window_grab.h"

class Process;

// A headless sway (no graphics card, the pixman renderer) of its own, run as nobody, as sway
// refuses root; its runtime folder is a fresh one, so tests run side by side.
class Sway {
public:
    // scale: the output's scale (2 for a HiDPI screen); extraConfig: more lines of sway's config.
    explicit Sway(int scale = 1, const std::string& extraConfig = "");
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;
    bool running() const { return !socketName_.empty(); }
    std::string problem;  // why it is not running: which tool is missing, or what failed

    // The environment settings that put a program on this compositor.
    std::vector<std::string> environment() const;
    // Runs swaymsg with these arguments; its standard output, empty on failure.
    std::string message(const std::vector<std::string>& arguments) const;

    // A window as sway has it: its content's place on the output, in logical pixels.
    struct View {
        bool found = false;
        int x = 0, y = 0, width = 0, height = 0;
        bool fullscreen = false;
        int pid = 0;
    };
    View findView(const std::string& appId) const;
    // Waits up to timeoutMilliseconds for the view with appId to be mapped.
    View waitForView(const std::string& appId, int timeoutMilliseconds) const;
    // The output's picture of the view's area, in device pixels (logical times the scale), through grim.
    Screenshot grab(const View& view) const;
    // Types on the focused window through wtype ("x", or "-k", "space", or "-M", "alt", ...).
    bool type(const std::vector<std::string>& wtypeArguments) const;

    const std::string& runtimeFolder() const { return runtime_; }
    // Stops the compositor (SIGSTOP), so that it answers nothing, and lets it go on (SIGCONT).
    void pause(bool paused);

private:
    std::unique_ptr<Process> sway_;
    // A virtual keyboard that stays (wtype reading a terminal that never ends): with none, the
    // seat has no keyboard between two runs of wtype, and a program binds none.
    std::unique_ptr<Process> keyboard_;
    std::string runtime_;
    std::string socketName_;
    std::string ipcSocket_;
};
