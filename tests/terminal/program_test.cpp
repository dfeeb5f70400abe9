// emberflow-term itself in a pseudo-terminal: all it writes, replayed through the model terminal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/terminal/frame_encoder.h"
#include "pty_session.h"
#include "vt_model.h"

namespace {

const std::string PROGRAM = EMBERFLOW_TERM_PROGRAM;
const std::string RUN_DIRECTORY = EMBERFLOW_RUN_DIRECTORY;  // holds fire.dat
const std::u32string CREDIT = U"emberflow, fire in C++: https://emberflow.example/";

int halfBlocks(const VtModel& vt) {
    int n = 0;
    for (int row = 0; row < vt.rows(); ++row)
        for (int column = 0; column < vt.columns(); ++column)
            n += vt.cell(column, row).character == U'\u2580' || vt.cell(column, row).character == U'\u2584';
    return n;
}

void expectTerminalGivenBack(const VtModel& vt) {
    EXPECT_TRUE(vt.errors().empty()) << vt.errors().front();
    EXPECT_FALSE(vt.alternateScreen());
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_FALSE(vt.synchronized());
    EXPECT_EQ(vt.penForeground(), VtColour{});
}

TEST(Program, RunShowsThePictureThenTheCreditLine) {
    struct Case {
        const char* colorterm;
        VtColour::Kind kind;
        VtColour finalGrey;
    };
    const Case cases[] = {
        {"COLORTERM=truecolor", VtColour::RGB, {VtColour::RGB, 0x9A9A9A}},
        {"COLORTERM", VtColour::INDEX, {VtColour::INDEX, 247}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorterm);
        PtySession s = runInPty({PROGRAM}, 100, 30, RUN_DIRECTORY, {c.colorterm}, {{3.0, "x"}}, 20);
        ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
        EXPECT_EQ(s.exitStatus, 0);

        // The picture as it stood after 150 frames, before the key.
        size_t cut = 0;
        for (int frame = 0; frame < 150 && cut != std::string::npos; ++frame) cut = s.output.find("\x1b[?2026l", cut + 1);
        ASSERT_NE(cut, std::string::npos);
        VtModel picture(100, 30);
        picture.feed(std::string_view(s.output).substr(0, cut + 8));
        ASSERT_TRUE(picture.errors().empty()) << picture.errors().front();
        EXPECT_TRUE(picture.alternateScreen());
        EXPECT_FALSE(picture.cursorVisible());
        EXPECT_EQ(picture.synchronizedFrames(), 150);
        EXPECT_GT(halfBlocks(picture), 150);
        const PictureLayout l = pictureLayout(100, 30);
        int bright = 0;
        for (int row = 0; row < 30; ++row) {
            for (int column = 0; column < 100; ++column) {
                const VtCell& cell = picture.cell(column, row);
                if (cell.character == U'\u2580' || cell.character == U'\u2584') {
                    EXPECT_EQ(cell.foreground.kind, c.kind);
                }
                bright += picture.topColour(column, row) >> 16 > 200;
                if (column >= l.left && column < l.left + l.width) continue;
                ASSERT_EQ(picture.topColour(column, row) | picture.bottomColour(column, row), 0u) << column << "," << row;
            }
        }
        EXPECT_GT(bright, 150) << "no flames";

        VtModel end(100, 30);
        end.feed(s.output);
        expectTerminalGivenBack(end);
        EXPECT_EQ(end.rowText(12).substr(14, CREDIT.size()), CREDIT);
        EXPECT_EQ(end.cell(14, 12).foreground, c.finalGrey);
        EXPECT_EQ(end.cursorRow(), 23);
        EXPECT_EQ(end.cursorColumn(), 0);
    }
}

TEST(Program, EndedEarlyGivesTheTerminalBack) {
    struct Case {
        const char* what;
        std::vector<PtyKey> keys;
        int signal;  // 0: a normal exit with status 0
    };
    const Case cases[] = {
        {"Ctrl+C", {{1.0, "\x03"}}, 0},
        {"SIGTERM", {}, SIGTERM},  // sent when the time is up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s = runInPty({PROGRAM}, 80, 24, RUN_DIRECTORY, {"COLORTERM=truecolor"}, c.keys, 2.0);
        if (c.signal == 0) {
            EXPECT_TRUE(s.exited);
            EXPECT_EQ(s.exitStatus, 0);
        } else {
            EXPECT_FALSE(s.exited);
            EXPECT_EQ(s.exitSignal, c.signal);
        }
        VtModel vt(80, 24);
        vt.feed(s.output);
        EXPECT_GT(vt.synchronizedFrames(), 10);
        expectTerminalGivenBack(vt);
    }
}

TEST(Program, MissingImageSaysSoAndEndsWithStatusZero) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("emberflow-term-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    PtySession s = runInPty({PROGRAM}, 80, 24, empty.string(), {"COLORTERM=truecolor"}, {}, 10);
    std::filesystem::remove_all(empty);
    ASSERT_TRUE(s.exited);
    EXPECT_EQ(s.exitStatus, 0);
    VtModel vt(80, 24);
    vt.feed(s.output);
    expectTerminalGivenBack(vt);
    EXPECT_EQ(vt.rowText(0).substr(0, 19), U"fire.dat not found ");
    EXPECT_EQ(vt.cursorRow(), 1);
}

TEST(Program, OutputThatIsNotATerminalGetsOneLineAndStatusOne) {
    Outcome run = runProgram({PROGRAM}, RUN_DIRECTORY);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "emberflow-term: standard output is not a terminal; run it in one\n");
}

}  // namespace
