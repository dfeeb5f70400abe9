// The lines of a run's trace, as emberflow-record's --trace writes them and the web page's test
// mode gives them, spelled in this one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room for any trace line and its terminating zero.
constexpr size_t TRACE_LINE_SIZE = 96;

// "N SHA256 VSYNC": frame number (from 1), the SHA-256 of its 64000 screen bytes in hex, and
// whether retrace waiting is on (1 or 0). No newline.
inline void formatFrameLine(char (&line)[TRACE_LINE_SIZE], long number, const char* hash, int vsync) {
    std::snprintf(line, sizeof line, "%ld %s %d", number, hash, vsync);
}

// "fade K SHA256 R G B": fade step K (1 to 20) of the exit screen, the SHA-256 of the 4000-byte
// text page in hex, and DAC entry 7 after the step. No newline.
inline void formatFadeLine(char (&line)[TRACE_LINE_SIZE], long step, const char* hash, const uint8_t entry[3]) {
    std::snprintf(line, sizeof line, "fade %ld %s %d %d %d", step, hash, entry[0], entry[1], entry[2]);
}
