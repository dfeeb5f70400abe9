// What the window tests drive: a private X server, the program in it, its window and its pictures.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/process.h"

// An Xvfb of its own on the first free display number, so that tests can run side by side.
class XServer {
public:
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool running() const { return display != nullptr; }
    const std::string& name() const { return displayName; }
    Display* display = nullptr;
    std::string problem;

private:
    pid_t pid = -1;
    std::string displayName;
};

// A fresh directory under /tmp, removed with what it holds when the object goes.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    std::string path;
};

// The emberflow window on the server: waits up to timeoutMilliseconds for it to be mapped.
Window findProgramWindow(Display* display, int timeoutMilliseconds);
struct WindowGeometry {
    int x, y, width, height;
};
WindowGeometry windowGeometry(Display* display, Window window);
// Waits until a window manager has taken the screen; false on time-out.
bool waitForWindowManager(Display* display, int timeoutMilliseconds);
// Waits until the window has the given size; false on time-out.
bool waitForWindowSize(Display* display, Window window, int width, int height, int timeoutMilliseconds);

// A screenshot of the window as the server shows it, as 0xRRGGBB, and when it was taken.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    int64_t takenAt = 0;  // the middle of the grab, monotonicMicroseconds
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
Screenshot grabWindow(Display* display, Window window);
// The raw pixel values of a small area of the window, which the server hands over at once.
std::vector<uint32_t> grabArea(Display* display, Window window, int x, int y, int width, int height);
// Writes a screenshot to a PNG file, for a person to look at.
bool saveScreenshotPng(const Screenshot& shot, const std::string& path);

// The emulated screen read back from a screenshot: the colour at the centre of each of its
// width x height pixels, placed in the rectangle (x, y, w, h) of the shot.
std::vector<uint32_t> samplePicture(const Screenshot& shot, int x, int y, int w, int h, int width, int height);

// Sends keys to the window through xdotool, as typed on the keyboard ("x", "space", "Print", "alt+Return").
bool typeKeys(const std::string& displayName, Window window, const std::vector<std::string>& keys);
// Focuses the window and runs an xdotool command ("keydown", "x") on it.
bool runXdotool(const std::string& displayName, Window window, const std::vector<std::string>& command);
// Asks the window to close, as a window manager's close button does.
void requestClose(Display* display, Window window);

// The frames of the demo run with no key pressed, computed here by the program's own code: the
// colours of frame n's 320 x 200 screen through the fire palette, looked up by a hash of them.
class ExpectedFrames {
public:
    explicit ExpectedFrames(const std::string& imagePath);
    // The number (from 1) of the frame whose screen has these colours; 0 if none up to limit matches.
    int frameOf(const std::vector<uint32_t>& colours, int limit = 5000);
    // The colours of the fire palette, 0xRRGGBB.
    uint32_t colourOf(int index) const { return palette[index]; }

private:
    std::vector<uint64_t> hashes;  // frame n's at n - 1
    uint32_t palette[256] = {};
    bool started = false;
};

uint64_t hashColours(const std::vector<uint32_t>& colours);
