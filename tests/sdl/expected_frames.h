// The frames the window must show, computed by the program's own code, and found by their colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The frames of the demo run with no key pressed, computed here by the program's own code: the
// colours of frame n's 320 x 200 screen through the fire palette, looked up by a hash of them.
class ExpectedFrames {
public:
    explicit ExpectedFrames(const std::string& imagePath);
    // The number (from 1) of the frame whose screen has these colours; 0 if none up to limit matches.
    int frameOf(const std::vector<uint32_t>& colours, int limit = 5000);
    // The colours of the fire palette, 0xRRGGBB.
    uint32_t colourOf(int index) const { return palette_[index]; }

private:
    std::vector<uint64_t> hashes_;  // frame n's at n - 1
    uint32_t palette_[256] = {};
    bool started_ = false;
};

// A hash of a screen's colours, the key under which ExpectedFrames finds a frame.
uint64_t hashColours(const std::vector<uint32_t>& colours);
