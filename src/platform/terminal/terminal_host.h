// The host contract over a POSIX terminal: the six functions of vga/host.h draw the emulated PC's
// screen in the terminal, follow its mode and read its keys; these start and finish them.
#pragma once

#include "platform/terminal/picture_pacing.h"
#include "platform/terminal/terminal_colour.h"
#include "platform/terminal/terminal_probe.h"

struct HostSettings {
    PictureProtocol protocol = PictureProtocol::Blocks;
    ColourMode colourMode{};
    bool unicode = true;
    // The size of a cell in pixels as the terminal answered it, 0 when it did not; the window
    // size in pixels, where the terminal tells it, comes first.
    int cellWidth = 0, cellHeight = 0;
    PacingMode pacing = PacingMode::Rule;
    const char* statsPath = nullptr;  // EMBERFLOW_TERM_STATS: the file the run's figures are added to
    bool kittySharedMemory = false;   // kitty images through shared memory: the terminal read the query's
};

// Readies the host to draw, once the terminal is taken over (tty::begin) and has answered the
// start-up queries; the demo's clock starts here.
void startHost(const HostSettings& settings);
// After the demo: the text page's last line, the terminal given back, the figures written.
void finishHost();
