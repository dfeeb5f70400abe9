// The trail's state and the orbit phases, and the trail's path in use.
#include "sparks/trail.h"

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

void (*drawOrbitTrailInUse)() = drawOrbitTrailBaseline;
