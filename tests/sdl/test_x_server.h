// The window tests' own X server: an Xvfb on a free display number, so that tests run side by side.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

class Process;

// An Xvfb of its own on the first free display number, so that tests can run side by side.
class XServer {
public:
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool running() const { return display != nullptr; }
    const std::string& name() const { return displayName_; }
    Display* display = nullptr;
    std::string problem;

private:
    std::unique_ptr<Process> server_;
    std::string displayName_;
};
