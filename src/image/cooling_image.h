// Turning a grey picture into the FIELD_WIDTH x FIELD_HEIGHT cooling image of fire.dat.
#pragma once

#include <cstdint>

#include "fire/field_size.h"
#include "image/grey_picture.h"

// The flames subtract a cell's byte from the heat that rises through it every frame, and the image
// rises with the heat, so the loss adds up: with black at 32 a bold stroke shows dark in the flames
// while the grey levels below it still shade them.
constexpr int DEFAULT_MAX_COOLING = 32;

struct CoolingOptions {
    bool fill = false;    // cover the whole field and crop, instead of fitting inside it
    bool invert = false;  // light parts cool, instead of dark ones
    int maxCooling = DEFAULT_MAX_COOLING;
};

// The field shows on the monitor 160 wide and 240 tall (its cells are 1.2 times as tall as wide),
// so the picture is scaled to fit in (or, with fill, to cover) that 2:3 box, centred, each cell the
// average of the picture area under it. Black becomes maxCooling and white 0 (the other way round
// with invert); the margins around a fitted picture are 0.
void makeCoolingImage(const GreyPicture& picture, const CoolingOptions& options, uint8_t out[FIELD_SIZE]);
