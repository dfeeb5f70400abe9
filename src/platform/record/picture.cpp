// Enlarging recorded pictures to the 4:3 canvas of the GIF and the video.
#include "platform/record/picture.h"

#include <cstring>

#include "platform/common/text_screen.h"
#include "vga/host.h"

namespace {

// Tables made once per canvas give, for each output column and row, the source index to sample, so
// drawing a picture is only lookups and copies. The division rounds down: 480 rows from 200 begin
// 0, 0, 0, 1, 1, 2.
std::vector<uint16_t> sourceIndices(int outSize, int sourceSize) {
    std::vector<uint16_t> map(static_cast<size_t>(outSize));
    for (int i = 0; i < outSize; ++i)
        map[static_cast<size_t>(i)] = static_cast<uint16_t>(int64_t{i} * sourceSize / outSize);
    return map;
}

}  // namespace

Canvas::Canvas(int scale)
    : width_(320 * scale),
      height_(240 * scale),
      screenColumns_(sourceIndices(width_, SCREEN_WIDTH)),
      screenRows_(sourceIndices(height_, SCREEN_HEIGHT)),
      textColumns_(sourceIndices(width_, TEXT_SCREEN_WIDTH)),
      textRows_(sourceIndices(height_, TEXT_SCREEN_HEIGHT)) {}

void Canvas::draw(const Picture& picture, uint8_t* out) const {
    // Width alone tells the two kinds apart; anything but the text page's width goes through the
    // 320 x 200 tables.
    bool text = picture.width == TEXT_SCREEN_WIDTH;
    const uint16_t* columns = text ? textColumns_.data() : screenColumns_.data();
    const uint16_t* rows = text ? textRows_.data() : screenRows_.data();
    for (int y = 0; y < height_; ++y) {
        uint8_t* line = out + static_cast<size_t>(y) * width_;
        // Rows that share a source row are copied from the one above; y > 0 keeps the look back
        // inside the table.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(line, line - width_, static_cast<size_t>(width_));
            continue;
        }
        const uint8_t* source = picture.pixels + static_cast<size_t>(rows[y]) * picture.width;
        for (int x = 0; x < width_; ++x) line[x] = source[columns[x]];
    }
}
