// Asks the X server through Xlib, kept apart because Xlib's macros (None, Bool) clash with our names.
#include "platform/sdl/x_server.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(EMBERFLOW_WITH_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>

#include <algorithm>

namespace {

// Questions about a window go over SDL's own connection, which x11Window takes from it; questions
// about the display or a bare id open a short-lived connection to DISPLAY and close it again. When
// x11Window returns false its outputs stay unset, so callers return before using them. Xlib has
// one error handler for the whole process: ignoreMessagesToAClosedWindow leaves a filter there
// that passes on to previousHandler, while xWindowExists swaps in a silent one for a single query
// and puts back what it found.
bool x11Window(SDL_Window* window, Display*& display, Window& xWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xWindow = info.info.x11.window;
    return true;
}

// XCheckIfEvent removes just the event accepted here; the others stay queued for SDL.
int isMapNotifyOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

XErrorHandler previousHandler;

int skipMessageToAClosedWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void ignoreMessagesToAClosedWindow() {
    XInitThreads();  // as SDL does: it must come before any other call into Xlib
    XErrorHandler previous = XSetErrorHandler(skipMessageToAClosedWindow);
    // On a second call the handler replaced is our own; storing it would make
    // skipMessageToAClosedWindow call itself without end.
    if (previous != skipMessageToAClosedWindow) previousHandler = previous;
}

bool onXServerWithoutDirectRendering(SDL_Window* window) {
    Display* display;
    Window xWindow;
    if (!x11Window(window, display, xWindow)) return false;
    int opcode, event, error;
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

std::optional<unsigned long> rootWindowOfDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    // Read before the connection closes, since the macro looks inside display; the id itself is
    // the server's and outlives it.
    unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

bool xWindowExists(unsigned long id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // A window that is not there is an error from the server: seen here, not by the default handler.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    bool exists = XGetWindowAttributes(display, id, &attributes) != 0;
    XSync(display, False);
    // Put back only after the sync above, so that an error still on its way meets the silent
    // handler.
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return exists;
}

WindowMapping mapWindowWithin(SDL_Window* window, int timeoutMilliseconds) {
    Display* display;
    Window xWindow;
    if (!x11Window(window, display, xWindow)) return WindowMapping::NotOnX;
    XMapRaised(display, xWindow);
    XFlush(display);
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(timeoutMilliseconds);
    XEvent event;
    // SDL selects the window's structure events, so the server reports the map to us.
    while (!XCheckIfEvent(display, &event, isMapNotifyOf, reinterpret_cast<XPointer>(&xWindow))) {
        Uint64 now = SDL_GetTicks64();
        if (now >= end) return WindowMapping::NotMapped;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // Sleeps until the server sends something, at most 100 ms at a time and never past the
        // end: with 30 ms left it waits 30. The check above keeps end - now from wrapping below
        // zero.
        poll(&connection, 1, static_cast<int>(std::min<Uint64>(end - now, 100)));
    }
    return WindowMapping::Mapped;
}
#else
std::optional<unsigned long> rootWindowOfDisplay() { return std::nullopt; }
bool xWindowExists(unsigned long) { return false; }
bool onXServerWithoutDirectRendering(SDL_Window*) { return false; }
WindowMapping mapWindowWithin(SDL_Window*, int) { return WindowMapping::NotOnX; }
void ignoreMessagesToAClosedWindow() {}
#endif
