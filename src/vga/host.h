// The host contract: everything a front end needs to show the emulated PC and feed it keys.
//
// A front end (a window, a terminal, a recorder, a web page) is one executable linked with the
// program. It defines the six host calls below, reads the emulated PC's state only as said here,
// and calls nothing of the program but keyboardPush and the demo's own entry points (driver/demo.h:
// startUp, runFrame, showExitScreen, or runDemo for all three).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The emulated PC's state, owned by src/vga -----------------------------------------------

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int TEXT_PAGE_SIZE = TEXT_COLUMNS * TEXT_ROWS * 2;
constexpr uint8_t TEXT_DEFAULT_ATTRIBUTE = 7;
constexpr int KEY_QUEUE_SIZE = 256;

// The mode-0x13 frame buffer: 200 rows of 320 palette indices, pixel (x, y) at 320 y + x.
// In mode 0x13 only columns 80 to 239 change after start-up (the fire); the sides stay 0.
extern uint8_t vgaMemory[SCREEN_SIZE];
// The 256 DAC entries: red, green, blue, 6 bits each (0 to 63). A host maps them to 8 bits with
// round(v * 255 / 63) (platform/common/rgb.h).
extern uint8_t vgaDac[256][3];
// The video mode last set: 0x13 (the picture is vgaMemory) or 3 (the picture is textPage);
// 0 before the first mode set.
extern int vgaMode;
// The 80 x 25 text page: a character byte (code page 437) then an attribute byte per cell, row by
// row. Attribute 7 is DAC entry 7 on entry 0; the exit screen fades its text in through entry 7.
extern uint8_t textPage[TEXT_PAGE_SIZE];
// Where the next character of the console goes: row 0 to 24, column 0 to 79.
extern int cursorRow, cursorColumn;

// ---- What a host may call ----------------------------------------------------------------------

// Puts a character into the keyboard queue; false when the queue (KEY_QUEUE_SIZE) is full and it
// was dropped. The demo reads at most one character a frame. An extended key (an arrow, a function
// key) is two characters: 0, then the PC scan code (platform/common/scan_codes.h).
bool keyboardPush(uint8_t code);

// ---- What a host provides ----------------------------------------------------------------------
//
// All six are called on the program's own thread, from inside the demo's calls. The state above may
// be read at any time from that thread (inside these calls or between the demo's calls); it changes
// only inside the demo's calls and never while a host call runs.

// Returns at the start of the next vertical retrace of the display (70.086 a second on a VGA,
// platform/common/retrace_clock.h); a recorder returns at once. Called before each blit while
// retrace waiting is on, and once before each fade step of the exit screen.
void hostWaitRetrace();
// Moves the keys typed since the last call into the keyboard queue with keyboardPush.
void hostPollInput();
// vgaMemory, textPage, the cursor or vgaMode has changed: the next retrace may show it. Called
// after every blit and clear, every mode set and every console write in mode 3.
void hostScreenChanged();
// DAC entry `index` (0 to 255) has been written. -1: a mode set has reloaded all 256 entries with
// the BIOS defaults (and cleared vgaMemory and textPage); read the whole DAC again.
void hostPaletteChanged(int index);
// Bytes the program writes to its standard output ("fire.dat not found", the exit screen's line
// ends and credit line), and the flush after each line or message. In mode 3 the same text is
// already on textPage when hostWriteOutput is called.
void hostWriteOutput(const char* data, size_t size);
void hostFlushOutput();

// ---- The exit screen, in order (showExitScreen) ------------------------------------------------
//
//  1. A mode set to 3: hostPaletteChanged(-1), hostScreenChanged().
//  2. DAC entry 7 set to black: hostPaletteChanged(7) with no retrace before it.
//  3. The page written: 12 line ends, the credit line, 11 line ends, each through hostWriteOutput
//     and hostScreenChanged, with hostFlushOutput after each line end.
//  4. EXIT_FADE_STEPS (20) fade steps, each exactly hostWaitRetrace() and then hostPaletteChanged(7)
//     with entry 7 at grey 2k for step k = 0 to 19 (driver/demo.h). A host that logs or paces the
//     fade counts a step at each entry-7 write that follows a retrace.
// Then showExitScreen returns; the page stays as it is.
