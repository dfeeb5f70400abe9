// The fire step written out cell by cell, exactly as it is defined.
#include "fire/fire_reference.h"

#include "fire/fields.h"

void fireStepReference() {
    // For source cell p the destination lies 31840 bytes on and the cooling byte 64000.
    const uint8_t* source = fireField;
    for (int p = FIELD_WIDTH; p < FIELD_SIZE - FIELD_WIDTH; ++p) {
        int average = (source[p - FIELD_WIDTH] + source[p - 1] + source[p + 1] + source[p + FIELD_WIDTH]) >> 2;
        int cool = coolingMap[p];
        nextField[p - FIELD_WIDTH] = static_cast<uint8_t>(average >= cool ? average - cool : 0);
    }
}
