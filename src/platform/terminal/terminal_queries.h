// The start-up queries: what the terminal answers that it can do.
#pragma once

#include "platform/terminal/terminal_probe.h"

// Sends the queries (the kitty graphics query only when askKitty) on the alternate screen, where
// a terminal that shows them as text shows them only for a moment, and reads the answers for at
// most half a second; no answers, and nothing sent, once the program is asked to end. Needs the
// terminal taken over (tty::begin).
TerminalAnswers askTerminal(bool askKitty);
