// A question for the X server that SDL does not ask for us.
#pragma once

#include <SDL.h>

// Whether the window is on an X server that offers programs no direct rendering (neither DRI3
// nor DRI2), as Xvfb and a server across the network do: a GL there rasterises on the processor.
// False on other video drivers and where emberflow is built without X11.
bool onXServerWithoutDirectRendering(SDL_Window* window);
