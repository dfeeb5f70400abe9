// The window's picture on Wayland by the processor: shared-memory buffers handed to SDL's surface.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/common/screen_changes.h"

// Whether the window is a Wayland window (and emberflow is built with Wayland's client library).
bool onWayland(SDL_Window* window);

// The picture the processor paints on Wayland, 0x00RRGGBB pixels at the window's size in device
// pixels, kept between frames; a copy of what changed goes to the compositor at each present.
// SDL offers no window surface of its own there without going through a GL, which on a machine
// without a graphics card costs the processor many times more.
struct WaylandCanvas {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // pixels from one row to the next
};
// The canvas at the window's current size in device pixels, made anew (fresh set) when that
// size changes; false when its buffers cannot be made.
bool waylandCanvas(SDL_Window* window, WaylandCanvas& canvas, bool& fresh);
// Hands the compositor the canvas, in which changed is new since the last call. When the
// compositor holds every buffer still, the picture is owed and handed over at the next call.
void waylandPresent(const PixelRect& changed);
// Whether a picture is owed to the compositor (a present found no free buffer).
bool waylandPictureOwed();
// Lets go of the canvas and its buffers; safe to call more than once.
void stopWaylandCanvas();

// Asks the compositor to say when it next draws the window; waylandFrameDrawn() is true once it
// has. A compositor draws a window only once it is mapped on an output it shows.
void askForWaylandFrame(SDL_Window* window);
bool waylandFrameDrawn();
