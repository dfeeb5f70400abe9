// What must hold before emberflow-term draws, and the one line that says what does not: a TERM it
// can draw on, and a picture protocol the terminal answered that it shows; and whether it runs
// inside a terminal multiplexer.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/terminal_probe.h"

// Why a terminal of this TERM cannot be drawn on (unset, no terminfo entry, no cursor
// addressing), or nothing when it can.
std::optional<std::string> termProblem(const char* term);

// Whether the program runs inside tmux or screen: TMUX or STY set, or a TERM of theirs (screen or
// tmux, alone or followed by '-' or '.', as in tmux-256color), which tells it where the variables
// were not passed on. They take the kitty graphics query, and kitty images, for the pane's
// title: inside them the query is not sent and kitty graphics are not used.
bool insideMultiplexer(const char* tmux, const char* sty, const char* term);

struct ProtocolChoice {
    PictureProtocol protocol = PictureProtocol::Blocks;
    const char* problem = nullptr;  // why the protocol asked for cannot be used, nullptr when it can
};
// The protocol to draw with: the one asked for on the command line (asked), where the terminal
// answered that it shows it and the cell size in pixels is known; else the best the terminal
// answered (chooseProtocol).
ProtocolChoice choosePictureProtocol(std::optional<PictureProtocol> asked, const TerminalAnswers& answers,
                                     bool pixelsKnown, bool multiplexer);
