// Kitty graphics and sixels: where the picture goes, its fast steps against their plain twins, and
// every frame decoded back, as the terminal shows it, to the sharp enlargement of its own pixels.
#include "platform/terminal/image_encoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "demo_frames.h"
#include "platform/common/rgb.h"
#include "platform/common/sharp_scale.h"
#include "vt_model.h"

namespace {

TEST(ImageLayout, FourByThreeCentredAtEveryCellSize) {
    int checked = 0;
    for (int cellWidth = 5; cellWidth <= 12; ++cellWidth)
        for (int cellHeight = 10; cellHeight <= 26; cellHeight += 2)
            for (int columns = 40; columns <= 240; columns += 13)
                for (int rows = 12; rows <= 80; rows += 7) {
                    const int areaWidth = columns * cellWidth, areaHeight = rows * cellHeight;
                    const ImageLayout l = imageLayout(areaWidth, areaHeight, cellWidth, cellHeight);
                    const std::string what = std::to_string(columns) + "x" + std::to_string(rows) + " cells of " +
                                             std::to_string(cellWidth) + "x" + std::to_string(cellHeight);
                    const bool fits = std::min(areaWidth, areaHeight * 4 / 3) >= 320 && areaHeight >= 240;
                    if (l.width == 0) {
                        EXPECT_FALSE(fits && std::min(areaWidth * 3 / 4, areaHeight) >= 241) << what;
                        continue;
                    }
                    ++checked;
                    EXPECT_GE(l.width, 320) << what;
                    EXPECT_GE(l.height, 240) << what;
                    EXPECT_LE(std::abs(3.0 * l.width / (4.0 * l.height) - 1), 0.02) << what;
                    // As large as fits: it reaches the area's sides one way or the other.
                    EXPECT_TRUE(l.width == areaWidth || l.height == areaHeight) << what;
                    EXPECT_LE(l.width, areaWidth) << what;
                    EXPECT_LE(l.height, areaHeight) << what;
                    EXPECT_LE(std::abs(2 * l.left + l.width - areaWidth), 1) << what;
                    EXPECT_LE(std::abs(2 * l.top + l.height - areaHeight), 1) << what;
                    EXPECT_EQ(l.column * cellWidth + l.offsetX, l.left) << what;
                    EXPECT_EQ(l.row * cellHeight + l.offsetY, l.top) << what;
                    EXPECT_LT(l.offsetX, cellWidth) << what;
                    EXPECT_LT(l.offsetY, cellHeight) << what;
                }
    EXPECT_GT(checked, 1000);
}

TEST(ImageLayout, TheTerminalsOfTheReport) {
    struct Case {
        PictureProtocol protocol;
        int columns, rows, cellWidth, cellHeight;
        int width, height, column, row, offsetX, offsetY;
    };
    const Case cases[] = {
        // xterm -ti vt340 -geometry 160x50, 6 x 13 cells: 960 x 637 above the last row, no longer 960 x 600.
        {PictureProtocol::Sixel, 160, 50, 6, 13, 849, 637, 9, 0, 1, 0},
        // kitty at 160 x 50 cells of 9 x 21: 1440 x 1050.
        {PictureProtocol::Kitty, 160, 50, 9, 21, 1400, 1050, 2, 0, 2, 0},
        // 1600 x 1200: five and six times the screen, each screen pixel a block.
        {PictureProtocol::Kitty, 160, 60, 10, 20, 1600, 1200, 0, 0, 0, 0},
        // Wide: the height decides, centred across.
        {PictureProtocol::Kitty, 320, 60, 10, 20, 1600, 1200, 80, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ImageEncoder e;
        e.resize(c.protocol, c.columns, c.rows, c.cellWidth, c.cellHeight);
        const ImageLayout& l = e.layout();
        const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        EXPECT_EQ(l.width, c.width) << what;
        EXPECT_EQ(l.height, c.height) << what;
        EXPECT_EQ(l.column, c.column) << what;
        EXPECT_EQ(l.row, c.row) << what;
        EXPECT_EQ(l.offsetX, c.offsetX) << what;
        EXPECT_EQ(l.offsetY, c.offsetY) << what;
    }
    // Sixels keep off the last row: 800 x 400 for kitty, 800 x 384 and so 512 x 384 for sixels.
    ImageEncoder kitty, sixel;
    kitty.resize(PictureProtocol::Kitty, 100, 25, 8, 16);
    sixel.resize(PictureProtocol::Sixel, 100, 25, 8, 16);
    EXPECT_EQ(kitty.layout().height, 400);
    EXPECT_EQ(sixel.layout().height, 384);
    EXPECT_EQ(imageLayout(319, 600, 8, 16).width, 0);  // narrower than the screen: no image
    EXPECT_EQ(imageLayout(800, 239, 8, 16).width, 0);  // less than 240 rows: screen rows would be lost
}

// A screen of random indices and a random DAC, for the fast steps' twins.
Frame randomFrame(std::mt19937& random) {
    Frame f;
    for (uint8_t& p : f.pixels) p = static_cast<uint8_t>(random());
    for (auto& entry : f.dac)
        for (uint8_t& v : entry) v = static_cast<uint8_t>(random() % 64);
    return f;
}

// The picture sizes the twins are compared at: whole multiples and sizes between them.
const int PICTURE_SIZES[][2] = {{1600, 1200}, {1400, 1050}, {849, 637}, {320, 240}, {503, 377}, {1001, 751}};

TEST(SharpRgb, TheSameBytesAsTheWindowsEnlargement) {
    std::mt19937 random(24);
    for (const auto& size : PICTURE_SIZES) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SharpRgb fast;
        fast.configure(width, height);
        const size_t pitch = static_cast<size_t>(width) * 3 + 5;
        std::vector<uint8_t> got(pitch * static_cast<size_t>(height)), want(got.size());
        // Real frames in turn (rows changed and unchanged, the DAC changing), then random ones.
        std::vector<Frame> frames;
        for (size_t i = 150; i < demoFrames().size(); i += 61) frames.push_back(demoFrames()[i]);
        frames.push_back(frames.back());
        // One pixel at each edge of a row, and one inside another.
        frames.push_back(frames.back());
        frames.back().pixels[50 * SCREEN_WIDTH] ^= 1;
        frames.back().pixels[50 * SCREEN_WIDTH + 319] ^= 1;
        frames.back().pixels[120 * SCREEN_WIDTH + 200] ^= 1;
        frames.push_back(randomFrame(random));
        frames.push_back(randomFrame(random));
        for (size_t n = 0; n < frames.size(); ++n) {
            uint32_t rgb[256];
            dacToRgb(frames[n].dac, rgb);
            fast.scale(frames[n].pixels.data(), rgb, got.data(), pitch);
            sharpRgbPlain(frames[n].pixels.data(), rgb, width, height, want.data(), pitch);
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(0, std::memcmp(got.data() + static_cast<size_t>(y) * pitch,
                                         want.data() + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 3))
                    << "frame " << n << " row " << y;
        }
    }
}

TEST(SixelEncoder, TheSameBytesAsThePlainTwin) {
    std::mt19937 random(26);
    uint8_t percent[256][3];
    for (auto& p : percent)
        for (uint8_t& v : p) v = static_cast<uint8_t>(random() % 101);
    for (const auto& size : PICTURE_SIZES) {
        const int width = size[0], height = size[1];
        const SixelMap map = sharpSixelMap(width, height);
        SixelEncoder fast;
        fast.configure(map);
        // Random screens, all 256 colours in every band, at the smaller sizes, where the plain twin is quick.
        const int rounds = width * height < 500000 ? 6 : 4;
        for (int round = 0; round < rounds; ++round) {
            const Frame& now = round < 4 ? demoFrames()[200 + 37 * round] : randomFrame(random);
            const Frame& before = demoFrames()[199 + 37 * round];
            SixelPart part{0, 0, width, height, static_cast<int>(random() % 9), static_cast<int>(random() % 17)};
            if (round % 2) {
                part.x0 = static_cast<int>(random() % static_cast<unsigned>(width));
                part.x1 = part.x0 + 1 + static_cast<int>(random() % static_cast<unsigned>(width - part.x0));
                part.y0 = static_cast<int>(random() % static_cast<unsigned>(height));
                part.y1 = part.y0 + 1 + static_cast<int>(random() % static_cast<unsigned>(height - part.y0));
            }
            const uint8_t* previous = round >= 2 ? before.pixels.data() : nullptr;
            OutputBuffer got, want;
            got.reserve(4 << 20);
            want.reserve(4 << 20);
            fast.append(got, now.pixels.data(), previous, percent, part);
            appendSixelPlain(want, map, now.pixels.data(), previous, percent, part);
            ASSERT_FALSE(want.overflowed());
            ASSERT_EQ(std::string(got.data(), got.size()), std::string(want.data(), want.size()))
                << width << "x" << height << " round " << round;
        }
    }
}

// Palette entries that a terminal shows alike share one register; the registers go to the shown
// colours by their screen pixels, most first, ties in the order of their first palette entry.
TEST(SixelEncoder, ColoursThatLookAlikeShareOneRegisterMostPixelsFirst) {
    uint8_t percent[256][3];
    for (int c = 0; c < 256; ++c) {
        percent[c][0] = static_cast<uint8_t>(c % 7 * 10);
        percent[c][1] = static_cast<uint8_t>(c % 3);
        percent[c][2] = 50;
    }
    std::mt19937 random(7);
    std::vector<uint8_t> frame(SCREEN_SIZE);
    for (uint8_t& p : frame) p = static_cast<uint8_t>(random() % 23 + random() % 20);  // 0 to 41, uneven
    // What the registers must be: per shown colour (c % 21), its pixels and its first entry.
    std::map<int, std::pair<long, int>> shown;  // key: c % 21; value: pixels, first entry
    for (uint8_t p : frame) {
        auto [it, added] = shown.try_emplace(p % 21, 0L, p);
        it->second.first += 1;
        it->second.second = std::min(it->second.second, int{p});
    }
    std::vector<std::pair<long, int>> expected;  // pixels, first entry; sorted as the registers
    for (const auto& [key, value] : shown) expected.push_back(value);
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    const SixelMap map = sharpSixelMap(SCREEN_WIDTH, SCREEN_HEIGHT);
    SixelEncoder fast;
    fast.configure(map);
    const SixelPart part{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    OutputBuffer out;
    out.reserve(4 << 20);
    fast.append(out, frame.data(), nullptr, percent, part);
    const std::string text(out.data(), out.size());
    // The definitions "#R;2;r;g;b" (a register chosen in a band has no ";2;" after it).
    auto numberAt = [&](size_t& i) {
        int v = -1;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = (v < 0 ? 0 : v * 10) + (text[i] - '0');
        return v;
    };
    int r = 0;
    for (size_t i = text.find('#'); i != std::string::npos; i = text.find('#', i)) {
        ++i;
        const int reg = numberAt(i);
        if (text.compare(i, 3, ";2;") != 0) continue;
        i += 3;
        std::array<int, 3> components{numberAt(i), -1, -1};
        for (int k = 1; k < 3 && i < text.size() && text[i] == ';'; ++k) components[static_cast<size_t>(k)] = numberAt(++i);
        ASSERT_LT(static_cast<size_t>(r), expected.size());
        const int c = expected[static_cast<size_t>(r)].second;
        EXPECT_EQ(reg, r);
        EXPECT_EQ(components, (std::array<int, 3>{percent[c][0], percent[c][1], 50})) << "register " << r;
        ++r;
    }
    EXPECT_EQ(static_cast<size_t>(r), expected.size());
}

// The terminal's pixel area, as the images sent to it leave it.
struct Canvas {
    int width, height, cellWidth, cellHeight;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(width) * height, VtImage::NOT_SET);
    void draw(const VtImage& image) {
        const int left = image.column * cellWidth + image.offsetX, top = image.row * cellHeight + image.offsetY;
        ASSERT_LE(left + image.width, width);
        ASSERT_LE(top + image.height, height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y) != VtImage::NOT_SET)
                    pixels[static_cast<size_t>(top + y) * width + left + x] = image.at(x, y);
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture a frame should be: the window's sharp enlargement, or for sixels its nearest palette
// colours in sixel's percentages.
std::vector<uint32_t> expectedPicture(PictureProtocol protocol, const Frame& frame, int width, int height) {
    std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
    uint32_t rgb[256];
    if (protocol == PictureProtocol::Kitty) {
        dacToRgb(frame.dac, rgb);
        SharpScaler scaler;
        scaler.configure(SCREEN_WIDTH, SCREEN_HEIGHT, width, height);
        scaler.scale(frame.pixels.data(), rgb, picture.data(), width);
        for (uint32_t& p : picture) p &= 0xFFFFFF;
        return picture;
    }
    for (int c = 0; c < 256; ++c) {
        rgb[c] = 0;
        for (int k = 0; k < 3; ++k) rgb[c] = rgb[c] << 8 | (sixelPercent(frame.dac[c][k]) * 255 + 50) / 100;
    }
    const SixelMap map = sharpSixelMap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[static_cast<size_t>(y) * width + x] =
                rgb[frame.pixels[static_cast<size_t>(map.sourceRow[static_cast<size_t>(y)]) * SCREEN_WIDTH +
                                 map.sourceColumn[static_cast<size_t>(x)]]];
    return picture;
}

TEST(ImageEncoder, EveryFrameShowsTheSharpEnlargementOfItsFrame) {
    struct Case {
        PictureProtocol protocol;
        bool shared;
        int columns, rows, cellWidth, cellHeight;
        int frameStep;  // every this many of the demo's frames, and the frame after
    };
    const Case cases[] = {
        {PictureProtocol::Kitty, false, 100, 30, 8, 16, 40},  // 640 x 480 in 800 x 480
        {PictureProtocol::Kitty, true, 100, 30, 8, 16, 40},   // the same through shared memory
        {PictureProtocol::Kitty, true, 160, 60, 10, 20, 90},  // 1600 x 1200: each screen pixel 5 x 6
        {PictureProtocol::Sixel, false, 100, 30, 8, 16, 20},  // 619 x 464 above the last row
        {PictureProtocol::Sixel, false, 160, 50, 6, 13, 30},  // xterm -ti vt340 at 160 x 50: 849 x 637
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.protocol == PictureProtocol::Kitty ? (c.shared ? "kitty t=s " : "kitty ") : "sixel ") +
                     std::to_string(c.columns) + "x" + std::to_string(c.rows));
        ImageEncoder e;
        e.useSharedMemory(c.shared);
        e.resize(c.protocol, c.columns, c.rows, c.cellWidth, c.cellHeight);
        ASSERT_EQ(e.sharedMemory(), c.shared);
        const ImageLayout& l = e.layout();
        VtModel vt(c.columns, c.rows);
        Canvas canvas{c.columns * c.cellWidth, c.rows * c.cellHeight, c.cellWidth, c.cellHeight};
        int images = 0, parts = 0;
        vt.onImage = [&](const VtImage& image) {
            ++images;
            if (c.protocol == PictureProtocol::Kitty && (c.shared || images == 1 || image.width == l.width)) {
                // Through shared memory every image is the whole picture; in the escape sequences
                // the first is, and later ones may be parts of it, drawn over it.
                ASSERT_EQ(image.column, l.column);
                ASSERT_EQ(image.row, l.row);
                ASSERT_EQ(image.offsetX, l.offsetX);
                ASSERT_EQ(image.offsetY, l.offsetY);
                ASSERT_EQ(image.width, l.width);
                ASSERT_EQ(image.height, l.height);
            } else if (c.protocol == PictureProtocol::Kitty) {
                ++parts;
            }
            canvas.draw(image);
        };
        int frames = 0;
        for (size_t i = 0; i + 1 < demoFrames().size(); i += static_cast<size_t>(c.frameStep))
            for (size_t k : {i, i + 1}) {
                const Frame& frame = demoFrames()[k];
                const size_t size = e.encode(frame.pixels.data(), frame.dac);
                ASSERT_GT(size, 0u) << "frame " << k;
                ++frames;
                vt.feed({e.data(), size});
                ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
                const std::vector<uint32_t> want = expectedPicture(c.protocol, frame, l.width, l.height);
                for (int y = 0; y < l.height; ++y)
                    for (int x = 0; x < l.width; ++x)
                        ASSERT_EQ(canvas.at(l.left + x, l.top + y), want[static_cast<size_t>(y) * l.width + x])
                            << "frame " << k << " pixel " << x << "," << y;
                // The same frame again sends nothing, unless forced.
                EXPECT_EQ(e.encode(frame.pixels.data(), frame.dac), 0u);
            }
        EXPECT_EQ(images, frames);
        EXPECT_EQ(vt.sharedImages(), c.shared ? frames : 0);
        // The fire changes only the middle half of the screen: in the escape sequences, most frames
        // after the first send that part alone, over the whole picture.
        if (c.protocol == PictureProtocol::Kitty) {
            if (c.shared) {
                EXPECT_EQ(parts, 0);
            } else {
                EXPECT_GT(parts, frames / 2);
            }
        }
        // Nothing but the picture is drawn on.
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x) {
                if (x >= l.left && x < l.left + l.width && y >= l.top && y < l.top + l.height) continue;
                ASSERT_EQ(canvas.at(x, y), VtImage::NOT_SET) << x << "," << y;
            }
        const Frame& last = demoFrames()[100];
        EXPECT_GT(e.encode(last.pixels.data(), last.dac, true), 0u);
        vt.feed({e.data(), e.size()});
        // The whole picture sent again takes away the part that was over it.
        if (c.protocol == PictureProtocol::Kitty) {
            if (c.shared) {
                EXPECT_EQ(vt.kittyDeletions(), 0);
            } else {
                EXPECT_GE(vt.kittyDeletions(), 1);
            }
        }
        ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
    }
}

TEST(ImageEncoder, PlainStepsSendTheSameBytes) {
    for (PictureProtocol protocol : {PictureProtocol::Kitty, PictureProtocol::Sixel}) {
        ImageEncoder fast, plain;
        fast.resize(protocol, 120, 40, 7, 15);
        plain.resize(protocol, 120, 40, 7, 15);
        plain.usePlainSteps(true);
        for (size_t i = 180; i < 200; ++i) {
            const Frame& f = demoFrames()[i];
            const std::string a(fast.data(), fast.encode(f.pixels.data(), f.dac));
            const std::string b(plain.data(), plain.encode(f.pixels.data(), f.dac));
            ASSERT_EQ(a, b) << (protocol == PictureProtocol::Kitty ? "kitty" : "sixel") << " frame " << i;
        }
    }
}

TEST(ImageEncoder, RandomScreensAndPalettesDecodeWhole) {
    std::mt19937 random(27);
    for (PictureProtocol protocol : {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
        ImageEncoder e;
        e.resize(protocol, 160, 61, 10, 20);  // 1600 x 1200 for kitty, 1467 x 1100 for sixels
        VtModel vt(160, 61);
        int images = 0;
        vt.onImage = [&](const VtImage&) { ++images; };
        for (int n = 0; n < 3; ++n) {
            const Frame f = randomFrame(random);
            vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
            ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
        }
        EXPECT_EQ(images, 3);
        EXPECT_FALSE(vt.synchronized());
    }
}

TEST(ImageEncoder, SixelsAfterTheFirstSendOnlyThePartThatChanged) {
    ImageEncoder e;
    e.resize(PictureProtocol::Sixel, 160, 50, 6, 13);
    const Frame& a = demoFrames()[300];
    Frame b = a;
    // One screen pixel, the right-most of row 100, to a colour that looks otherwise: its image
    // starts at the cell that holds it. Another pixel to an entry that looks the same: not sent.
    auto shown = [&](int c) {
        return std::array<int, 3>{sixelPercent(a.dac[c][0]), sixelPercent(a.dac[c][1]), sixelPercent(a.dac[c][2])};
    };
    const uint8_t old = a.pixels[100 * SCREEN_WIDTH + 319];
    int other = 0, twin = -1;
    while (shown(other) == shown(old)) ++other;
    for (int c = 0; c < 256; ++c)
        if (c != a.pixels[100 * SCREEN_WIDTH + 318] && shown(c) == shown(a.pixels[100 * SCREEN_WIDTH + 318])) twin = c;
    b.pixels[100 * SCREEN_WIDTH + 319] = static_cast<uint8_t>(other);
    ASSERT_GE(twin, 0);
    b.pixels[100 * SCREEN_WIDTH + 318] = static_cast<uint8_t>(twin);
    const size_t whole = e.encode(a.pixels.data(), a.dac);
    const std::string part(e.data(), e.encode(b.pixels.data(), b.dac));
    EXPECT_LT(part.size() * 50, whole);
    VtModel vt(160, 50);
    int images = 0;
    vt.onImage = [&](const VtImage& image) {
        ++images;
        const ImageLayout& l = e.layout();
        const SixelMap map = sharpSixelMap(l.width, l.height);
        int columns = 0, rows = 0;
        for (int x : map.sourceColumn) columns += x == 319;
        for (int y : map.sourceRow) rows += y == 100;
        int set = 0;
        for (uint32_t p : image.pixels) set += p != VtImage::NOT_SET;
        EXPECT_EQ(set, columns * rows);
        EXPECT_LT(image.width, 2 * 6 + columns);
    };
    vt.feed(part);
    EXPECT_TRUE(vt.errors().empty());
    EXPECT_EQ(images, 1);
    // A new DAC changes every pixel: the whole picture again.
    Frame c = b;
    c.dac[b.pixels[0]][0] ^= 1;
    EXPECT_GT(e.encode(c.pixels.data(), c.dac) * 2, whole);
}

TEST(ImageEncoder, FirstImageClearsTheTerminalToBlack) {
    const Frame& f = demoFrames()[200];
    ImageEncoder e;
    e.resize(PictureProtocol::Kitty, 100, 30, 8, 16);
    VtModel vt(100, 30);
    vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 100; ++column)
            ASSERT_EQ(vt.cell(column, row).background, (VtColour{VtColour::Index, 16})) << column << "," << row;
    e.invalidate();
    const std::string again(e.data(), e.encode(f.pixels.data(), f.dac));
    EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
}

// The files of this process's buffers in /dev/shm, and how many links each has.
std::vector<std::string> ownFiles(pid_t pid) {
    std::vector<std::string> names;
    DIR* folder = opendir("/dev/shm");
    if (!folder) return names;
    const std::string prefix = "emberflow-" + std::to_string(pid) + "-";
    while (const dirent* entry = readdir(folder))
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) names.emplace_back(entry->d_name);
    closedir(folder);
    return names;
}

TEST(SharedFrames, ABufferIsFilledAgainOnlyAFrameAfterTheTerminalUnlinkedIt) {
    SharedFrames frames;
    ASSERT_TRUE(frames.open(4096));
    uint8_t* a = frames.next();
    ASSERT_NE(a, nullptr);
    a[0] = 1;
    const std::string first = frames.publish();
    ASSERT_FALSE(first.empty());
    // The terminal sees the frame under its name.
    const int fd = shm_open(first.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    uint8_t byte = 0;
    EXPECT_EQ(read(fd, &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    close(fd);
    uint8_t* b = frames.next();  // the terminal has not unlinked the first: another buffer
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    const std::string second = frames.publish();
    EXPECT_NE(second, first);
    shm_unlink(first.c_str());
    uint8_t* c = frames.next();  // unlinked, but only just seen so: still not the first
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    frames.publish();
    EXPECT_EQ(frames.next(), a);  // now it is
    frames.publish();
    // All four named and none unlinked: no buffer until the terminal takes one.
    EXPECT_NE(frames.next(), nullptr);
    frames.publish();
    EXPECT_EQ(frames.next(), nullptr);
    EXPECT_FALSE(ownFiles(getpid()).empty());
    frames.close();
    EXPECT_TRUE(ownFiles(getpid()).empty());
}

TEST(SharedFrames, WhatAProgramThatWasKilledLeftIsRemoved) {
    // A process that is gone, and a file it would have left.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string left = "/dev/shm/emberflow-" + std::to_string(gone) + "-buffer-0";
    const int fd = open(left.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    SharedFrames frames;
    ASSERT_TRUE(frames.open(4096));
    struct stat st {};
    EXPECT_NE(stat(left.c_str(), &st), 0);
    EXPECT_FALSE(ownFiles(getpid()).empty());  // its own stay
}

}  // namespace
