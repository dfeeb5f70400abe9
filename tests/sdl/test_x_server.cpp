// Starting and stopping the tests' Xvfb.
#include "test_x_server.h"

#include <signal.h>

#include "support/process.h"

namespace {

// X errors (a window gone between two calls) are expected now and then; the tests check results.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XServer::XServer(int width, int height) {
    XSetErrorHandler(ignoreXError);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Xvfb takes the first free display number and writes it, with a line end, to its standard
    // output once it accepts connections.
    Launch launch;
    launch.args = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    server_ = std::make_unique<Process>(launch);
    std::string number;
    int64_t end = monotonicMicroseconds() + 20'000'000;
    while (server_->started()) {
        std::string out = server_->output();
        if (size_t lineEnd = out.find('\n'); lineEnd != std::string::npos) {
            number = out.substr(0, lineEnd);
            break;
        }
        if (server_->waitForExit(0) || monotonicMicroseconds() >= end) break;
        sleepMilliseconds(10);
    }
    if (number.empty()) {
        problem = "Xvfb did not start (is Debian's xvfb installed?)";
        return;
    }
    displayName_ = ":" + number;
    display = XOpenDisplay(displayName_.c_str());
    if (!display) problem = "cannot connect to Xvfb on " + displayName_;
}

XServer::~XServer() {
    if (display) XCloseDisplay(display);
    // A terminated Xvfb removes its socket and lock file; the Process kills it if it lingers.
    if (server_->started() && !server_->exited()) {
        kill(server_->id(), SIGTERM);
        server_->waitForExit(5000);
    }
}
