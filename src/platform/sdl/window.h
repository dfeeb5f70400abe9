// The desktop window: showing the emulated screen in it, and handling what happens to it.
#pragma once

#include <string>

enum class WindowOpening { Opened, NoDisplay, Failed };

// Opens the window, hidden until showWindow; on failure problem says why.
WindowOpening openWindow(std::string& problem);
// Shows the window, in borderless fullscreen if asked (Alt+Enter switches back).
void showWindow(bool fullscreen = false);
// Closes the window and shuts SDL down; safe to call more than once.
void closeWindow();

// The refresh rate of the monitor the window is on, in Hz (60 when it does not say).
int monitorRefreshRate();

// Draws the emulated screen as it is now, in its current mode and through the current DAC.
void presentScreen();
// The frame buffer or the text page has changed (the text page is drawn anew only then).
void screenContentChanged();

// Handles the window's pending events, first waiting up to waitMilliseconds for one: typed keys
// go into the keyboard queue, Alt+Enter and PrintScreen are the window's own, a resize or an
// exposure redraws. Closing the window (or SIGINT) ends the program at once with status 0.
// Returns whether a key that the program could read was pressed.
bool handleWindowEvents(int waitMilliseconds = 0);
