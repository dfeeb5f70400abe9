// The ramps, written as runs of equal values, and the two palette loads.
#include "fire/palette.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "vga/vga.h"

namespace {

struct Run {
    int count;
    uint8_t value;
};

// Lays the runs end to end from entry 0: {28, 0}, {7, 1} puts 0 in entries 0 to 27 and 1 in
// entries 28 to 34. Since the ramps are constexpr, a wrong total stops the build: ramp.at throws
// on a 257th entry, the check after the loop on too few.
constexpr std::array<uint8_t, 256> expandRuns(std::initializer_list<Run> runs) {
    std::array<uint8_t, 256> ramp{};
    int at = 0;
    for (const Run& run : runs)
        for (int k = 0; k < run.count; ++k) ramp.at(static_cast<size_t>(at++)) = run.value;
    if (at != 256) throw "a ramp must hold 256 entries";
    return ramp;
}

}  // namespace

// clang-format off
constexpr std::array<uint8_t, 256> RED_RAMP = expandRuns({
    {28, 0},  {7, 1},  {5, 2},  {4, 3},  {4, 4},  {3, 5},  {3, 6},  {2, 7},  {3, 8},  {2, 9},  {2, 10},
    {2, 11},  {2, 12}, {2, 13}, {2, 14}, {2, 15}, {1, 16}, {2, 17}, {2, 18}, {1, 19}, {2, 20}, {1, 21},
    {2, 22},  {2, 23}, {1, 24}, {2, 25}, {1, 26}, {2, 27}, {1, 28}, {1, 29}, {2, 30}, {1, 31}, {2, 32},
    {1, 33},  {2, 34}, {1, 35}, {2, 36}, {1, 37}, {2, 38}, {1, 39}, {2, 40}, {2, 41}, {1, 42}, {2, 43},
    {2, 44},  {1, 45}, {2, 46}, {2, 47}, {2, 48}, {2, 49}, {2, 50}, {2, 51}, {3, 52}, {2, 53}, {3, 54},
    {3, 55},  {3, 56}, {4, 57}, {4, 58}, {5, 59}, {7, 60}, {10, 61}, {81, 62},
});

// Green leaves zero at entry 44 and red already at 28, so entries 28 to 43 are pure dark red.
constexpr std::array<uint8_t, 256> GREEN_RAMP = expandRuns({
    {44, 0}, {11, 1}, {9, 2},  {6, 3},  {6, 4},  {5, 5},  {4, 6},  {4, 7},  {4, 8},  {4, 9},  {3, 10},
    {3, 11}, {3, 12}, {3, 13}, {3, 14}, {3, 15}, {3, 16}, {2, 17}, {3, 18}, {3, 19}, {2, 20}, {3, 21},
    {2, 22}, {3, 23}, {2, 24}, {2, 25}, {3, 26}, {2, 27}, {2, 28}, {3, 29}, {2, 30}, {2, 31}, {3, 32},
    {2, 33}, {2, 34}, {3, 35}, {2, 36}, {3, 37}, {2, 38}, {2, 39}, {3, 40}, {2, 41}, {3, 42}, {3, 43},
    {2, 44}, {3, 45}, {3, 46}, {3, 47}, {3, 48}, {3, 49}, {4, 50}, {3, 51}, {4, 52}, {4, 53}, {4, 54},
    {5, 55}, {5, 56}, {6, 57}, {6, 58}, {8, 59}, {6, 60},
});

// Half the level that reaches the DAC: the top value 11 is loaded as 22, and blue rises in steps
// of 2.
constexpr std::array<uint8_t, 256> BLUE_RAMP = expandRuns({
    {110, 0}, {29, 1}, {20, 2}, {17, 3}, {14, 4}, {12, 5}, {12, 6}, {10, 7}, {10, 8}, {9, 9}, {8, 10}, {5, 11},
});
// clang-format on

const std::array<uint8_t, 256> redRamp = RED_RAMP;
const std::array<uint8_t, 256> greenRamp = GREEN_RAMP;
const std::array<uint8_t, 256> blueRamp = BLUE_RAMP;

// Starts at 1, so entry 0 keeps its colour until loadFirePalette writes it.
void blackoutPalette() {
    for (int i = 1; i < 256; ++i) setPaletteEntry(i, 0, 0, 0);
}

// Entry 255 becomes 62, 60, 22, within the DAC's 6-bit range of 0 to 63; a blue ramp value above
// 31 would leave it once doubled.
void loadFirePalette() {
    for (int i = 0; i < 256; ++i) setPaletteEntry(i, redRamp[i], greenRamp[i], 2 * blueRamp[i]);
}
