// Finding the changed rectangle of the screen by comparing it with the one last shown.
#include "platform/common/screen_changes.h"

#include <algorithm>
#include <cstring>

#include "platform/common/row_difference.h"

// Grows one rectangle around the rows that differ from the kept copy, then overwrites that copy,
// so the comparison has to come first.
PixelRect ScreenChanges::update(const uint8_t* indices, int width, int height, const uint32_t rgb[256]) {
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A colour change alters pixels whose indices are equal, and a screen larger than indices_ has
    // no full copy to compare with.
    bool whole = !known_ || width != width_ || height != height_ || size > sizeof indices_ ||
                 std::memcmp(rgb, rgb_, sizeof rgb_) != 0;
    PixelRect changed;
    if (whole) {
        changed = {0, 0, width, height};
    } else {
        int top = -1, bottom = -1, left = width, right = -1;
        for (int y = 0; y < height; ++y) {
            const uint8_t* now = indices + static_cast<size_t>(y) * static_cast<size_t>(width);
            const uint8_t* before = indices_ + static_cast<size_t>(y) * static_cast<size_t>(width);
            int first = firstDifference(now, before, width);
            if (first == width) continue;
            if (top < 0) top = y;
            bottom = y;
            left = std::min(left, first);
            // lastDifference is one past the end, so right is inclusive: differences at columns 10
            // and 20 give a width of 11.
            right = std::max(right, lastDifference(now, before, width) - 1);
        }
        // With no differing row top is still -1, and changed stays empty.
        if (top >= 0) changed = {left, top, right - left + 1, bottom - top + 1};
    }
    if (size <= sizeof indices_) {
        std::memcpy(indices_, indices, size);
        std::memcpy(rgb_, rgb, sizeof rgb_);
        width_ = width;
        height_ = height;
        known_ = true;
    }
    return changed;
}
