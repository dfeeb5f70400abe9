// Code page 437, the PC's character set: each of its 256 codes as a Unicode character.
#pragma once

#include <cstdint>

// The Unicode character that code page 437 code c shows as; 0 for code 0, which shows blank.
// Codes 1 to 31 and 127 are the PC's graphic characters (smileys, arrows, the house).
extern const uint16_t cp437ToUnicode[256];

// The code page 437 code of Unicode character u, or -1 when the PC has no such character.
int unicodeToCp437(uint32_t u);
