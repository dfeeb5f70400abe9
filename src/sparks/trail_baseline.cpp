// The trail on the baseline path, one dot at a time; the NEON path takes it too.
#include <cstring>

#include "fire/fields.h"
#include "math/tables.h"
#include "sparks/trail.h"

namespace {

// fixedSin of an angle whose raw value >> 6 is k, and the table entry of its magnitude. The angles
// of a trail climb by less than a turn from dot to dot, so while they are positive the entry is k
// less the last whole turn met, and only a new turn takes a division.
EMBERFLOW_INLINE int64_t sineAndEntry(int32_t k, int32_t& turn, uint32_t& entry) {
    if (k >= 0) [[likely]] {
        entry = static_cast<uint32_t>(k - turn);
        if (entry >= SINE_TURN_STEPS) [[unlikely]] {
            entry = static_cast<uint32_t>(k) % SINE_TURN_STEPS;
            turn = k - static_cast<int32_t>(entry);
        }
        return sineTable[entry].raw;
    }
    entry = (0u - static_cast<uint32_t>(k)) % SINE_TURN_STEPS;
    return -int64_t{sineTable[entry].raw};
}

// fixedCos of the same angle: the entry a quarter turn on from the sine's, whatever the sign.
EMBERFLOW_INLINE int64_t cosineAt(uint32_t sineEntry) {
    uint32_t entry = sineEntry + SINE_QUARTER_STEPS;
    return sineTable[entry >= SINE_TURN_STEPS ? entry - SINE_TURN_STEPS : entry].raw;
}

}  // namespace

// Every value is as orbitRadius and the Fixed sums make it, worked out in 64 bits with fewer steps:
// the sines lie within 1.0 and the radius is 20 (s + 2.0) for s = the rounded product of the lobe's
// sine and the depth, a whole multiple of 20 raw units from 20.0 to 60.0, so no product wraps or
// needs its low bits cut, and the column's two shifts of 16 are one of 32.
void drawOrbitTrailBaseline() {
    uint32_t dotAngle = static_cast<uint32_t>(orbitPhase.raw);
    const Fixed lobeStart = orbitPhase * Fixed::fromInt(5);
    uint32_t swungLobe = static_cast<uint32_t>((lobeStart - orbitSwing).raw);
    const int64_t depth = fixedSin(pulsePhase).raw;
    const int32_t dots = trailLength;
    // The ring always lies within columns 20 to 141 and rows 75 to 197, so no clipping.
    uint8_t* const centre = fireField + 135 * FIELD_WIDTH + 80;
    int32_t lobeTurn = 0, dotTurn = 0;
    uint16_t both = 0xFFFF;
    // Held in a register: GCC would otherwise set a register to it afresh for every store.
    asm("" : "+r"(both));
    for (int32_t d = 0; d < dots; ++d) {
        dotAngle += static_cast<uint32_t>(DOT_STEP.raw);
        swungLobe += static_cast<uint32_t>(LOBE_STEP.raw);
        uint32_t lobeEntry, dotEntry;
        int64_t lobeSine = sineAndEntry(static_cast<int32_t>(swungLobe) >> 6, lobeTurn, lobeEntry);
        int64_t radius = 20 * ((lobeSine * depth + 0x8000) >> 16) + 40 * FIXED_ONE.raw;
        int64_t column = (sineAndEntry(static_cast<int32_t>(dotAngle) >> 6, dotTurn, dotEntry) * radius + 0x8000) >> 32;
        int64_t row = (cosineAt(dotEntry) * radius + 0x8000) >> 32;
        // Each row of the block in one two-byte store: half as many stores, which bound this loop.
        uint8_t* o = centre + row * FIELD_WIDTH + column;
        std::memcpy(o, &both, 2);
        std::memcpy(o + FIELD_WIDTH, &both, 2);
        std::memcpy(o + 2 * FIELD_WIDTH, &both, 2);
    }
    lobeAngle = Fixed::fromRaw(static_cast<int32_t>(
        static_cast<uint32_t>(lobeStart.raw) + static_cast<uint32_t>(dots) * static_cast<uint32_t>(LOBE_STEP.raw)));
}
