// The benchmarks' host: nothing waits, nothing is shown, output goes nowhere.
#include <cstddef>

#include "vga/host.h"

void hostWaitRetrace() {}
void hostPollInput() {}
void hostScreenChanged() {}
void hostPaletteChanged(int) {}
void hostWriteOutput(const char*, size_t) {}
void hostFlushOutput() {}
