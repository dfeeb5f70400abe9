// Choosing what draws the window: SDL's video driver, and the graphics card's renderer or SDL's own.
#pragma once

#include <SDL.h>

#include <string>

// Picks the video drivers that show a window on a desktop. Left alone, SDL ends its search at
// drivers that draw nowhere (offscreen, dummy), and the program would run unseen. False, with
// problem saying why, when there is no desktop to show the window on.
bool chooseVideoDrivers(std::string& problem);

// The renderer for the window: the one the user chose (SDL_RENDER_DRIVER), else the graphics
// card's, else SDL's software renderer where a GL would rasterise on the processor anyway.
// Null when SDL can give none.
SDL_Renderer* createRenderer(SDL_Window* window);
