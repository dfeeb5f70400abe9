// The sharp enlargement done on the processor (whole multiples by nearest neighbour, then linear), for the window
// without a graphics card and for the web page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/common/screen_changes.h"

// What a graphics card does with the two-step enlargement (nearest neighbour by whole numbers,
// then linear to the destination size), done directly: each destination pixel is one source
// pixel's colour, or a blend of two neighbours where the enlarged pixels' edges fall between
// destination pixels.
class SharpScaler {
public:
    // Prepares for a source of sourceWidth x sourceHeight pixels and a destination size. Allocates
    // only when the sizes change (a window resize), never from frame to frame.
    void configure(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);
    // Colours the source's palette indices through rgb (0xRRGGBB) and enlarges them into out:
    // destinationHeight rows of destinationWidth pixels, pitch pixels apart, as 0xFFRRGGBB.
    void scale(const uint8_t* indices, const uint32_t rgb[256], uint32_t* out, int pitch);
    // The same, for the destination pixels in part alone (out is still the destination's top left).
    void scalePart(const uint8_t* indices, const uint32_t rgb[256], uint32_t* out, int pitch, PixelRect part);
    // The destination pixels that depend on any of the source pixels in source.
    PixelRect affectedBy(PixelRect source) const;

    // One destination pixel along a side: the two source pixels it blends and the weight of the
    // second, 0 (the first alone) to 255.
    struct Tap {
        int first, second;
        uint32_t weight;
    };
    const std::vector<Tap>& columns() const { return columnTaps_; }
    const std::vector<Tap>& rows() const { return rowTaps_; }

private:
    int sourceWidth_ = 0, sourceHeight_ = 0, destinationWidth_ = 0, destinationHeight_ = 0;
    std::vector<Tap> columnTaps_, rowTaps_;
    // The columns in runs: destination columns start to start + length - 1 all take the tap's
    // colour (a blend is a run of its own), so a row is enlarged one source colour at a time.
    struct Run {
        int start, length;
        Tap tap;
    };
    std::vector<Run> columnRuns_;
    std::vector<uint32_t> sourceRgb_;  // one source row coloured
    // Two source rows enlarged across, destinationWidth pixels each, and which rows they are (-1:
    // none). The destination's rows read the source's in rising order, so each source row is
    // enlarged once a paint and copied from the first-level cache.
    std::vector<uint32_t> keptRows_;
    int keptRow_[2] = {-1, -1};
    const uint32_t* enlargedRow(int row, const uint8_t* indices, const uint32_t rgb[256], size_t left, size_t right);
};

// The taps of one side: a source side enlarged by the whole-number prescaleFactor, then sampled
// linearly at the centres of the destination's pixels.
std::vector<SharpScaler::Tap> sharpTaps(int source, int destination);
