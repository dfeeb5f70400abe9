// The processor's painting of a frame's changes: the same pixels as painting the whole picture.
#include "platform/sdl/picture_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/common/screen_changes.h"
#include "support/plain_picture.h"

namespace {

// Frames with changes in random places, now and then a colour, painted one after another: after each,
// the output is the plain twin's whole picture of that frame, and every pixel that changed lies in
// the rectangle the painter returned.
TEST(PicturePainter, PaintingTheChangesGivesTheWholePicturesPixels) {
    std::mt19937 random(12);
    const int outputs[][2] = {{1280, 960}, {1200, 600}, {700, 900}, {963, 541}};
    const int screens[][2] = {{320, 200}, {720, 400}};
    for (const auto& o : outputs)
        for (const auto& s : screens) {
            RandomScreen screen(s[0], s[1], random);
            int pitch = o[0] + 7;
            std::vector<uint32_t> surface(static_cast<size_t>(pitch) * static_cast<size_t>(o[1]), 0x12345678);
            PicturePainter painter;
            std::vector<uint32_t> before;
            for (int frame = 0; frame < 12; ++frame) {
                if (frame > 0) {
                    int x = static_cast<int>(random() % static_cast<unsigned>(s[0]));
                    int y = static_cast<int>(random() % static_cast<unsigned>(s[1]));
                    int w = 1 + static_cast<int>(random() % static_cast<unsigned>(s[0] - x));
                    int h = 1 + static_cast<int>(random() % static_cast<unsigned>(s[1] - y));
                    if (frame % 4 == 3) w = h = 0;  // an unchanged frame
                    for (int j = y; j < y + h; ++j)
                        for (int i = x; i < x + w; ++i)
                            screen.indices[static_cast<size_t>(j * s[0] + i)] = static_cast<uint8_t>(random());
                    if (frame == 7) screen.rgb[screen.indices[0]] ^= 0x808080;
                }
                PixelRect r = painter.paint(screen.indices.data(), s[0], s[1], screen.rgb, surface.data(), o[0], o[1],
                                            pitch, frame == 0);
                std::vector<uint32_t> expected = paintPlain(screen.indices, s[0], s[1], screen.rgb, o[0], o[1]);
                for (int y = 0; y < o[1]; ++y)
                    for (int x = 0; x < o[0]; ++x) {
                        size_t at = static_cast<size_t>(y) * static_cast<size_t>(o[0]) + static_cast<size_t>(x);
                        uint32_t shown =
                            surface[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
                        ASSERT_EQ(shown, expected[at])
                            << o[0] << "x" << o[1] << " frame " << frame << " at " << x << "," << y;
                        bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                        if (!before.empty() && before[at] != expected[at]) {
                            ASSERT_TRUE(inside) << o[0] << "x" << o[1] << " frame " << frame << ": " << x << "," << y
                                                << " changed outside the rectangle sent";
                        }
                    }
                before = expected;
            }
        }
}

}  // namespace
