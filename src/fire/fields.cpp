// The field block, and the fire step's path in use.
#include "fire/fields.h"

alignas(64) uint8_t fieldBlock[3 * FIELD_SIZE];

void (*fireStepInUse)() = fireStepBaseline;
