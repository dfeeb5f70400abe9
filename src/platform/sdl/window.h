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
// Closes the window and shuts SDL down; safe to call more than once.
void closeWindow();
// The open window (null when there is none), and whether showWindow has shown it.
SDL_Window* programWindow();
bool windowShown();

// The refresh rate of the monitor the window is on, in Hz (60 when it does not say).
int monitorRefreshRate();

// Closes the window, flushes the standard output and ends the program with this status.
[[noreturn]] void endProgram(int status);
