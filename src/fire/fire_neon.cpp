// The fire step in NEON, for the NEON path.
#include "fire/fire_paths.h"

#if defined(EMBERFLOW_ARM64_PATHS)

#include <arm_neon.h>

// NEON's halving add rounds down. With a + b = 2 h1 + r1 and c + d = 2 h2 + r2, floor((a + b + c + d) / 4)
// = floor((h1 + h2 + (r1 & r2)) / 2), which takes three of them, h2 + (r1 & r2) being at most 255
// (r2 is 0 where h2 is 255): fewer instructions for 16 cells than the compiler's code for the
// baseline path's quarterSum.
void fireStepNeon() {
    const uint8x16_t one = vdupq_n_u8(1);
    for (int q = 0; q < STEP_CELLS; q += 16) {
        uint8x16_t a = vld1q_u8(STEP_ABOVE + q), b = vld1q_u8(STEP_BELOW + q), c = vld1q_u8(STEP_LEFT + q),
                   d = vld1q_u8(STEP_RIGHT + q);
        uint8x16_t both = vandq_u8(vandq_u8(veorq_u8(a, b), veorq_u8(c, d)), one);
        uint8x16_t average = vhaddq_u8(vhaddq_u8(a, b), vaddq_u8(vhaddq_u8(c, d), both));
        vst1q_u8(nextField + q, vqsubq_u8(average, vld1q_u8(STEP_COOLING + q)));
    }
}

#endif
