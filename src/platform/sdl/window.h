// The desktop window: opening it, showing it, and closing it as the program ends.
#pragma once

#include <SDL.h>

#include <string>

enum class WindowOpening { Opened, NoDisplay, Failed };

// Opens the window, hidden until showWindow; on failure problem says why.
WindowOpening openWindow(std::string& problem);
// How long the desktop may take to show the window before the program gives up.
constexpr int WINDOW_SHOW_MILLISECONDS = 5000;
// Shows the window, in borderless fullscreen if asked (Alt+Enter switches back); false when the
// desktop has not shown it within WINDOW_SHOW_MILLISECONDS.
bool showWindow(bool fullscreen = false);
// Draws into another program's X window (a screensaver's, or the root) instead of a window of
// our own: already shown, never grabbing the keyboard or the pointer.
WindowOpening openForeignWindow(unsigned long id, std::string& problem);
// Closes the window and shuts SDL down; safe to call more than once.
void closeWindow();
// The open window (null when there is none), and whether showWindow has shown it.
SDL_Window* programWindow();
bool windowShown();
// Whether the window is another program's (openForeignWindow): its keys are not ours.
bool windowIsForeign();

// The refresh rate of the monitor the window is on, in Hz (60 when it does not say).
int monitorRefreshRate();

// Closes the window, flushes the standard output and ends the program with this status.
[[noreturn]] void endProgram(int status);
