// The too-small note: the longest wording that fits, wrapped at spaces, never a word cut.
#include "platform/terminal/size_note.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeNote, FitsAnyWidthInWholeWords) {
    struct Case {
        int columns, rows;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {39, 11, {"emberflow needs a terminal of 40x12"}},
        {30, 10, {"emberflow needs a terminal of", "40x12"}},
        {10, 5, {"emberflow", "needs a", "terminal", "of 40x12"}},
        {10, 3, {"emberflow", "needs", "40x12"}},  // four lines do not fit: a shorter wording
        {21, 1, {"emberflow needs 40x12"}},
        {8, 4, {"needs", "40x12"}},  // "emberflow" is wider than 8
        {11, 1, {"needs 40x12"}},
        {5, 1, {"40x12"}},
        {4, 3, {}},  // not even the size fits: nothing, rather than a cut
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = sizeNote(c.columns, c.rows);
        EXPECT_EQ(lines, c.lines) << c.columns << "x" << c.rows;
        for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), c.columns);
    }
}

}  // namespace
