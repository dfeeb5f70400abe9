// The orbit trail: a growing chain of bright dots on a turning, five-lobed ring.
#pragma once

#include <cstdint>

#include "math/fixed.h"
#include "math/tables.h"
#include "math/vector_path.h"

constexpr int32_t TRAIL_LIMIT = 700;
constexpr int32_t TRAIL_GROWTH = 2;
constexpr Fixed DOT_STEP = Fixed::fromRaw(588);
constexpr Fixed LOBE_STEP = Fixed::fromRaw(2941);
constexpr Fixed ORBIT_PHASE_STEP = Fixed::fromRaw(786);
constexpr Fixed PULSE_PHASE_STEP = Fixed::fromRaw(655);

extern int32_t trailLength;  // dots drawn this frame: 1 at start, then 3, 5, ... 701
extern Fixed orbitPhase;     // the ring's base angle
extern Fixed orbitSwing;     // 8 sin(orbitPhase): shifts the lobes
extern Fixed pulsePhase;     // its sine sets the depth of the lobes
extern Fixed lobeAngle;      // as the last dot of the latest trail left it

// The trail state as at program start.
void resetTrail();
// At the head of every frame: the chain grows by 2 while it is below 700.
void growTrail();
void advanceOrbitPhases();
// The ring's radius, 20.0 to 60.0, at a lobe angle, with depth = fixedSin(pulsePhase).
inline Fixed orbitRadius(Fixed lobe, Fixed depth) {
    return (fixedSin(lobe - orbitSwing) * depth + Fixed::fromInt(2)) * Fixed::fromInt(20);
}
inline Fixed orbitRadiusAt(Fixed lobe) { return orbitRadius(lobe, fixedSin(pulsePhase)); }
// Stamps trailLength blocks of 2 x 3 bytes of 255 into fireField, through the vector path in use
// (see driver/frame_paths.h).
extern void (*drawOrbitTrailInUse)();
inline void drawOrbitTrail() { drawOrbitTrailInUse(); }
// The trail of each vector path, one file each (trail_baseline.cpp, trail_avx2.cpp); all stamp the
// same bytes.
void drawOrbitTrailBaseline();
#if defined(EMBERFLOW_X86_PATHS)
void drawOrbitTrailAvx2();
#endif
