// What happens to the window: keys, closing, resizing and exposure, and the window's own keys.
#pragma once

// Handles the window's pending events, first waiting up to waitMilliseconds for one: typed keys
// go into the keyboard queue, Alt+Enter, PrintScreen and Ctrl+F5 are the window's own, a resize or an
// exposure redraws, a dropped file starts the demo again with it as its image (restart.h). In
// another program's window no key is read. Closing the window ends the program at once with
// status 0 (SIGINT and SIGTERM are noted by platform/common/ending_signals.h, and main ends the
// program on them).
// Returns whether a key that the program could read was pressed.
bool handleWindowEvents(int waitMilliseconds = 0);
