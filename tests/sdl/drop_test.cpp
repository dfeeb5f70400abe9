// A picture file dropped onto the window, as a file manager drops one (the XDND protocol, played
// here by the test): the demo starts again with that file as its image.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "expected_frames.h"
#include "picture_checks.h"
#include "platform/common/layout.h"
#include "support/process.h"
#include "temporary_directory.h"
#include "test_x_server.h"
#include "window_grab.h"
#include "window_search.h"

namespace {

namespace fs = std::filesystem;

// The drag source's side of XDND version 5 for one file, offered as text/uri-list.
class DragSource {
public:
    explicit DragSource(Display* display) : d_(display) {
        source_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        for (auto [atom, name] : {std::pair{&aware_, "XdndAware"},
                                  {&enter_, "XdndEnter"},
                                  {&position_, "XdndPosition"},
                                  {&status_, "XdndStatus"},
                                  {&drop_, "XdndDrop"},
                                  {&finished_, "XdndFinished"},
                                  {&selection_, "XdndSelection"},
                                  {&copy_, "XdndActionCopy"},
                                  {&uriList_, "text/uri-list"}})
            *atom = XInternAtom(d_, name, False);
    }
    ~DragSource() { XDestroyWindow(d_, source_); }

    // Drops the file at path onto the window's middle; false, with why, when the window does not
    // take it or never asks for it.
    bool dropFile(Window target, const std::string& path, std::string& why) {
        if (!isAware(target)) {
            why = "the window does not say it takes drops (no XdndAware)";
            return false;
        }
        XSetSelectionOwner(d_, selection_, source_, CurrentTime);
        send(target, enter_, {static_cast<long>(source_), 5L << 24, static_cast<long>(uriList_), 0, 0});
        WindowGeometry g = windowGeometry(d_, target);
        long where = static_cast<long>(g.x + g.width / 2) << 16 | (g.y + g.height / 2);
        send(target, position_, {static_cast<long>(source_), 0, where, CurrentTime, static_cast<long>(copy_)});
        XEvent reply;
        if (!waitForMessage(status_, reply)) {
            why = "the window did not answer the drag's position";
            return false;
        }
        if (!(reply.xclient.data.l[1] & 1)) {
            why = "the window refused the drop";
            return false;
        }
        send(target, drop_, {static_cast<long>(source_), 0, CurrentTime, 0, 0});
        // The window asks for the selection; the answer is the file's address.
        int64_t end = monotonicMicroseconds() + 20'000'000;
        while (monotonicMicroseconds() < end) {
            XEvent event;
            if (!XCheckTypedWindowEvent(d_, source_, SelectionRequest, &event)) {
                sleepMilliseconds(10);
                continue;
            }
            const XSelectionRequestEvent& request = event.xselectionrequest;
            std::string uri = "file://" + path + "\r\n";
            XChangeProperty(d_, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
            XEvent notify{};
            notify.xselection.type = SelectionNotify;
            notify.xselection.requestor = request.requestor;
            notify.xselection.selection = request.selection;
            notify.xselection.target = request.target;
            notify.xselection.property = request.property;
            notify.xselection.time = request.time;
            XSendEvent(d_, request.requestor, False, NoEventMask, &notify);
            XFlush(d_);
            return true;
        }
        why = "the window never asked for the dropped file";
        return false;
    }

private:
    bool isAware(Window w) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool aware = XGetWindowProperty(d_, w, aware_, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                        &data) == Success &&
                     count == 1;
        if (data) XFree(data);
        return aware;
    }
    void send(Window target, Atom type, std::initializer_list<long> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        std::copy(data.begin(), data.end(), event.xclient.data.l);
        XSendEvent(d_, target, False, NoEventMask, &event);
        XFlush(d_);
    }
    bool waitForMessage(Atom type, XEvent& event) {
        int64_t end = monotonicMicroseconds() + 20'000'000;
        while (monotonicMicroseconds() < end) {
            while (XCheckTypedWindowEvent(d_, source_, ClientMessage, &event))
                if (event.xclient.message_type == type) return true;
            sleepMilliseconds(10);
        }
        return false;
    }

    Display* d_;
    Window source_;
    Atom aware_, enter_, position_, status_, drop_, finished_, selection_, copy_, uriList_;
};

TEST(DroppedFile, StartsTheDemoAgainWithTheFileAsItsImage) {
    XServer x;
    ASSERT_TRUE(x.running()) << x.problem;
    TemporaryDirectory directory;
    fs::copy_file(EMBERFLOW_FIRE_DAT, directory.path + "/fire.dat");
    // Another cooling image: fire.dat's bytes backwards, which burns quite another fire.
    std::string image = readFile(EMBERFLOW_FIRE_DAT);
    std::reverse(image.begin(), image.end());
    std::string dropped = directory.path + "/dropped image.dat";
    writeFile(dropped, image);
    Process program(
        Launch{{EMBERFLOW_BINARY}, directory.path, programEnvironment({"DISPLAY=" + x.name(), "WAYLAND_DISPLAY"})});
    Window w = findProgramWindow(x.display, 20000);
    ASSERT_NE(w, 0u) << program.errors();
    // The demo runs in this process once, for the dropped image (it starts only from zeroed
    // fields): fire.dat's run is told by its fire alone.
    auto lit = [](const Screenshot& s) {
        return std::count_if(s.pixels.begin(), s.pixels.end(), [](uint32_t c) { return c != 0; });
    };
    Screenshot shot;
    int64_t end = monotonicMicroseconds() + 20'000'000;
    while (lit(shot = grabWindow(x.display, w)) < 1000 && monotonicMicroseconds() < end) sleepMilliseconds(20);
    ASSERT_GE(lit(shot), 1000) << "the window shows no fire";

    DragSource source(x.display);
    std::string why;
    ASSERT_TRUE(source.dropFile(w, dropped, why)) << why;
    // The program starts again in its own place (the same process), with a new window that shows
    // the dropped image's run from its start.
    ExpectedFrames droppedFrames(dropped);
    int frame = 0;
    end = monotonicMicroseconds() + 30'000'000;
    while (monotonicMicroseconds() < end) {
        Window now = findProgramWindow(x.display, 0);
        if (now != 0) {
            shot = grabWindow(x.display, now);
            if (shot.width >= 320) {
                PictureRect r = pictureRect(shot.width, shot.height);
                frame = droppedFrames.frameOf(samplePicture(shot, r.x, r.y, r.width, r.height, 320, 200));
                if (frame > 10) break;
            }
        }
        sleepMilliseconds(20);
    }
    EXPECT_GE(lit(shot), 1000) << "the dropped image burns no fire";
    std::string commandLine = readFile("/proc/" + std::to_string(program.id()) + "/cmdline");
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    EXPECT_GT(frame, 10) << "the window does not show the dropped image's run; the program runs as " << commandLine
                         << "and said: " << program.errors();
    EXPECT_FALSE(program.exited()) << program.errors();
    EXPECT_EQ(program.output(), "");
}

}  // namespace
