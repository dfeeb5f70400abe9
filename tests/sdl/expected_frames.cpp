// Running the demo here, frame by frame, to know what the window should show.
#include "expected_frames.h"

#include "driver/demo.h"
#include "platform/common/rgb.h"
#include "vga/host.h"
#include "vga/vga.h"

// Mixes in the low three bytes of each colour, lowest first, so the order of pixels matters and
// the top byte does not: 0xFF112233 hashes like 0x112233.
uint64_t hashColours(const std::vector<uint32_t>& colours) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t c : colours)
        for (int shift = 0; shift < 24; shift += 8) {
            h ^= (c >> shift) & 255;
            h *= 1099511628211ull;
        }
    return h;
}

ExpectedFrames::ExpectedFrames(const std::string& imagePath) {
    started_ = startUp(imagePath.c_str());
    if (!started_) return;
    uint32_t rgb[256];
    dacToRgb(vgaDac, rgb);
    for (int i = 0; i < 256; ++i) palette_[i] = rgb[i];
}

int ExpectedFrames::frameOf(const std::vector<uint32_t>& colours, int limit) {
    if (!started_) return 0;
    uint64_t wanted = hashColours(colours);
    // The demo only runs forward, so frames already run are found by their stored hashes; of equal
    // screens the earliest wins.
    for (size_t n = 0; n < hashes_.size(); ++n)
        if (hashes_[n] == wanted) return static_cast<int>(n + 1);
    std::vector<uint32_t> frame(SCREEN_SIZE);
    // Goes on from where the last call stopped, until a match, the limit or the demo's end.
    while (static_cast<int>(hashes_.size()) < limit && runFrame()) {
        for (int i = 0; i < SCREEN_SIZE; ++i) frame[static_cast<size_t>(i)] = palette_[vgaMemory[i]];
        hashes_.push_back(hashColours(frame));
        if (hashes_.back() == wanted) return static_cast<int>(hashes_.size());
    }
    return 0;
}
