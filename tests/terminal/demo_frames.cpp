// The demo run once through the headless host, each frame's screen and DAC kept.
#include "demo_frames.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/demo.h"

const std::vector<Frame>& demoFrames() {
    static std::vector<Frame> frames = [] {
        std::vector<Frame> out;
        EXPECT_TRUE(startUp(EMBERFLOW_FIRE_DAT));
        for (int i = 0; i < 400 && runFrame(); ++i) {
            Frame f;
            std::memcpy(f.pixels.data(), vgaMemory, SCREEN_SIZE);
            std::memcpy(f.dac, vgaDac, sizeof f.dac);
            out.push_back(std::move(f));
        }
        return out;
    }();
    return frames;
}
