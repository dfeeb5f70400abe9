// Choosing what draws the window: SDL's video driver, and the graphics card's renderer or SDL's own.
#pragma once

#include <SDL.h>

#include <string>

// Picks the video drivers that show a window on a desktop. Left alone, SDL ends its search at
// drivers that draw nowhere (offscreen, dummy), and the program would run unseen. False, with
// problem saying why, when there is no desktop to show the window on.
bool chooseVideoDrivers(std::string& problem);

// The graphics card's renderer for the window: the one the user chose with SDL_RENDER_DRIVER, else
// SDL's first accelerated one. Null when the processor is to paint the window itself: where
// the user chose "software", where SDL gives no accelerated renderer, and where the only GL
// rasterises on the processor anyway (no direct rendering, as under Xvfb), since painting the
// window's own surface then costs the processor far less.
SDL_Renderer* createCardRenderer(SDL_Window* window);
