// Finding the program's window on the tests' X server, its place and size, and asking it to close.
#pragma once

#include <X11/Xlib.h>

// The emberflow window on the server: waits up to timeoutMilliseconds for it to be mapped.
Window findProgramWindow(Display* display, int timeoutMilliseconds);
struct WindowGeometry {
    int x, y, width, height;
};
WindowGeometry windowGeometry(Display* display, Window window);
// Waits until the window has the given size; false on time-out.
bool waitForWindowSize(Display* display, Window window, int width, int height, int timeoutMilliseconds);
// Asks the window to close, as a window manager's close button does.
void requestClose(Display* display, Window window);
