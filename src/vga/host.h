// The host contract: the few things the emulated PC needs from the front end it is linked into.
#pragma once

#include <cstddef>

// Returns at the start of the next vertical retrace of the (virtual) display.
void hostWaitRetrace();
// Moves keys the user has typed since the last call into the keyboard queue (keyboardPush).
void hostPollInput();
// The frame buffer, the text page or the mode has changed and may be shown.
void hostScreenChanged();
// DAC entry index (0 to 255) has been written; -1 after a mode set has reloaded them all.
void hostPaletteChanged(int index);
// Bytes the program writes to its standard output, and the flush that ends a line or a message.
void hostWriteOutput(const char* data, size_t size);
void hostFlushOutput();
