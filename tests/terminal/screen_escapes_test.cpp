// The screens' sequences, joined from their escapes, are the bytes the terminal must get.
#include "platform/terminal/screen_escapes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(ScreenEscapes, JoinedSequencesAreTheirPartsInTurn) {
    struct Case {
        const char* what;
        std::string_view joined, bytes;
    };
    // The order inside a sequence matters. The picture screen enters the alternate screen with
    // mode 1049 before it homes and clears, so the erase falls there and not on the main screen,
    // while the query screen's end clears first and then leaves. Restoring from the alternate
    // screen also ends synchronized output, mode 2026.
    const Case cases[] = {
        {"picture screen", PICTURE_SCREEN, "\x1b[0m\x1b[?25l\x1b[?1049h\x1b[H\x1b[2J"},
        {"text screen", TEXT_SCREEN, "\x1b[0m\x1b[H\x1b[2J\x1b[?25h"},
        {"text screen after the picture", TEXT_SCREEN_AFTER_PICTURE, "\x1b[0m\x1b[?1049l\x1b[H\x1b[2J\x1b[?25h"},
        {"note screen", NOTE_SCREEN, "\x1b[0m\x1b[H\x1b[2J"},
        {"query screen", QUERY_SCREEN, "\x1b[?1049h"},
        {"query screen's end", QUERY_SCREEN_END, "\x1b[H\x1b[2J\x1b[?1049l"},
        {"restore from the alternate screen", RESTORE_FROM_ALTERNATE, "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l"},
        {"restore from the main screen", RESTORE_FROM_MAIN, "\x1b[0m\x1b[?25h"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.joined, c.bytes) << c.what;
}

}  // namespace
