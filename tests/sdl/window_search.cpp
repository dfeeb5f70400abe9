// Looking for the program's window through Xlib, and waiting for it to change.
#include "window_search.h"

#include <X11/Xutil.h>

#include <cstring>

#include "wait.h"

namespace {

// The mapped window named "emberflow" among the children of parent, or deeper: a window manager
// puts each window into a frame of its own.
Window findNamed(Display* display, Window parent, int depth) {
    Window root, grandparent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // A window may vanish after its parent listed it; if the error handler returns, that branch
    // just counts as empty.
    if (!XQueryTree(display, parent, &root, &grandparent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            XWindowAttributes attributes;
            // IsViewable also needs every ancestor mapped, so a window inside a hidden frame is
            // passed over.
            if (std::strcmp(name, "emberflow") == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        // Depth 5 at the root reaches six levels of windows below it.
        if (!found && depth > 0) found = findNamed(display, children[i], depth - 1);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

Window findProgramWindow(Display* display, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    // The search runs before the clock is looked at, so a time-out of 0 still searches once, as
    // the tests do to see that the window has gone.
    do {
        if (Window found = findNamed(display, DefaultRootWindow(display), 5)) return found;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return 0;
}

WindowGeometry windowGeometry(Display* display, Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, perhaps a window manager's frame;
    // translating the window's own corner gives its place on the screen.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

bool waitForWindowSize(Display* display, Window window, int width, int height, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    do {
        WindowGeometry g = windowGeometry(display, window);
        if (g.width == width && g.height == height) return true;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return false;
}

void requestClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 selects the data.l items, which Xlib keeps as longs even where those have 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the message to the client that created the window,
    // whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Callers go on to wait for the program's exit, so the request must not stay in Xlib's output
    // buffer.
    XFlush(display);
}
