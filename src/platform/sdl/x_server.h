// Questions and requests for the X server that SDL does not make for us.
#pragma once

#include <SDL.h>

#include <optional>

// Whether the window is on an X server that offers programs no direct rendering (neither DRI3
// nor DRI2), as Xvfb and a server across the network do: a GL there rasterises on the processor.
// False on other video drivers and where emberflow is built without X11.
bool onXServerWithoutDirectRendering(SDL_Window* window);

// The root window of the X display in DISPLAY; nothing when there is none (or no X11 here).
std::optional<unsigned long> rootWindowOfDisplay();

// Whether the X display in DISPLAY has a window with this id (false too without X11 here).
bool xWindowExists(unsigned long id);

enum class WindowMapping { Mapped, NotMapped, NotOnX };
// Maps the (hidden) window on its X server and waits up to timeoutMilliseconds for the server
// to say it is mapped. SDL's own show waits for that without end, and a window manager that has
// taken the screen but never answers (one still starting, or hung) would stop the program
// there for ever. NotOnX: not an X11 window; SDL_ShowWindow shows it.
WindowMapping mapWindowWithin(SDL_Window* window, int timeoutMilliseconds);

// Lets the program close its window at any moment. SDL wakes its own event wait by sending the
// window a message over a second connection to the server; when the window is destroyed on the
// first connection just before, the server answers that message with an error, which Xlib reads
// only as SDL closes that connection while it shuts down, after putting back the error handler
// there was when it started: Xlib's default one would then end the program with status 1. Such
// errors are ignored; every other one goes to the handler there was before. To be called before
// SDL_Init, so that this is the handler SDL puts back.
void ignoreMessagesToAClosedWindow();
