// Starting and stopping the tests' Xvfb.
#include "test_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wait.h"

namespace {

// X errors (a window gone between two calls) are expected now and then; the tests check results.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

bool readLine(int fd, std::string& line, int timeoutMilliseconds) {
    int64_t end = monotonicMicroseconds() + int64_t{timeoutMilliseconds} * 1000;
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (monotonicMicroseconds() < end) {
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') return true;
            line += c;
        } else if (n == 0) {
            return false;
        } else {
            sleepMilliseconds(10);
        }
    }
    return false;
}

}  // namespace

XServer::XServer(int width, int height) {
    XSetErrorHandler(ignoreXError);
    int fds[2];
    if (pipe(fds) != 0) {
        problem = "no pipe";
        return;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    bool ok = pid_ > 0 && readLine(fds[0], number, 20000) && !number.empty();
    close(fds[0]);
    if (!ok) {
        problem = "Xvfb did not start (is Debian's xvfb installed?)";
        return;
    }
    displayName_ = ":" + number;
    display = XOpenDisplay(displayName_.c_str());
    if (!display) problem = "cannot connect to Xvfb on " + displayName_;
}

XServer::~XServer() {
    if (display) XCloseDisplay(display);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) sleepMilliseconds(10);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}
