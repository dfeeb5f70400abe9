// The window closed from the program's side: X errors that reach it after SDL has shut down.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros (None, Bool) would clash with.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/window.h"
#include "test_x_server.h"

namespace {

enum class Request { SendEvent, MapWindow };

// SDL wakes its event wait with a message to its window over a connection of its own; for a window
// destroyed just before, the server's answer is an error that Xlib reads only while SDL shuts down.
// Here the test's own connection sends a request to a window that is gone, opens and closes the
// program's window, and only then reads the answer, with Xlib's default handler in place before the
// window was opened, as in the program. Ends the process: 0 when the error was let pass.
[[noreturn]] void answerAfterTheWindowIsClosed(const std::string& displayName, Request request) {
    XSetErrorHandler(nullptr);  // the test harness's own handler ignores every error
    setenv("DISPLAY", displayName.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string problem;
    if (openWindow(problem) != WindowOpening::Opened) {
        std::fprintf(stderr, "no window: %s\n", problem.c_str());
        std::exit(3);
    }
    Display* other = XOpenDisplay(displayName.c_str());
    if (!other) std::exit(4);
    Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    if (request == Request::SendEvent) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = gone;
        message.xclient.format = 32;
        XSendEvent(other, gone, False, NoEventMask, &message);
    } else {
        XMapWindow(other, gone);
    }
    XFlush(other);
    closeWindow();
    XSync(other, False);  // the answer, BadWindow, is read here
    std::exit(0);
}

TEST(WindowClosing, OnlyAnErrorForAMessageToAClosedWindowIsLetPass) {
    XServer x;
    ASSERT_TRUE(x.running()) << x.problem;
    // A message to a window that is gone is the wake-up's case; any other error still ends the
    // program through the handler there was before.
    EXPECT_EXIT(answerAfterTheWindowIsClosed(x.name(), Request::SendEvent), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(answerAfterTheWindowIsClosed(x.name(), Request::MapWindow), ::testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
