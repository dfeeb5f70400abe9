// A host for the front end's unit tests, which run the demo's frames without showing them.
#include "vga/host.h"

void hostWaitRetrace() {}
void hostPollInput() {}
void hostScreenChanged() {}
void hostPaletteChanged(int) {}
void hostWriteOutput(const char*, size_t) {}
void hostFlushOutput() {}
