// Advances the orbit phases and stamps the trail into the fire.
#include "sparks/trail.h"

#include <cstring>

#include "fire/fields.h"
#include "math/tables.h"

int32_t trailLength;
Fixed orbitPhase, orbitSwing, pulsePhase, lobeAngle;

void resetTrail() {
    trailLength = 1;
    orbitPhase = orbitSwing = pulsePhase = lobeAngle = Fixed::fromRaw(0);
}

void growTrail() {
    if (trailLength < TRAIL_LIMIT) trailLength += TRAIL_GROWTH;
}

void advanceOrbitPhases() {
    orbitPhase += ORBIT_PHASE_STEP;
    orbitSwing = fixedSin(orbitPhase) * Fixed::fromInt(8);
    pulsePhase += PULSE_PHASE_STEP;
}

void drawOrbitTrail() {
    Fixed dotAngle = orbitPhase;
    lobeAngle = orbitPhase * Fixed::fromInt(5);
    // The depth of the lobes is the same for every dot of a frame.
    const Fixed depth = fixedSin(pulsePhase);
    for (int32_t d = 0; d < trailLength; ++d) {
        dotAngle += DOT_STEP;
        lobeAngle += LOBE_STEP;
        Fixed radius = orbitRadius(lobeAngle, depth);
        int32_t column = (fixedSin(dotAngle) * radius + Fixed::fromInt(80)).toInt();
        int32_t row = (fixedCos(dotAngle) * radius + Fixed::fromInt(135)).toInt();
        // The ring always lies within columns 20 to 141 and rows 75 to 197, so no clipping.
        // Each row of the block in one two-byte store: half as many stores, which bound this loop.
        uint8_t* o = fireField + row * FIELD_WIDTH + column;
        const uint16_t both = 0xFFFF;
        std::memcpy(o, &both, 2);
        std::memcpy(o + FIELD_WIDTH, &both, 2);
        std::memcpy(o + 2 * FIELD_WIDTH, &both, 2);
    }
}
