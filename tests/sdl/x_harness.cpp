// The window tests' private X server, processes, screenshots, keys and expected frames.
#include "x_harness.h"

#include <X11/Xatom.h>
#include <png.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/demo.h"
#include "platform/common/rgb.h"
#include "vga/host.h"
#include "vga/vga.h"


namespace {

// X errors (a window gone between two calls) are expected now and then; the tests check results.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Reads one byte at a time, so nothing after the newline is taken from the descriptor. On a
// time-out or end of file it returns false, and line keeps whatever had arrived.
bool readLine(int fd, std::string& line, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    int flags = fcntl(fd, F_GETFL);
    // Without O_NONBLOCK, read would block on an empty pipe and the deadline would never be
    // checked. The descriptor stays non-blocking afterwards.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (monotonicMicroseconds() < end) {
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') return true;
            line += c;
        } else if (n == 0) {
            // End of file means that every write end is closed, for instance because the child
            // exited, so waiting out the time-out would bring nothing.
            return false;
        } else {
            sleepMilliseconds(10);
        }
    }
    return false;
}

}  // namespace

// Ends either with display open or with problem saying why not, so callers check running() before
// using display.
XServer::XServer(int width, int height) {
    XSetErrorHandler(ignoreXError);
    int fds[2];
    if (pipe(fds) != 0) {
        problem = "no pipe";
        return;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The server gets the pipe's descriptor number as text. The descriptor outlives exec
        // because pipe sets no close-on-exec flag.
        std::string fd = std::to_string(fds[1]);
        // With -displayfd the server picks a free display and writes its number and a newline once
        // it is ready, so this line also tells the parent when to connect. -noreset keeps the
        // server from resetting when its last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, and closes the pipe, which the parent sees as end of file.
        _exit(127);
    }
    // The parent must drop its own write end before reading, or a dead child would not show as end
    // of file and readLine would wait the full 20 seconds.
    close(fds[1]);
    std::string number;
    bool ok = pid > 0 && readLine(fds[0], number, 20000) && !number.empty();
    close(fds[0]);
    if (!ok) {
        problem = "Xvfb did not start (is Debian's xvfb installed?)";
        return;
    }
    displayName = ":" + number;
    display = XOpenDisplay(displayName.c_str());
    if (!display) problem = "cannot connect to Xvfb on " + displayName;
}

XServer::~XServer() {
    // The connection goes before the server does: Xlib's default reaction to a lost connection is
    // to end the whole process.
    if (display) XCloseDisplay(display);
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status;
        // Polls for up to 500 x 10 ms, about 5 seconds, for a normal exit. If this loop has
        // already reaped the child, the next waitpid returns -1 rather than 0, so no SIGKILL goes
        // to a process number that is no longer ours.
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) sleepMilliseconds(10);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
}

TemporaryDirectory::TemporaryDirectory() {
    // A writable array, because mkdtemp replaces the X's in place. If it fails, path stays empty
    // and the destructor removes nothing.
    char pattern[] = "/tmp/emberflow-window-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // Setting the variable to any value, even an empty one, keeps the files. The error_code
    // overload reports failures without throwing out of the destructor.
    if (!path.empty() && !std::getenv("EMBERFLOW_KEEP_TEST_FILES")) std::filesystem::remove_all(path, ignored);
}

namespace {

// The mapped window named "emberflow" among the children of parent, or deeper: a window manager
// puts each window into a frame of its own.
Window findNamed(Display* display, Window parent, int depth) {
    Window root, grandparent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &grandparent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            XWindowAttributes attributes;
            // IsViewable requires the window and all its ancestors to be mapped, so a window
            // inside a frame not yet shown doesn't count.
            if (std::strcmp(name, "emberflow") == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        // A depth of 0 still checks the direct children, so the caller's 5 covers six levels below
        // the root.
        if (!found && depth > 0) found = findNamed(display, children[i], depth - 1);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

Window findProgramWindow(Display* display, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    // The body runs before the clock is tested, so even a time-out of 0 looks once.
    do {
        if (Window found = findNamed(display, DefaultRootWindow(display), 5)) return found;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return 0;
}

bool waitForWindowManager(Display* display, int timeoutMilliseconds) {
    // By convention a window manager owns the selection WM_S0 while it manages screen 0, so an
    // owner means that one is running.
    Atom selection = XInternAtom(display, "WM_S0", False);
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    do {
        if (XGetSelectionOwner(display, selection) != 0) return true;
        sleepMilliseconds(20);
    } while (monotonicMicroseconds() < end);
    return false;
}

WindowGeometry windowGeometry(Display* display, Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own origin gives its place on the root window.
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

Screenshot grabWindow(Display* display, Window window) {
    Screenshot shot;
    WindowGeometry g = windowGeometry(display, window);
    // The grab is a round trip to the server, so its moment is known only to lie between the two
    // clock readings. With readings of 1000 and 3000, takenAt becomes 2000.
    int64_t before = monotonicMicroseconds();
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height),
                              AllPlanes, ZPixmap);
    int64_t after = monotonicMicroseconds();
    if (!image) return shot;
    shot.takenAt = (before + after) / 2;
    shot.width = g.width;
    shot.height = g.height;
    shot.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    // Shifts mask and pixel together until the mask's lowest set bit is bit 0. For pixel 0x123456
    // and mask 0xff00 that takes eight shifts and gives 0x34. A zero mask has to return early,
    // since the loop would never end on it.
    auto component = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return 0u;
        while (!(mask & 1)) {
            mask >>= 1;
            pixel >>= 1;
        }
        return static_cast<unsigned>(pixel & mask);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] =
                component(p, image->red_mask) << 16 | component(p, image->green_mask) << 8 | component(p, image->blue_mask);
        }
    XDestroyImage(image);
    return shot;
}

// Returns the values row by row without applying the colour masks, so they are in the server's own
// pixel layout. A failed grab gives an empty vector.
std::vector<uint32_t> grabArea(Display* display, Window window, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)));
    XDestroyImage(image);
    return pixels;
}

bool saveScreenshotPng(const Screenshot& shot, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    // Allocated before setjmp, so that a jump back from a libpng error skips neither its
    // construction nor its destruction.
    std::vector<uint8_t> row(static_cast<size_t>(shot.width) * 3);
    // setjmp first returns 0 and the writing goes ahead. An error inside libpng jumps back here
    // with a nonzero value, which clears ok and falls through to the clean-up.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width), static_cast<png_uint_32>(shot.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                uint32_t c = shot.at(x, y);
                row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(c >> 16);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(c >> 8);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the condition so that the file is closed even when ok is false, and a
    // failed final flush also counts as failure.
    return std::fclose(file) == 0 && ok;
}

std::vector<uint32_t> samplePicture(const Screenshot& shot, int x, int y, int w, int h, int width, int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // The centre of cell i is (i + 1/2) * w / width, kept in integers by doubling both
            // sides. With w 640 and width 320, i = 0 gives 1 and i = 319 gives 639, still inside
            // the rectangle. The rectangle itself must lie within the shot, because at() indexes
            // directly.
            int sx = x + static_cast<int>((2 * i + 1) * int64_t{w} / (2 * width));
            int sy = y + static_cast<int>((2 * j + 1) * int64_t{h} / (2 * height));
            out[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] = shot.at(sx, sy);
        }
    return out;
}

bool typeKeys(const std::string& displayName, Window window, const std::vector<std::string>& keys) {
    // The delay leaves 60 ms between keystrokes.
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
        // xdotool runs chained commands in order, and --sync makes it wait for the focus to arrive
        // before the command that follows. The pointers refer to id and command, which must live
        // until exec.
        std::vector<const char*> argv = {"xdotool", "windowfocus", "--sync", id.c_str()};
        for (const std::string& word : command) argv.push_back(word.c_str());
        argv.push_back(nullptr);
        execvp("xdotool", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    // Waiting here means that xdotool has finished when the function returns. A failed exec shows
    // up as status 127, hence false.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void requestClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The program decides what to do with it, so the window may still exist on return.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Mixes in the low three bytes of each colour, lowest first: 0x102030 contributes 0x30, 0x20,
// 0x10. The top byte is ignored, the order of colours matters, and the multiplication wraps modulo
// 2^64.
uint64_t hashColours(const std::vector<uint32_t>& colours) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t c : colours)
        for (int shift = 0; shift < 24; shift += 8) {
            h ^= (c >> shift) & 255;
            h *= 1099511628211ull;
        }
    return h;
}

ExpectedFrames::ExpectedFrames(const std::string& imagePath) {
    started = startUp(imagePath.c_str());
    if (!started) return;
    uint32_t rgb[256];
    // The palette is copied once, after startUp has succeeded, and frameOf uses this copy for
    // every frame.
    dacToRgb(vgaDac, rgb);
    for (int i = 0; i < 256; ++i) palette[i] = rgb[i];
}

int ExpectedFrames::frameOf(const std::vector<uint32_t>& colours, int limit) {
    if (!started) return 0;
    uint64_t wanted = hashColours(colours);
    // Frames computed by earlier calls are searched first, as runFrame only moves forward. The
    // lowest match wins, so a repeated picture gets its first frame number.
    for (size_t n = 0; n < hashes.size(); ++n)
        if (hashes[n] == wanted) return static_cast<int>(n + 1);
    std::vector<uint32_t> frame(SCREEN_SIZE);
    // The limit is tested before runFrame, so each frame run is also hashed and index n - 1 stays
    // frame n. With 10 hashes stored, the next frame goes to index 10 and is reported as 11.
    while (static_cast<int>(hashes.size()) < limit && runFrame()) {
        for (int i = 0; i < SCREEN_SIZE; ++i) frame[static_cast<size_t>(i)] = palette[vgaMemory[i]];
        hashes.push_back(hashColours(frame));
        if (hashes.back() == wanted) return static_cast<int>(hashes.size());
    }
    return 0;
}
