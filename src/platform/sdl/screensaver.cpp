// Finding the screensaver's window: the id given, the one in XSCREENSAVER_WINDOW, or the root.
#include "platform/sdl/screensaver.h"

#include <cstdlib>
#include <string>

#include "platform/sdl/x_server.h"

namespace {

// Turns text into an X window id, and finds the window to draw on when none is given by number.
// Both entry points strip an optional 0x and share parseDigits, which accepts the whole text or
// nothing. The environment variable is always read as hexadecimal, while parseWindowId takes bare
// digits as decimal.
std::optional<unsigned long> parseDigits(std::string_view digits, int base) {
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    unsigned long value = 0;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        // 99 is above either base, so stray characters fail here, as does a letter in a decimal
        // number.
        if (digit >= base) return std::nullopt;
        unsigned long next = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        if (next / static_cast<unsigned long>(base) != value) return std::nullopt;  // too large
        value = next;
    }
    if (value == 0 || value > 0xFFFFFFFFul) return std::nullopt;  // X ids are 29 bits; 0 is none
    return value;
}

// A bare "0x" does not count as a prefix; its x then fails as a digit.
bool hexPrefix(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::optional<unsigned long> parseWindowId(std::string_view text) {
    return hexPrefix(text) ? parseDigits(text.substr(2), 16) : parseDigits(text, 10);
}

std::optional<unsigned long> rootOrScreensaverWindow(std::string& problem) {
    // An empty variable counts as unset, but a malformed one is an error and does not fall back to
    // the root window.
    if (const char* named = std::getenv("XSCREENSAVER_WINDOW"); named && *named) {
        std::string_view text = named;
        if (auto id = parseDigits(hexPrefix(text) ? text.substr(2) : text, 16)) return id;
        problem = "XSCREENSAVER_WINDOW is not a window id: '" + std::string(text) + "'";
        return std::nullopt;
    }
    if (auto root = rootWindowOfDisplay()) return root;
    problem = "no X display to draw on (DISPLAY is not set or not there)";
    return std::nullopt;
}
