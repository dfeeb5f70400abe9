// Typing into the program's window as a user would, through xdotool.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Sends keys to the window through xdotool, as typed on the keyboard ("x", "space", "Print", "alt+Return").
bool typeKeys(const std::string& displayName, Window window, const std::vector<std::string>& keys);
// Focuses the window and runs an xdotool command ("keydown", "x") on it.
bool runXdotool(const std::string& displayName, Window window, const std::vector<std::string>& command);
