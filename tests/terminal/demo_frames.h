// The demo's own frames for the encoders' tests: screens and DACs of its first 400 frames.
#pragma once

#include <cstdint>
#include <vector>

#include "vga/host.h"

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(SCREEN_SIZE);
    uint8_t dac[256][3] = {};
};

// Frames of the demo itself, run once per test process from the shipped image.
const std::vector<Frame>& demoFrames();
