// The picture encoder: layout, colours, and the bytes decoded back by a model terminal.
#include "platform/terminal/frame_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "demo_frames.h"
#include "driver/demo.h"
#include "platform/common/rgb.h"
#include "vga/vga.h"
#include "vt_model.h"

namespace {

// The picture as it should look, worked out plainly: every half cell inside the 4:3 picture is
// the rounded mean of the 8-bit colours of the screen pixels it covers; outside, black.
std::vector<uint32_t> referencePicture(const Frame& f, int columns, int rows) {
    // The layout counts in half cells, one column wide and half a row high, so the grid has twice
    // as many rows as the terminal. At 40 by 20 cells the grid is 40 by 40 and the picture takes
    // half rows 5 to 34.
    PictureLayout l = pictureLayout(columns, rows);
    std::vector<uint32_t> half(static_cast<size_t>(columns) * rows * 2, 0);
    for (int hy = 0; hy < l.height; ++hy)
        for (int hx = 0; hx < l.width; ++hx) {
            // Half cell hx covers screen columns x0 up to but not including x1: with a width of
            // 40, hx 1 covers 8 to 15. When the picture is larger than the screen the range can
            // come out empty, and the maximum widens it to one pixel, which also keeps n from
            // being 0 in the division below.
            int x0 = hx * 320 / l.width, x1 = std::max((hx + 1) * 320 / l.width, x0 + 1);
            int y0 = hy * 200 / l.height, y1 = std::max((hy + 1) * 200 / l.height, y0 + 1);
            unsigned sum[3] = {}, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n)
                    for (int c = 0; c < 3; ++c) sum[c] += dacTo8(f.dac[f.pixels[320 * y + x]][c]);
            uint32_t rgb = 0;
            // Adding n / 2 rounds to the nearest value: a sum of 5 over 2 pixels gives 3. Red is
            // shifted in first and ends in the top byte.
            for (int c = 0; c < 3; ++c) rgb = rgb << 8 | (sum[c] + n / 2) / n;
            half[static_cast<size_t>(l.top + hy) * columns + l.left + hx] = rgb;
        }
    return half;
}

// Returns the palette entry's 24-bit colour rather than its index, so that both colour modes can
// be compared with what the model shows.
uint32_t inPalette(uint32_t rgb) { return paletteColour(nearestPaletteColour(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF)); }

// Compares channel by channel, since a plain subtraction would mislead: 0x010000 and 0x00FFFF are
// 1 apart as numbers but 255 apart in green and in blue.
int largestComponentDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return worst;
}

// Checks every half cell of the model against the reference, within tolerance (true colour) or
// as the nearest palette colour (256 colours); reports the first few misses.
void expectPicture(const VtModel& vt, const Frame& f, ColourMode mode, int tolerance, const char* what) {
    const std::vector<uint32_t> want = referencePicture(f, vt.columns(), vt.rows());
    // The limit is tested before each cell and not between its halves, so a sixth miss can still
    // be reported.
    int misses = 0;
    for (int row = 0; row < vt.rows() && misses < 5; ++row)
        for (int column = 0; column < vt.columns() && misses < 5; ++column)
            for (int half = 0; half < 2; ++half) {
                // Terminal row r owns grid rows 2r (top) and 2r + 1 (bottom).
                uint32_t expected = want[static_cast<size_t>(2 * row + half) * vt.columns() + column];
                uint32_t shown = half == 0 ? vt.topColour(column, row) : vt.bottomColour(column, row);
                // The tolerance counts in true colour only. For the palette the expected mean is
                // worked out first and then matched, so the result must be equal.
                bool ok = mode == ColourMode::Palette256 ? shown == inPalette(expected)
                                                         : largestComponentDifference(shown, expected) <= tolerance;
                if (!ok) {
                    ADD_FAILURE() << what << ": cell " << column << "," << row << (half ? " bottom" : " top")
                                  << " shows " << std::hex << shown << ", wanted " << expected << std::dec;
                    ++misses;
                }
            }
}

// Sets one DAC entry and leaves the others black. Components are DAC values from 0 to 63, not
// 8-bit ones.
Frame solidFrame(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    Frame f;
    std::fill(f.pixels.begin(), f.pixels.end(), index);
    f.dac[index][0] = r;
    f.dac[index][1] = g;
    f.dac[index][2] = b;
    return f;
}

TEST(FrameEncoder, SolidScreenFillsThePictureAndLeavesTheRestBlack) {
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Palette256}) {
        // The first size leaves black bars beside the picture and the second above and below it.
        for (auto [columns, rows] : {std::array{160, 50}, std::array{40, 20}, std::array{41, 12}}) {
            Frame f = solidFrame(9, 63, 32, 0);
            FrameEncoder e;
            e.resize(columns, rows, mode);
            VtModel vt(columns, rows);
            ASSERT_GT(e.encode(f.pixels.data(), f.dac), 0u);
            vt.feed({e.data(), e.size()});
            EXPECT_TRUE(vt.errors().empty()) << vt.errors().front();
            expectPicture(vt, f, mode, 0, "solid");
            const PictureLayout& l = e.layout();
            // DAC 63 becomes 255 and 32 becomes 130 (0x82), hence 0xFF8200.
            const uint32_t orange = mode == ColourMode::TrueColour ? 0xFF8200 : inPalette(0xFF8200);
            EXPECT_EQ(vt.topColour(l.left + l.width / 2, rows / 2), orange);
            if (l.left > 0) {
                EXPECT_EQ(vt.topColour(l.left - 1, rows / 2), 0u);
            }
            // The last column is black only if the picture ends before it.
            EXPECT_EQ(vt.topColour(columns - 1, rows / 2), l.left + l.width < columns ? 0u : orange);
        }
    }
}

TEST(FrameEncoder, WithoutBlocksEachCellIsABlankInTheMeanOfItsHalves) {
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Palette256}) {
        const Frame& f = demoFrames()[300];
        FrameEncoder e;
        e.resize(100, 30, mode, false);
        VtModel vt(100, 30);
        const std::string sent(e.data(), e.encode(f.pixels.data(), f.dac));
        vt.feed(sent);
        ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
        // Block characters are sent as UTF-8 bytes with the top bit set, so a count of 0 proves
        // that plain ASCII was enough.
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](char b) { return (b & 0x80) != 0; }), 0);
        // Exact in 24 bits; the palette's nearest colours are off by a little.
        if (mode == ColourMode::TrueColour) {
            EXPECT_EQ(e.meanError(), 0.0);
        } else {
            EXPECT_GT(e.meanError(), 0.0);
            EXPECT_LT(e.meanError(), 20.0);
        }
        const std::vector<uint32_t> want = referencePicture(f, 100, 30);
        int lit = 0;
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 100; ++column) {
                const uint32_t top = want[static_cast<size_t>(2 * row) * 100 + column];
                const uint32_t bottom = want[static_cast<size_t>(2 * row + 1) * 100 + column];
                uint32_t mean = 0;
                // Averages the two halves, each already a rounded mean, and rounds up at a half:
                // 0x10 and 0x13 give 0x12.
                for (int shift = 16; shift >= 0; shift -= 8)
                    mean = mean << 8 | ((top >> shift & 0xFF) + (bottom >> shift & 0xFF) + 1) / 2;
                const uint32_t expected = mode == ColourMode::TrueColour ? mean : inPalette(mean);
                ASSERT_EQ(vt.cell(column, row).character, U' ') << column << "," << row;
                ASSERT_EQ(vt.topColour(column, row), expected) << column << "," << row;
                lit += expected != 0;
            }
        // Guards against a nearly black frame, on which the comparisons above would prove little.
        EXPECT_GT(lit, 300);
    }
}

TEST(FrameEncoder, TopAndBottomHalvesShowTwoPixelsOfACell) {
    // Screen rows 0 to 99 red, 100 to 199 blue, and a picture that starts half a cell down.
    Frame f;
    for (int i = 0; i < SCREEN_SIZE; ++i) f.pixels[i] = i < SCREEN_SIZE / 2 ? 1 : 2;
    f.dac[1][0] = 63;
    f.dac[2][2] = 63;
    FrameEncoder e;
    e.resize(40, 20, ColourMode::TrueColour);  // half rows 5 to 34 hold the picture
    e.encode(f.pixels.data(), f.dac);
    VtModel vt(40, 20);
    vt.feed({e.data(), e.size()});
    // Cell row 2 holds half rows 4 and 5, so the picture's first half row is this cell's bottom.
    EXPECT_EQ(vt.topColour(10, 2), 0u);
    EXPECT_EQ(vt.bottomColour(10, 2), 0xFF0000u);
    EXPECT_EQ(vt.topColour(10, 9), 0xFF0000u);
    // This is half row 19, the 15th of the picture's 30, covering screen rows 93 to 99, all red.
    // The next one starts at screen row 100, the first blue one.
    EXPECT_EQ(vt.bottomColour(10, 9), 0xFF0000u);
    EXPECT_EQ(vt.topColour(10, 10), 0x0000FFu);
    EXPECT_EQ(vt.bottomColour(10, 16), 0x0000FFu);
    EXPECT_EQ(vt.topColour(10, 17), 0x0000FFu);
    EXPECT_EQ(vt.bottomColour(10, 17), 0u);
    EXPECT_EQ(vt.topColour(10, 18), 0u);
    expectPicture(vt, f, ColourMode::TrueColour, 0, "halves");
}

TEST(FrameEncoder, DemoFramesDecodeToThePicture) {
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Palette256}) {
        // One encoder and one model serve the whole run, so later frames are sent as changes to
        // what is already shown. A wrongly skipped cell stays wrong in the model until something
        // repaints it, which lets the full check run on every 25th frame only.
        FrameEncoder e;
        e.resize(160, 50, mode);
        VtModel vt(160, 50);
        int frame = 0;
        for (const Frame& f : demoFrames()) {
            ++frame;
            e.encode(f.pixels.data(), f.dac);
            ASSERT_FALSE(e.overflowed());
            vt.feed({e.data(), e.size()});
            ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
            ASSERT_FALSE(vt.synchronized()) << "frame " << frame << " left synchronized output on";
            if (frame % 25 == 0) expectPicture(vt, f, mode, 0, "demo frame");
        }
        EXPECT_EQ(vt.synchronizedFrames(), frame);  // every demo frame changes something
    }
}

TEST(FrameEncoder, UnchangedScreenSendsNothingAndOnePixelSendsOneCell) {
    Frame f = solidFrame(4, 10, 20, 30);
    FrameEncoder e;
    e.resize(80, 25, ColourMode::TrueColour);
    VtModel vt(80, 25);
    e.encode(f.pixels.data(), f.dac);
    vt.feed({e.data(), e.size()});
    // The same pixels and DAC again leave nothing to send, not even the synchronized-output marks.
    EXPECT_EQ(e.encode(f.pixels.data(), f.dac), 0u);
    // One pixel at the picture's very top left changes the first picture cell's top half only.
    f.pixels[0] = 5;
    f.dac[5][0] = 63;
    size_t bytes = e.encode(f.pixels.data(), f.dac);
    EXPECT_GT(bytes, 0u);
    // The bound includes 16 bytes for the two marks checked below, 8 at each end.
    EXPECT_LT(bytes, 70u);
    std::string sent(e.data(), e.size());
    EXPECT_EQ(sent.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_EQ(sent.substr(sent.size() - 8), "\x1b[?2026l");
    // A copy of the model from before the update, to count the cells that differ afterwards.
    VtModel before = vt;
    vt.feed(sent);
    int changed = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            changed += vt.topColour(column, row) != before.topColour(column, row) ||
                       vt.bottomColour(column, row) != before.bottomColour(column, row);
    EXPECT_EQ(changed, 1);
    expectPicture(vt, f, ColourMode::TrueColour, 0, "one pixel");
}

TEST(FrameEncoder, ARunOfOneColourSetsItOnce) {
    // A terminal that the picture fills exactly: every cell one colour, set once for all.
    Frame f = solidFrame(4, 40, 20, 10);
    FrameEncoder e;
    e.resize(40, 15, ColourMode::TrueColour);
    std::string sent(e.data(), e.encode(f.pixels.data(), f.dac));
    size_t count = 0;
    // "48;2" sets a 24-bit background; DAC values 40, 20 and 10 become 162, 81 and 40. Searching
    // on from at + 1 keeps a match from being found twice.
    for (size_t at = sent.find("48;2;162;81;40"); at != std::string::npos; at = sent.find("48;2;162;81;40", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST(FrameEncoder, PaletteChangeAloneRecolours) {
    Frame f = solidFrame(4, 63, 0, 0);
    FrameEncoder e;
    e.resize(60, 20, ColourMode::TrueColour);
    VtModel vt(60, 20);
    vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    // Only the DAC changes here, so comparing pixel indices alone would miss that every picture
    // cell needs a new colour.
    f.dac[4][0] = 0;
    f.dac[4][1] = 63;
    vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    expectPicture(vt, f, ColourMode::TrueColour, 0, "recoloured");
    EXPECT_EQ(vt.topColour(30, 10), 0x00FF00u);
}

TEST(FrameEncoder, ResizeAndInvalidateRepaintEverything) {
    const Frame& f = demoFrames()[50];
    FrameEncoder e;
    e.resize(160, 50, ColourMode::TrueColour);
    e.encode(f.pixels.data(), f.dac);
    e.resize(100, 30, ColourMode::TrueColour);
    // The model starts blank, so cells left out as unchanged would show up as misses. The second
    // model below does the same for invalidate.
    VtModel vt(100, 30);
    vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    expectPicture(vt, f, ColourMode::TrueColour, 0, "after resize");
    e.invalidate();
    VtModel fresh(100, 30);
    fresh.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    expectPicture(fresh, f, ColourMode::TrueColour, 0, "after invalidate");
}

TEST(FrameEncoder, RandomScreensAndPalettesNeverOverflow) {
    // The fixed seed makes each run draw the same screens.
    std::mt19937 random(7);
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Palette256}) {
        FrameEncoder e;
        e.resize(333, 111, mode);  // upscaled: more columns than the screen has pixels
        VtModel vt(333, 111);
        Frame f;
        for (int round = 0; round < 4; ++round) {
            for (uint8_t& p : f.pixels) p = static_cast<uint8_t>(random());
            // DAC components have six bits, so they are kept within 0 to 63.
            for (auto& entry : f.dac)
                for (uint8_t& c : entry) c = static_cast<uint8_t>(random() % 64);
            e.encode(f.pixels.data(), f.dac);
            ASSERT_FALSE(e.overflowed());
            vt.feed({e.data(), e.size()});
            ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
        }
        expectPicture(vt, f, mode, 0, "random");
    }
}

TEST(FrameEncoderBudget, DemoTrafficStaysWithinTheBudget) {
    // 160 x 50 cells at 70 frames a second: the budget is 10000 bytes a frame, 700 KB a second.
    const size_t budget = static_cast<size_t>(PICTURE_BYTES_PER_CELL * 160 * 50);
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Palette256}) {
        // The first encoder has no budget set and shows what exact frames cost; the second gets
        // the same frames under the budget.
        FrameEncoder exact, budgeted;
        exact.resize(160, 50, mode);
        budgeted.resize(160, 50, mode);
        budgeted.setByteBudget(budget);
        VtModel vt(160, 50);
        size_t exactBytes = 0, budgetedBytes = 0, frames = 0;
        double exactError = 0, budgetedError = 0;
        for (size_t i = 0; i < demoFrames().size(); ++i) {
            const Frame& f = demoFrames()[i];
            exact.encode(f.pixels.data(), f.dac);
            budgeted.encode(f.pixels.data(), f.dac);
            vt.feed({budgeted.data(), budgeted.size()});
            // Skips only the sums. Both encoders and the model still need every frame, as each one
            // builds on the screen left by the last.
            if (i < 100) continue;  // the fire is still growing
            exactBytes += exact.size();
            budgetedBytes += budgeted.size();
            exactError += exact.meanError();
            budgetedError += budgeted.meanError();
            ++frames;
        }
        ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
        // The limit holds for the average, with a tenth to spare: 11000 bytes for a budget of
        // 10000. Single frames may go above it.
        EXPECT_LE(budgetedBytes / frames, budget * 11 / 10);
        if (mode == ColourMode::TrueColour) {
            EXPECT_GT(exactBytes / frames, 4 * budget) << "the fire no longer needs the budget";
            // Every change sent is the exact picture; the budget lags it, by little.
            EXPECT_EQ(exactError, 0.0);
            // The lower bound shows that the budget really held changes back; the upper one keeps
            // the lag small.
            EXPECT_GT(budgetedError / static_cast<double>(frames), 0.5);
            EXPECT_LT(budgetedError / static_cast<double>(frames), 5.0);
        }
        // What the model terminal shows is what the encoder believes it shows.
        for (int row = 0; row < 50; ++row)
            for (int column = 0; column < 160; ++column) {
                // The encoder chooses what to send by comparing with these values. If they drifted
                // from the terminal, wrong cells would count as correct and stay unrepaired.
                ASSERT_EQ(vt.topColour(column, row), budgeted.shownTop(column, row)) << column << "," << row;
                ASSERT_EQ(vt.bottomColour(column, row), budgeted.shownBottom(column, row)) << column << "," << row;
            }
    }
}

TEST(FrameEncoderBudget, StillPictureBecomesExact) {
    FrameEncoder e;
    e.resize(160, 50, ColourMode::TrueColour);
    e.setByteBudget(2000);
    VtModel vt(160, 50);
    // A hundred moving frames under a tight budget leave changes waiting when the picture stops.
    for (size_t i = 100; i < 200; ++i) {
        const Frame& f = demoFrames()[i];
        vt.feed({e.data(), e.encode(f.pixels.data(), f.dac)});
    }
    const Frame& still = demoFrames()[200];
    int frames = 0;
    // A size of 0 means that nothing is left to correct. The limit of 100 frames ends the loop if
    // that point is never reached.
    while (e.encode(still.pixels.data(), still.dac) > 0 && frames < 100) {
        // Allows 2600 bytes: the budget, a quarter more, and 100 on top.
        EXPECT_LE(e.size(), 2000u * 5 / 4 + 100u);  // a cell may go past the end
        vt.feed({e.data(), e.size()});
        ++frames;
    }
    EXPECT_LT(frames, 100);
    expectPicture(vt, still, ColourMode::TrueColour, 0, "still picture");
}

TEST(FrameEncoderBudget, LargestChangesGoFirst) {
    // From dark grey, the left half of the screen turns white and the right half a little lighter.
    Frame before = solidFrame(1, 4, 4, 4);
    Frame after = before;
    for (int i = 0; i < SCREEN_SIZE; ++i) after.pixels[i] = i % 320 < 160 ? 2 : 3;
    // DAC 4 shows as 0x10, 63 as 0xFF and 6 as 0x18, so the left half changes by 239 a channel and
    // the right half by only 8.
    std::memcpy(after.dac[2], "\x3f\x3f\x3f", 3);
    std::memcpy(after.dac[3], "\x06\x06\x06", 3);
    FrameEncoder e;
    e.resize(160, 50, ColourMode::TrueColour);
    VtModel vt(160, 50);
    vt.feed({e.data(), e.encode(before.pixels.data(), before.dac)});
    // Set after the first frame, so that the grey screen has been sent whole before the limit
    // applies.
    e.setByteBudget(6000);  // room for the left half's change, not for both
    vt.feed({e.data(), e.encode(after.pixels.data(), after.dac)});
    const PictureLayout& l = e.layout();
    const int middle = l.left + l.width / 2;
    for (int row = 0; row < 50; ++row) {
        for (int column = l.left; column < middle; ++column)
            ASSERT_EQ(vt.topColour(column, row), 0xFFFFFFu) << column << "," << row;
        // Still the old grey, as the small change has to wait. The column at middle is left out of
        // both loops because it can cover pixels from both halves of the screen.
        for (int column = middle + 1; column < l.left + l.width; ++column)
            ASSERT_EQ(vt.topColour(column, row), 0x101010u) << column << "," << row;
    }
    // The small change follows in the next frames.
    for (int i = 0; i < 5; ++i) vt.feed({e.data(), e.encode(after.pixels.data(), after.dac)});
    expectPicture(vt, after, ColourMode::TrueColour, 0, "after the small change");
}

}  // namespace

namespace {

TEST(FrameEncoder, HalfCellsKeptFromTheLastFrameSendTheSameBytesAsAveragedAfresh) {
    struct Case {
        int columns, rows;
        ColourMode mode;
        size_t budget;
    };
    const Case cases[] = {
        {160, 50, ColourMode::TrueColour, 0},     // two by two screen pixels a half cell
        {100, 30, ColourMode::TrueColour, 0},     // ranges of other sizes
        {213, 61, ColourMode::Palette256, 0},     // more half cells than pixels across
        {160, 50, ColourMode::TrueColour, 9000},  // under a byte budget
    };
    for (const Case& c : cases) {
        FrameEncoder kept, fresh;
        kept.resize(c.columns, c.rows, c.mode);
        fresh.resize(c.columns, c.rows, c.mode);
        // This is the only setting in which the two encoders differ, so any difference in their
        // bytes comes from it.
        fresh.usePlainSteps(true);
        kept.setByteBudget(c.budget);
        fresh.setByteBudget(c.budget);
        // Each encoder compares with its own previous frame, so both must be given the same
        // sequence. Taking every third frame makes the changes between them larger.
        for (size_t i = 0; i < demoFrames().size(); i += 3) {
            Frame f = demoFrames()[i];
            // Works on a copy, as the demo's frames are shared by the tests. The entry is the one
            // used by pixel 32000 (row 100, column 0), so the change is on the screen, and
            // flipping bits 0 and 2 keeps a six-bit value within 0 to 63.
            if (i % 60 == 30) f.dac[f.pixels[32000]][1] ^= 5;  // a colour changes, the pixels do not
            const std::string a(kept.data(), kept.encode(f.pixels.data(), f.dac));
            const std::string b(fresh.data(), fresh.encode(f.pixels.data(), f.dac));
            ASSERT_EQ(a, b) << c.columns << "x" << c.rows << " frame " << i;
        }
    }
}

}  // namespace
