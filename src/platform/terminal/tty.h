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
// if it is on. Safe to call more than once. Never stopped by SIGTTOU (nor is any restoring).
void end();
// Tells every way out whether it must leave the alternate screen.
void setAlternateScreen(bool on);
// From now on Ctrl+C and Ctrl+Z are signals again (SIGINT, SIGTSTP): the program reads no more
// keys, and those typed stay for the shell.
void keepKeysForShell();

// Whether a suspend was asked for (SIGTSTP, or raiseSuspend for a Ctrl+Z read as a key) since the last call.
bool takeSuspend();
void raiseSuspend();
// Restores the terminal as on exit and stops the program, as Ctrl+Z does in a shell; when the
// shell continues it, takes the terminal over again. Returns how long it was stopped.
int64_t suspend();
// Whether the program was continued (SIGCONT) since the last call; the terminal's settings are
// then put back, and what it shows is to be drawn again.
bool takeContinue();

// Writes all of it, through partial writes, interruptions and a full non-blocking terminal.
// False once the terminal is gone (hung up or closed); later writes are dropped.
bool writeAll(const char* data, size_t size);
bool lost();
// How long writes have waited for the terminal to take more since the last call, in nanoseconds.
int64_t takeWaitedNs();
// Whether the terminal would take more bytes now without waiting.
bool canWrite();
// The size of a cell in pixels, from the window size the terminal reports in pixels; false when it reports none.
bool cellPixels(int& width, int& height);
// Waits until untilNs (monotonic) for bytes from the terminal and returns what came; 0 when none.
size_t readAnswer(uint8_t* buffer, size_t capacity, int64_t untilNs);
// The terminal's size in cells; false when it does not tell.
bool size(int& columns, int& rows);
// What the keyboard has sent and is waiting, without waiting for more; 0 when nothing.
size_t readInput(uint8_t* buffer, size_t capacity);

// The pending SIGINT, SIGTERM or SIGHUP, 0 when none: the program should end at once. From the
// first of them on, SIGTTIN and SIGTTOU are ignored, so that nothing on the way out stops it.
int quitSignal();
// Whether SIGWINCH has come since the last call.
bool takeResize();
// Restores the terminal, then ends the program through the signal's default action.
[[noreturn]] void quitBySignal(int signal);

int64_t monotonicNs();
// Sleeps until the monotonic clock reads timeNs, or less when a signal arrives.
void sleepUntil(int64_t timeNs);

}  // namespace tty
