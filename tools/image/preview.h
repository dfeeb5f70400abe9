// A look at a cooling image in the fire before it is kept.
#pragma once

#include <cstdint>

#include "image/cooling_image.h"

// The frames the preview shows: from PREVIEW_FIRST (the flames have risen by then) for
// PREVIEW_FRAMES, 5 seconds of the demo.
constexpr int PREVIEW_FIRST = 151;
constexpr int PREVIEW_FRAMES = 350;

// Has emberflow-record (beside this program, or else on PATH) make gifPath, a GIF of those frames
// of the demo with image as its fire.dat. The image goes to a temporary file that is removed after.
// Returns the exit status: 0, or 1 with the problem on standard error.
int previewCoolingImage(const uint8_t image[FIELD_SIZE], const char* gifPath);
