// The sparks: short-lived particles born on the orbit ring that drift, rise and fade.
#pragma once

#include <cstdint>

#include "math/fixed.h"

constexpr int32_t MAX_SPARKS = 32;
constexpr int32_t SPARK_BIRTH_THRESHOLD = 128;
constexpr int32_t SPARK_LIFE_LOSS = 3;
constexpr Fixed SPARK_VELOCITY_SCALE = Fixed::fromRaw(65);
constexpr Fixed SPARK_DAMPING = Fixed::fromRaw(65404);

// Position in field pixels (smaller y is higher), velocity, and the life that sets its brightness.
struct Spark {
    Fixed x, y, vx, vy;
    int32_t life;
};

// Slots 0 to sparkCount - 1 hold the live sparks without gaps; the rest is stale.
extern Spark sparks[MAX_SPARKS];
extern int32_t sparkCount;

void resetSparks();
// Draws a noise byte every time; above 128, with a free slot, five bytes make a spark on the ring.
void birthSpark();
// Moves, ages, retires and draws every live spark into fireField.
void updateSparks();
