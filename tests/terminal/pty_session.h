// Running a program in a pseudo-terminal: what it writes, with keys typed at given times.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

struct PtyKey {
    double at;         // seconds after the start
    std::string text;  // the bytes typed
};

// How the pseudo-terminal answers the program's start-up queries, as a kind of terminal does.
struct PtyTerminal {
    // The primary device attributes (CSI c); empty: a terminal that answers nothing at all.
    std::string attributes = "\x1b[?62;22c";
    bool kitty = false;                 // answers the kitty graphics query OK
    int cellWidth = 0, cellHeight = 0;  // > 0: the cell size in pixels it tells
    bool sizeInAnswer = true;           // tells it in the answer to CSI 16 t, else in the window size
    double answerDelay = 0;             // seconds between the queries and the answers, sent at once
    // Reads kitty images from shared memory (t=s): it answers that query OK, and opens, reads and
    // unlinks each image's object as it comes, as kitty on the same machine does.
    bool kittySharedMemory = false;
    // > 0: the size the terminal takes at the queries (a window tiled just after it opened), just
    // before its answers or, with resizeAfterAnswers, just after them.
    int resizeColumns = 0, resizeRows = 0;
    bool resizeAfterAnswers = false;
};
// An xterm without graphics, xterm -ti vt340 (sixels), kitty (its graphics, shared memory
// included), and kitty across a network (no shared memory).
const PtyTerminal PLAIN_TERMINAL{};
const PtyTerminal SIXEL_TERMINAL{"\x1b[?63;1;2;4;6;9;15;16;22;28c", false, 6, 13, true};
const PtyTerminal KITTY_TERMINAL{"\x1b[?62;c", true, 9, 21, false, 0, true};
const PtyTerminal REMOTE_KITTY_TERMINAL{"\x1b[?62;c", true, 9, 21, false};

struct PtySession {
    std::string output;       // everything the program wrote, restore sequences included
    double seconds = 0;       // how long it ran (or was let run)
    size_t countedStart = 0;  // where in output the bytes written after the first skipSeconds begin
    size_t countedBytes = 0;  // and how many there are, up to maxSeconds
    double countedSeconds = 0;
    double countedCpuSeconds = -1;  // the program's processor time in those seconds (/proc), -1 unknown
    size_t sharedImages = 0;        // kitty images read from shared memory
    bool exited = false;  // ended by itself, with exitStatus
    int exitStatus = -1;
    int exitSignal = 0;         // or ended by this signal
    int columns = 0, rows = 0;  // the terminal's size at the end
};

// Runs argv in a pty of columns x rows from directory (empty: the current one) with TERM set to
// xterm-256color and the extra environment entries ("NAME=value", or "NAME" to remove one), types the keys, answers the
// queries as terminal does, and reads until the program ends or maxSeconds have passed; then it
// is sent SIGTERM and read to its end. onOutput, when given, has each piece of output as it is
// read, before the shared-memory images in it are unlinked.
PtySession runInPty(const std::vector<std::string>& argv, int columns, int rows, const std::string& directory,
                    const std::vector<std::string>& environment, const std::vector<PtyKey>& keys, double maxSeconds,
                    double skipSeconds = 0, const PtyTerminal& terminal = PLAIN_TERMINAL,
                    const std::function<void(std::string_view)>& onOutput = {});
