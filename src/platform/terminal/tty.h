// The terminal the program runs in: raw input, its restoring on every way out, writes, size, time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tty {

// Takes over the terminal on standard output: saves its settings, makes input raw and
// non-blocking, and catches the signals that end the program or change the size. False, with
// nothing changed, when standard output is not a terminal.
bool begin();
// Puts back the settings that begin() found and shows the cursor; the alternate screen is left
// if it is on. Safe to call more than once.
void end();
// Tells every way out whether it must leave the alternate screen.
void setAlternateScreen(bool on);

// Writes all of it, through partial writes, interruptions and a full non-blocking terminal.
// False once the terminal is gone (hung up or closed); later writes are dropped.
bool writeAll(const char* data, size_t size);
bool lost();
// The terminal's size in cells; false when it does not tell.
bool size(int& columns, int& rows);
// What the keyboard has sent and is waiting, without waiting for more; 0 when nothing.
size_t readInput(uint8_t* buffer, size_t capacity);

// The pending SIGINT, SIGTERM or SIGHUP, 0 when none: the program should end at once.
int quitSignal();
// Whether SIGWINCH has come since the last call.
bool takeResize();
// Restores the terminal, then ends the program through the signal's default action.
[[noreturn]] void quitBySignal(int signal);

int64_t monotonicNs();
// Sleeps until the monotonic clock reads timeNs, or less when a signal arrives.
void sleepUntil(int64_t timeNs);

}  // namespace tty
