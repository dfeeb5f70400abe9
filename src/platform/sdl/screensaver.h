// The screensaver's way of running: drawing into a window that a screensaver (or the desktop) owns.
#pragma once

#include <optional>
#include <string_view>

// A window id as given to --window-id: decimal, or hexadecimal after 0x; nothing when it is not one.
std::optional<unsigned long> parseWindowId(std::string_view text);
// The window --root names: the one in XSCREENSAVER_WINDOW (hexadecimal, with or without 0x),
// else the X display's root window; nothing, with problem saying why, when there is none.
std::optional<unsigned long> rootOrScreensaverWindow(std::string& problem);
