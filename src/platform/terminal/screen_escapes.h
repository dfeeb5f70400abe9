// The escape sequences with which emberflow-term sets up, leaves and gives back the screens it
// draws on: each escape spelled here once, and the sequences joined from them at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace escape {

inline constexpr std::string_view RESET_PEN = "\x1b[0m";
inline constexpr std::string_view HOME_AND_CLEAR = "\x1b[H\x1b[2J";
inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
inline constexpr std::string_view ENTER_ALTERNATE = "\x1b[?1049h";
inline constexpr std::string_view LEAVE_ALTERNATE = "\x1b[?1049l";
inline constexpr std::string_view END_SYNCHRONIZED = "\x1b[?2026l";

// The parts one after the other, in static storage (safe to write from a signal handler).
template <const std::string_view&... Parts>
struct Joined {
    static constexpr auto chars = [] {
        std::array<char, (Parts.size() + ... + 0)> out{};
        size_t at = 0;
        for (std::string_view part : {Parts...})
            for (char c : part) out[at++] = c;
        return out;
    }();
    static constexpr std::string_view view{chars.data(), chars.size()};
};

}  // namespace escape

// The alternate screen, cleared, the pen reset and the cursor hidden: where the picture goes.
inline constexpr std::string_view PICTURE_SCREEN =
    escape::Joined<escape::RESET_PEN, escape::HIDE_CURSOR, escape::ENTER_ALTERNATE, escape::HOME_AND_CLEAR>::view;
// The terminal's own screen cleared, the cursor shown: for the text page.
inline constexpr std::string_view TEXT_SCREEN =
    escape::Joined<escape::RESET_PEN, escape::HOME_AND_CLEAR, escape::SHOW_CURSOR>::view;
// The same, coming back from the picture on the alternate screen.
inline constexpr std::string_view TEXT_SCREEN_AFTER_PICTURE =
    escape::Joined<escape::RESET_PEN, escape::LEAVE_ALTERNATE, escape::HOME_AND_CLEAR, escape::SHOW_CURSOR>::view;
// The screen cleared with the pen reset, for the note of a terminal too small.
inline constexpr std::string_view NOTE_SCREEN = escape::Joined<escape::RESET_PEN, escape::HOME_AND_CLEAR>::view;
// The alternate screen for the start-up queries, and back from it, leaving it clear.
inline constexpr std::string_view QUERY_SCREEN = escape::ENTER_ALTERNATE;
inline constexpr std::string_view QUERY_SCREEN_END =
    escape::Joined<escape::HOME_AND_CLEAR, escape::LEAVE_ALTERNATE>::view;
// The terminal given back, however the program ends: from the alternate screen (a picture perhaps
// cut off in the middle), or from the terminal's own.
inline constexpr std::string_view RESTORE_FROM_ALTERNATE =
    escape::Joined<escape::END_SYNCHRONIZED, escape::RESET_PEN, escape::SHOW_CURSOR, escape::LEAVE_ALTERNATE>::view;
inline constexpr std::string_view RESTORE_FROM_MAIN = escape::Joined<escape::RESET_PEN, escape::SHOW_CURSOR>::view;
