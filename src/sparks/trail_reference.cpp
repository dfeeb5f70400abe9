// The orbit trail, step by step as defined.
#include "sparks/trail_reference.h"

#include "fire/fields.h"
#include "math/tables.h"
#include "sparks/trail.h"

// Plots trailLength dots into fireField from orbitPhase, orbitSwing and pulsePhase, stepping both
// angles before each dot, so the first lies one DOT_STEP past orbitPhase.
void drawOrbitTrailReference() {
    Fixed dotAngle = orbitPhase;
    lobeAngle = orbitPhase * Fixed::fromInt(5);
    for (int32_t d = 0; d < trailLength; ++d) {
        dotAngle += DOT_STEP;
        lobeAngle += LOBE_STEP;
        // With sines within ±1 the radius is 20 to 60, so x stays in 20 to 140 and y in 75 to 195,
        // inside the 160 x 200 field.
        Fixed radius =
            (fixedSin(lobeAngle - orbitSwing) * fixedSin(pulsePhase) + Fixed::fromInt(2)) * Fixed::fromInt(20);
        Fixed x = fixedSin(dotAngle) * radius + Fixed::fromInt(80);
        int32_t column = x.toInt();
        Fixed y = fixedCos(dotAngle) * radius + Fixed::fromInt(135);
        int32_t row = y.toInt();
        int32_t o = row * 160 + column;
        fireField[o] = 255;
        fireField[o + 160] = 255;
        fireField[o + 320] = 255;
        fireField[o + 1] = 255;
        fireField[o + 161] = 255;
        fireField[o + 321] = 255;
    }
}
