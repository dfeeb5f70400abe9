// Spark births and the per-frame spark update.
#include "sparks/sparks.h"

#include <algorithm>

#include "fire/fields.h"
#include "math/noise.h"
#include "math/tables.h"
#include "sparks/trail.h"

// Live sparks sit packed at the front of a fixed array. A birth appends one at sparkCount, on the
// ring at the lobe angle the latest trail left. The update then moves each spark, drops the dead
// ones and brightens fireField around the rest.
Spark sparks[MAX_SPARKS];
int32_t sparkCount;

namespace {

// Only writes that fall inside fireField happen; the birth ranges never reach its edges.
inline void stamp(int32_t offset, int32_t value) {
    if (offset >= 0 && offset < FIELD_SIZE) fireField[offset] = static_cast<uint8_t>(value);
}

}  // namespace

void resetSparks() { sparkCount = 0; }

void birthSpark() {
    int32_t test = noiseByte();
    if (test <= SPARK_BIRTH_THRESHOLD || sparkCount >= MAX_SPARKS) return;
    Spark& s = sparks[sparkCount];
    Fixed angle = Fixed::fromInt(noiseByte()) * Fixed::fromInt(16);
    Fixed radius = orbitRadiusAt(lobeAngle);
    s.x = fixedSin(angle) * radius + Fixed::fromInt(80);
    s.y = fixedCos(angle) * radius + Fixed::fromInt(130);
    s.vx = Fixed::fromInt(noiseByte() - 128) * SPARK_VELOCITY_SCALE;
    s.vy = Fixed::fromInt(-noiseByte()) * SPARK_VELOCITY_SCALE;
    s.life = noiseByte() >> 1;
    sparkCount += 1;
}

void updateSparks() {
    int32_t i = 0;
    while (i < sparkCount) {
        Spark& s = sparks[i];
        s.x += s.vx;
        s.y = s.y + s.vy - FIXED_ONE;
        s.vx = s.vx * SPARK_DAMPING;
        s.vy = s.vy * SPARK_DAMPING;
        // A life of 127 is drawn 42 times, from 124 down to 1; one of 3 or less dies undrawn.
        s.life -= SPARK_LIFE_LOSS;
        if (s.life <= 0 || s.x.raw < 0 || s.x >= Fixed::fromInt(160) || s.y.raw < 0) {
            // The last live spark fills the slot and is processed next.
            sparkCount -= 1;
            // If the dead spark was itself the last, this copies it onto itself and the loop ends.
            s = sparks[sparkCount];
            continue;
        }
        int32_t o = s.y.toInt() * FIELD_WIDTH + s.x.toInt();
        int32_t m = o >= 0 && o < FIELD_SIZE ? fireField[o] : 0;
        // Capped because stamp keeps only the low byte. With m 100 and life 60, neighbours get 130
        // and the centre 160.
        int32_t edge = std::min(m + (s.life >> 1), 255);
        stamp(o + 1, edge);
        stamp(o + FIELD_WIDTH, edge);
        stamp(o - 1, edge);
        stamp(o - FIELD_WIDTH, edge);
        stamp(o, std::min(m + s.life, 255));
        i += 1;
    }
}
