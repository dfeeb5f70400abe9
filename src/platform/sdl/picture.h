// Drawing the emulated screen into the window: its colours, its 4:3 place and its sharp enlargement.
#pragma once

#include <SDL.h>

// Starts drawing into the window: through the graphics card's renderer, or, when renderer is null,
// by the processor into the window's own surface. False (SDL_GetError says why) when the
// renderer's textures cannot be made.
bool startPicture(SDL_Window* window, SDL_Renderer* renderer);
// Lets go of everything startPicture made; safe to call more than once.
void stopPicture();

// Shows the emulated screen as it is now, in its current mode and through the current DAC.
// Sends the window only what changed since the last call, and nothing when nothing did; whole:
// the window's contents are lost (an exposure, a resize), so everything is drawn again.
void presentScreen(bool whole = false);
// The frame buffer or the text page has changed (the text page is drawn anew only then).
void screenContentChanged();
// The renderer lost its target textures, or its whole device; the second is false when the
// textures cannot be made again.
void renderTargetsReset();
bool renderDeviceReset();
