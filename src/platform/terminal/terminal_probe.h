// What the terminal can do: cursor addressing from its terminfo entry, UTF-8 from the locale, and
// images and cell size from its answers to queries at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How the picture is drawn: half-block cells, or the screen's own pixels as kitty graphics or sixels.
enum class PictureProtocol { Blocks, Kitty, Sixel };

// What terminfo says of a TERM: unset or empty; no entry for it (in $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS or the system's folders; a name with a '/' is none); an entry without cursor
// addressing (cup), as "dumb" has; or one with it, the only kind of terminal that can be drawn on.
enum class TermEntry { Unset, Missing, NoCursorAddressing, CursorAddressing };
TermEntry lookUpTerm(const char* term);
// Whether a compiled terminfo entry has the cursor addressing string; false too when the data is
// not an entry.
bool terminfoHasCursorAddressing(const uint8_t* data, size_t size);

// What the queries sent at start-up bring back.
struct TerminalAnswers {
    bool complete = false;              // the device attributes came, and they answer last
    bool sixel = false;                 // the device attributes include 4, sixel graphics
    bool kitty = false;                 // the kitty graphics query was answered OK
    bool kittySharedMemory = false;     // the terminal read the query's image from shared memory (t=s)
    int cellWidth = 0, cellHeight = 0;  // pixels (CSI 16 t), 0 when not said
};

// The kitty graphics query (only when asked for), the cell size in pixels (CSI 16 t), and the
// primary device attributes, which every terminal answers, last. With a shared-memory object's
// name, a second kitty query asks the terminal to read a one-pixel image from it (t=s).
std::string terminalQuery(bool askKitty, const std::string& sharedMemoryName = "");
// Takes in bytes from the terminal (split anywhere) and notes the answers in them; other bytes
// (keys typed meanwhile) are dropped.
class AnswerReader {
public:
    void feed(const uint8_t* bytes, size_t size);
    const TerminalAnswers& answers() const { return answers_; }

private:
    void finish();
    void note(const std::string& sequence);
    TerminalAnswers answers_;
    std::string sequence_;  // the answer being read, from its ESC on
};

// The protocol to use when none is asked for: kitty graphics where answered, else sixels, else
// blocks; images only when the size of a cell in pixels is known (pixelsKnown).
PictureProtocol chooseProtocol(const TerminalAnswers& answers, bool pixelsKnown);
