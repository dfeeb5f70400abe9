// The sequences with which emberflow-term sets up the screens it draws on, each spelled here once.
#pragma once

// The alternate screen, cleared, with the pen reset and the cursor hidden: where the picture goes.
constexpr char PICTURE_SCREEN[] = "\x1b[0m\x1b[?25l\x1b[?1049h\x1b[H\x1b[2J";
// Back from the alternate screen to the terminal's own, cleared, the cursor shown: for the text page.
constexpr char TEXT_SCREEN_AFTER_PICTURE[] = "\x1b[0m\x1b[?1049l\x1b[H\x1b[2J\x1b[?25h";
// The terminal's own screen cleared, the cursor shown: for the text page.
constexpr char TEXT_SCREEN[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
// The screen cleared with the pen reset, for the note of a terminal too small.
constexpr char NOTE_SCREEN[] = "\x1b[0m\x1b[H\x1b[2J";
// The alternate screen for the start-up queries, and back from it, leaving it clear.
constexpr char QUERY_SCREEN[] = "\x1b[?1049h";
constexpr char QUERY_SCREEN_END[] = "\x1b[H\x1b[2J\x1b[?1049l";
