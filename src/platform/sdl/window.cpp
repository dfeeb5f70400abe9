// The SDL2 window's life: SDL started, the window and its renderer made, shown, and closed.
#define SDL_MAIN_HANDLED
#include "platform/sdl/window.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/common/layout.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/wayland_surface.h"
#include "platform/sdl/x_server.h"

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
bool shown;
bool foreign;

// Ends the program with the message of a window never shown when opening and showing it take
// longer than they may: SDL waits without end for a display that never answers (a compositor that
// hangs, or one that never configures the window), before any check of our own could run.
class ShowWatchdog {
public:
    // From now on the program ends unless disarm() comes within milliseconds.
    void arm(int milliseconds) {
        std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        armed_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
        changed_.notify_one();
    }
    void disarm() {
        {
            std::lock_guard lock(mutex_);
            armed_ = false;
        }
        changed_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (armed_) {
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "emberflow: the desktop did not show the window within %d seconds\n",
                             WINDOW_SHOW_MILLISECONDS / 1000);
                std::_Exit(1);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    std::thread thread_;
};
ShowWatchdog watchdog;

// Shows the window on a desktop other than X11's. On Wayland a window is mapped once it has a
// picture, so the first is presented at once, and the window counts as shown once the compositor
// says it has drawn it; elsewhere SDL's show is all there is.
bool showElsewhere(int timeoutMilliseconds) {
    SDL_ShowWindow(window);
    if (!onWayland(window)) return true;
    askForWaylandFrame(window);
    presentScreen(true);
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(timeoutMilliseconds);
    while (!waylandFrameDrawn()) {
        if (SDL_GetTicks64() >= end) return false;
        // Reads the compositor's events, ours among them; SDL's stay queued for the event loop.
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    return true;
}

}  // namespace

WindowOpening openWindow(std::string& problem) {
    SDL_SetMainReady();
    watchdog.arm(WINDOW_SHOW_MILLISECONDS);
    struct Disarm {
        ~Disarm() { watchdog.disarm(); }
    } disarmOnReturn;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (!chooseVideoDrivers(problem)) return WindowOpening::NoDisplay;
    // Before SDL starts, so that SDL keeps this handler as the one to put back when it shuts down.
    ignoreMessagesToAClosedWindow();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        problem = SDL_GetError();
        return WindowOpening::NoDisplay;
    }
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &desktop);
    int scale = initialWindowScale(desktop.w, desktop.h);
    window = SDL_CreateWindow("emberflow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) renderer = createCardRenderer(window);
    if (!window || !startPicture(window, renderer)) {
        problem = SDL_GetError();
        closeWindow();
        return WindowOpening::Failed;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    return WindowOpening::Opened;
}

namespace {

bool showAndWait(bool fullscreen) {
    // Asked for before the window is mapped, so the window manager maps it fullscreen at once.
    if (fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
    }
    switch (mapWindowWithin(window, WINDOW_SHOW_MILLISECONDS)) {
    case WindowMapping::NotMapped: return false;
    case WindowMapping::NotOnX:
        if (!showElsewhere(WINDOW_SHOW_MILLISECONDS)) return false;
        break;
    case WindowMapping::Mapped:
        // Mapped already, SDL's show only brings its own state up to date.
        SDL_ShowWindow(window);
        break;
    }
    SDL_RaiseWindow(window);
    shown = true;
    return true;
}

}  // namespace

bool showWindow(bool fullscreen) {
    // The checks below end first where SDL returns; this is for where it does not.
    watchdog.arm(WINDOW_SHOW_MILLISECONDS + 1000);
    bool shownNow = showAndWait(fullscreen);
    watchdog.disarm();
    return shownNow;
}

WindowOpening openForeignWindow(unsigned long id, std::string& problem) {
    SDL_SetMainReady();
    // The window is someone else's (a screensaver's): no keys are read from it, and closing
    // ours must not touch it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ignoreMessagesToAClosedWindow();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        problem = SDL_GetError();
        return WindowOpening::NoDisplay;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!xWindowExists(id)) {
        char text[64];
        std::snprintf(text, sizeof text, "the X display has no window 0x%lx", id);
        problem = text;
        closeWindow();
        return WindowOpening::Failed;
    }
    window = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    if (!window || !startPicture(window, nullptr)) {
        problem = SDL_GetError();
        closeWindow();
        return WindowOpening::Failed;
    }
    foreign = true;
    shown = true;
    return WindowOpening::Opened;
}

void closeWindow() {
    watchdog.disarm();
    stopPicture();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    shown = false;
    foreign = false;
    SDL_Quit();
}

SDL_Window* programWindow() { return window; }
bool windowShown() { return shown; }
bool windowIsForeign() { return foreign; }

int monitorRefreshRate() {
    SDL_DisplayMode mode;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void endProgram(int status) {
    closeWindow();
    std::fflush(stdout);
    std::exit(status);
}
