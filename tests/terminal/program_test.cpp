// emberflow-term itself in a pseudo-terminal: all it writes, replayed through the model terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/demo.h"
#include "platform/terminal/frame_encoder.h"
#include "platform/common/sharp_scale.h"
#include "platform/terminal/image_encoder.h"
#include "platform/terminal/screen_escapes.h"
#include "platform/terminal/terminal_probe.h"
#include "pty_session.h"
#include "vga/host.h"
#include "vt_model.h"

namespace {

const std::string PROGRAM = EMBERFLOW_TERM_PROGRAM;
const std::string RUN_DIRECTORY = EMBERFLOW_RUN_DIRECTORY;  // holds fire.dat
const char* const RESIZE_SHIM = EMBERFLOW_RESIZE_SHIM;
const std::u32string CREDIT = [] {
    std::u32string text;
    for (const char* c = CREDIT_LINE; *c; ++c) text += static_cast<char32_t>(*c);
    return text;
}();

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

// A terminal without images whose cells are 12 x 12 pixels, as its window size says.
const PtyTerminal SQUARE_CELLS{"\x1b[?62;22c", false, 12, 12, false};
// Kitty's answers with sixels too, and without the size of a cell.
const PtyTerminal KITTY_AND_SIXEL{"\x1b[?62;4c", true, 9, 21, false};
const PtyTerminal KITTY_WITHOUT_CELL_SIZE{"\x1b[?62;c", true, 0, 0, false};

// The 4:3 picture's half cells inside the terminal, for a kind of terminal's cells.
PictureLayout layoutFor(int columns, int rows, const PtyTerminal& terminal) {
    return terminal.cellWidth > 0 ? pictureLayout(columns, rows, terminal.cellWidth, terminal.cellHeight)
                                  : pictureLayout(columns, rows);
}

TEST(Program, RunShowsThePictureThenTheCreditLine) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        const PtyTerminal& terminal;
        bool blocks;  // half blocks, or blanks in one colour a cell (not UTF-8)
        VtColour::Kind kind;
        VtColour black, finalGrey;
    };
    const VtColour rgbBlack{VtColour::Rgb, 0}, rgbGrey{VtColour::Rgb, 0x9A9A9A};
    const Case cases[] = {
        {"24-bit", {"COLORTERM=truecolor"}, {}, PLAIN_TERMINAL, true, VtColour::Rgb, rgbBlack, rgbGrey},
        {"256 colours",
         {"COLORTERM"},
         {},
         PLAIN_TERMINAL,
         true,
         VtColour::Index,
         {VtColour::Index, 16},
         {VtColour::Index, 247}},
        {"not UTF-8", {"COLORTERM=truecolor", "LC_ALL=C"}, {}, PLAIN_TERMINAL, false, VtColour::Rgb, rgbBlack, rgbGrey},
        // Cells of 6 x 13 pixels, told in answer to CSI 16 t, and square cells told in the window
        // size: the picture keeps 4:3 on them (on square cells half as wide as on 1 x 2 cells).
        {"blocks on 6x13 cells",
         {"COLORTERM=truecolor"},
         {"--blocks"},
         SIXEL_TERMINAL,
         true,
         VtColour::Rgb,
         rgbBlack,
         rgbGrey},
        {"square cells", {"COLORTERM=truecolor"}, {}, SQUARE_CELLS, true, VtColour::Rgb, rgbBlack, rgbGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        PtySession s = runInPty(argv, 100, 30, RUN_DIRECTORY, c.environment, {{3.0, "x"}}, 20, 0, c.terminal);
        ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
        EXPECT_EQ(s.exitStatus, 0);
        if (!c.blocks) {
            EXPECT_EQ(std::count_if(s.output.begin(), s.output.end(), [](char b) { return (b & 0x80) != 0; }), 0)
                << "bytes beyond ASCII for a terminal that is not UTF-8";
        }

        // The picture as it stood after 150 frames, before the key.
        size_t cut = 0;
        for (int frame = 0; frame < 150 && cut != std::string::npos; ++frame)
            cut = s.output.find("\x1b[?2026l", cut + 1);
        ASSERT_NE(cut, std::string::npos);
        VtModel picture(100, 30);
        picture.feed(std::string_view(s.output).substr(0, cut + 8));
        ASSERT_TRUE(picture.errors().empty()) << picture.errors().front();
        EXPECT_TRUE(picture.alternateScreen());
        EXPECT_FALSE(picture.cursorVisible());
        EXPECT_EQ(picture.synchronizedFrames(), 150);
        if (c.blocks) {
            EXPECT_GT(halfBlocks(picture), 150);
        } else {
            EXPECT_EQ(halfBlocks(picture), 0);
        }
        const PictureLayout l = layoutFor(100, 30, c.terminal);
        int bright = 0, lastLit = -1;
        for (int row = 0; row < 30; ++row) {
            for (int column = 0; column < 100; ++column) {
                const VtCell& cell = picture.cell(column, row);
                if (cell.character == U'\u2580' || cell.character == U'\u2584') {
                    EXPECT_EQ(cell.foreground.kind, c.kind);
                }
                if (!c.blocks) {
                    ASSERT_EQ(cell.character, U' ');
                }
                const bool lit = picture.topColour(column, row) >> 16 > 200;
                bright += lit;
                if (lit) lastLit = std::max(lastLit, column);
                if (column >= l.left && column < l.left + l.width) continue;
                ASSERT_EQ(picture.topColour(column, row) | picture.bottomColour(column, row), 0u)
                    << column << "," << row;
            }
        }
        EXPECT_GT(bright, l.width * l.height / 2 / 25) << "no flames";
        // The fire fills the middle half of the screen's width.
        EXPECT_GT(lastLit, l.left + l.width * 5 / 8);
        EXPECT_LT(lastLit, l.left + l.width * 7 / 8);

        // The page centred: columns 10 to 89, rows 2 to 26, grey on black; the cursor below it.
        VtModel end(100, 30);
        end.feed(s.output);
        expectTerminalGivenBack(end);
        EXPECT_EQ(end.rowText(14).substr(10, CREDIT.size()), CREDIT);
        EXPECT_EQ(end.cell(24, 14).foreground, c.finalGrey);
        EXPECT_EQ(end.cell(24, 14).background, c.black);
        EXPECT_EQ(end.cell(10, 2).background, c.black);
        EXPECT_EQ(end.cell(89, 26).background, c.black);
        EXPECT_EQ(end.cell(9, 2).background, VtColour{});
        EXPECT_EQ(end.cursorRow(), 27);
        EXPECT_EQ(end.cursorColumn(), 0);
    }
}

TEST(Program, EndedEarlyGivesTheTerminalBack) {
    struct Case {
        const char* what;
        std::vector<PtyKey> keys;
        double maxSeconds;  // when SIGTERM is sent
        int signal;         // that ends it: status 128 + signal in a shell
    };
    const Case cases[] = {
        {"Ctrl+C, read as a key", {{1.0, "\x03"}}, 60, SIGINT},
        {"SIGTERM", {}, 2.0, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s = runInPty({PROGRAM}, 80, 24, RUN_DIRECTORY, {"COLORTERM=truecolor"}, c.keys, c.maxSeconds);
        EXPECT_FALSE(s.exited);
        EXPECT_EQ(s.exitSignal, c.signal);
        VtModel vt(80, 24);
        vt.feed(s.output);
        EXPECT_GT(vt.synchronizedFrames(), 10);
        expectTerminalGivenBack(vt);
    }
}

TEST(Program, OutputThatIsNotATerminalGetsOneLineAndStatusOne) {
    Outcome run = runProgram({PROGRAM}, RUN_DIRECTORY);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "emberflow-term: standard output is not a terminal; run it in one\n");
}

}  // namespace

namespace {

// Whether a picture is the sharp enlargement of some screen: the pixels that show one screen
// pixel alone give the screen's colours, and each pixel is what the enlargement makes of them
// (the window's blend for kitty, the nearest screen pixel for sixels). Returns the share of the
// picture's pixels that could be checked, or -1 at the first that is wrong.
double sharpShare(const std::vector<uint32_t>& picture, int width, int height, bool nearest) {
    std::vector<int64_t> screen(SCREEN_SIZE, -1);
    auto at = [&](int x, int y) { return picture[static_cast<size_t>(y) * width + x]; };
    if (nearest) {
        const SixelMap map = sharpSixelMap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int64_t& s = screen[static_cast<size_t>(map.sourceRow[y] * SCREEN_WIDTH + map.sourceColumn[x])];
                if (s < 0) s = at(x, y);
                if (s != at(x, y)) return -1;
            }
        return 1;
    }
    const auto columns = sharpTaps(SCREEN_WIDTH, width), rows = sharpTaps(SCREEN_HEIGHT, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!columns[x].weight && !rows[y].weight)
                screen[static_cast<size_t>(rows[y].first * SCREEN_WIDTH + columns[x].first)] = at(x, y);
    auto mix = [](int64_t a, int64_t b, uint32_t w) {
        uint32_t out = 0;
        for (int shift = 16; shift >= 0; shift -= 8)
            out = out << 8 | (((a >> shift & 0xFF) * (256 - w) + (b >> shift & 0xFF) * w) >> 8);
        return int64_t{out};
    };
    size_t checked = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto &cx = columns[x], &ry = rows[y];
            auto pixel = [&](int sy, int sx) { return screen[static_cast<size_t>(sy * SCREEN_WIDTH + sx)]; };
            const int64_t a = pixel(ry.first, cx.first), b = pixel(ry.first, cx.second);
            const int64_t c = pixel(ry.second, cx.first), d = pixel(ry.second, cx.second);
            if (a < 0 || b < 0 || c < 0 || d < 0) continue;
            ++checked;
            if (mix(mix(a, b, cx.weight), mix(c, d, cx.weight), ry.weight) != at(x, y)) return -1;
        }
    return static_cast<double>(checked) / (static_cast<double>(width) * height);
}

TEST(Program, ImagesWhereTheTerminalShowsThem) {
    struct Case {
        const char* what;
        const PtyTerminal& terminal;
        std::vector<std::string> arguments;
        PictureProtocol protocol;
        bool shared;  // kitty images through shared memory
    };
    const Case cases[] = {
        {"kitty", KITTY_TERMINAL, {}, PictureProtocol::Kitty, true},  // 9 x 21 cells: 840 x 630 of 900 x 630
        {"kitty across a network", REMOTE_KITTY_TERMINAL, {}, PictureProtocol::Kitty, false},
        {"xterm -ti vt340", SIXEL_TERMINAL, {}, PictureProtocol::Sixel, false},  // 6 x 13: 503 x 377 of 600 x 377
        {"--sixel where kitty graphics are shown too", KITTY_AND_SIXEL, {"--sixel"}, PictureProtocol::Sixel, false},
        {"--blocks on kitty", KITTY_TERMINAL, {"--blocks"}, PictureProtocol::Blocks, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        VtModel vt(100, 30);
        ImageEncoder expected;
        const bool sixel = c.protocol == PictureProtocol::Sixel;
        expected.resize(c.protocol, 100, 30, c.terminal.cellWidth, c.terminal.cellHeight);
        const ImageLayout& l = expected.layout();
        // The terminal's pixels, as the images leave them.
        const int areaWidth = 100 * c.terminal.cellWidth, areaHeight = 30 * c.terminal.cellHeight;
        std::vector<uint32_t> area(static_cast<size_t>(std::max(areaWidth * areaHeight, 0)), VtImage::NOT_SET);
        int images = 0, bright = 0, checkedPictures = 0;
        double share = 1;
        vt.onImage = [&](const VtImage& image) {
            ++images;
            const int left = image.column * c.terminal.cellWidth + image.offsetX;
            const int top = image.row * c.terminal.cellHeight + image.offsetY;
            if (!sixel && image.width == l.width && image.height == l.height) {
                // A whole kitty picture is where the layout puts it; a part (in the escape
                // sequences, without shared memory) goes over it, inside it as checked below.
                ASSERT_EQ(left, l.left);
                ASSERT_EQ(top, l.top);
            }
            ASSERT_LE(left + image.width, areaWidth);
            ASSERT_LE(top + image.height, areaHeight);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    if (image.at(x, y) == VtImage::NOT_SET) continue;
                    // Nothing outside the 4:3 picture.
                    ASSERT_TRUE(left + x >= l.left && left + x < l.left + l.width && top + y >= l.top &&
                                top + y < l.top + l.height)
                        << left + x << "," << top + y;
                    area[static_cast<size_t>(top + y) * areaWidth + left + x] = image.at(x, y);
                }
            // Every tenth picture as the terminal shows it then: the sharp enlargement of a screen.
            if (images % 10 != 1) return;
            std::vector<uint32_t> picture(static_cast<size_t>(l.width) * l.height);
            for (int y = 0; y < l.height; ++y)
                for (int x = 0; x < l.width; ++x)
                    picture[static_cast<size_t>(y) * l.width + x] =
                        area[static_cast<size_t>(l.top + y) * areaWidth + l.left + x];
            const double s = sharpShare(picture, l.width, l.height, sixel);
            ASSERT_GE(s, 0) << "picture " << images << " is not a sharp enlargement";
            share = std::min(share, s);
            ++checkedPictures;
            for (int x = 0; x < l.width; ++x) bright += (picture[static_cast<size_t>(l.height / 2) * l.width + x] >> 16) > 200;
        };
        PtySession s = runInPty(argv, 100, 30, RUN_DIRECTORY, {"COLORTERM=truecolor"}, {{3.0, "x"}}, 20, 0, c.terminal,
                                [&](std::string_view bytes) { vt.feed(bytes); });
        ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
        EXPECT_EQ(s.exitStatus, 0);
        expectTerminalGivenBack(vt);
        if (c.protocol != PictureProtocol::Blocks) {
            EXPECT_GT(images, 10);
            EXPECT_GT(checkedPictures, 1);
            EXPECT_GT(share, 0.8);
            EXPECT_GT(bright, 0) << "no flames";
            EXPECT_EQ(vt.synchronizedFrames(), images);
            EXPECT_EQ(vt.sharedImages(), c.shared ? images : 0);
        } else {
            EXPECT_EQ(images, 0);
            EXPECT_GT(vt.synchronizedFrames(), 10);
        }
        EXPECT_EQ(vt.rowText(14).substr(10, CREDIT.size()), CREDIT);
    }
}

TEST(Program, TerminalsItCannotUseGetOneLine) {
    struct Case {
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        const PtyTerminal& terminal;
        int status;
        std::string lastLine;
    };
    const Case cases[] = {
        {{"TERM=dumb"},
         {},
         PLAIN_TERMINAL,
         1,
         "emberflow-term: the terminal (TERM=dumb) cannot place the cursor; run it in one that can"},
        {{"TERM"}, {}, PLAIN_TERMINAL, 1, "emberflow-term: TERM is unset; run it in a terminal, which sets it"},
        {{"TERM=nosuch"},
         {},
         PLAIN_TERMINAL,
         1,
         "emberflow-term: the terminal (TERM=nosuch) has no terminfo entry; set TERM to one that has"},
        // Forced protocols that cannot work: the line after the queries, before anything is drawn.
        {{},
         {"--kitty"},
         SIXEL_TERMINAL,
         1,
         "emberflow-term: the terminal did not answer that it shows kitty graphics; try --blocks"},
        {{},
         {"--sixel"},
         KITTY_TERMINAL,
         1,
         "emberflow-term: the terminal did not answer that it shows sixel images; try --blocks"},
        {{"TMUX=/tmp/tmux-1000/default,4242,0"},
         {"--kitty"},
         KITTY_TERMINAL,
         1,
         "emberflow-term: kitty graphics are not used inside tmux or screen; try --blocks"},
        {{},
         {"--kitty"},
         KITTY_WITHOUT_CELL_SIZE,
         1,
         "emberflow-term: the terminal does not say the size of its cells in pixels; try --blocks"},
        {{},
         {"--fast"},
         PLAIN_TERMINAL,
         2,
         "try 'emberflow-term --help'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.lastLine);
        PtySession s = runInPty(argv, 80, 24, RUN_DIRECTORY, c.environment, {}, 10, 0, c.terminal);
        ASSERT_TRUE(s.exited);
        EXPECT_EQ(s.exitStatus, c.status);
        // The pseudo-terminal's own line ends: the program left its settings alone.
        const std::string line = c.lastLine + "\r\n";
        ASSERT_GE(s.output.size(), line.size());
        EXPECT_EQ(s.output.substr(s.output.size() - line.size()), line);
        if (c.arguments.empty()) {
            EXPECT_EQ(s.output, line) << "more than the one line";
        } else if (c.status == 1) {
            // The queries on the alternate screen and back, the cursor shown, the line: nothing drawn.
            const bool kitty = c.arguments[0] == "--kitty" && c.environment.empty();
            const std::string queries =
                std::string(QUERY_SCREEN) + terminalQuery(kitty) + std::string(QUERY_SCREEN_END);
            // The shared-memory query names an object after the process: it is left out here.
            std::string output = s.output;
            if (const size_t at = output.find("\x1b_Gi=32,"); at != std::string::npos)
                output.erase(at, output.find("\x1b\\", at) + 2 - at);
            EXPECT_EQ(output, queries + std::string(RESTORE_FROM_MAIN) + line);
        }
        if (c.status == 2) {
            EXPECT_EQ(s.output, "emberflow-term: unknown option '--fast'\r\n" + line) << "more than the one mistake";
        }
        VtModel vt(80, 24);
        vt.feed(s.output);
        expectTerminalGivenBack(vt);
    }
}

TEST(Program, AnswersTooLateAreNeitherUsedNorTakenForKeys) {
    // Past the half second the program waits, it draws half blocks; answers that come later still
    // are read as input, where they must not count as the key that starts the run-out.
    struct Case {
        const char* what;
        PtyTerminal terminal;
    };
    const Case cases[] = {
        {"kitty graphics, cell size and attributes a second late", {"\x1b[?62;4c", true, 6, 13, true, 1.0}},
        {"no answer at all", {"", false, 0, 0, true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s =
            runInPty({PROGRAM}, 100, 30, RUN_DIRECTORY, {"COLORTERM=truecolor"}, {{4.0, "x"}}, 20, 0, c.terminal);
        ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
        EXPECT_EQ(s.exitStatus, 0);
        // Only the key at 4 seconds ends the demo; an answer taken for a key ends it at about 2.7.
        EXPECT_GE(s.seconds, 4.0);
        VtModel vt(100, 30);
        vt.feed(s.output);
        expectTerminalGivenBack(vt);
        EXPECT_EQ(vt.images(), 0);
        EXPECT_GT(vt.synchronizedFrames(), 10);
        EXPECT_EQ(vt.rowText(14).substr(10, CREDIT.size()), CREDIT);
    }
}

TEST(Program, TinyTerminalShowsTheNoteInWholeWords) {
    struct Case {
        const char* what;
        int columns, rows;
        const PtyTerminal& terminal;
        std::u32string line0, line1;
    };
    const Case cases[] = {
        {"blocks in 20 x 6 cells", 20, 6, PLAIN_TERMINAL, U"emberflow needs a", U"terminal of 40x12"},
        {"kitty in 270 x 168 pixels", 30, 8, KITTY_TERMINAL, U"emberflow needs a terminal of", U"40x12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession s = runInPty({PROGRAM}, c.columns, c.rows, RUN_DIRECTORY, {"COLORTERM=truecolor"}, {{1.5, "\x03"}},
                                30, 0, c.terminal);
        EXPECT_EQ(s.exitSignal, SIGINT);
        const size_t end = s.output.rfind("\x1b[?1049l");
        ASSERT_NE(end, std::string::npos);
        VtModel vt(c.columns, c.rows);
        vt.feed(std::string_view(s.output).substr(0, end));
        ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
        EXPECT_EQ(vt.images(), 0);
        EXPECT_EQ(vt.rowText(0), c.line0 + std::u32string(c.columns - c.line0.size(), U' '));
        EXPECT_EQ(vt.rowText(1), c.line1 + std::u32string(c.columns - c.line1.size(), U' '));
        EXPECT_EQ(vt.rowText(2), std::u32string(c.columns, U' '));
    }
}

// The rectangle of the cells that show anything but black.
PictureLayout shownCells(const VtModel& vt) {
    int left = vt.columns(), top = vt.rows(), right = -1, bottom = -1;
    for (int row = 0; row < vt.rows(); ++row)
        for (int column = 0; column < vt.columns(); ++column) {
            if ((vt.topColour(column, row) | vt.bottomColour(column, row)) == 0) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    return right < 0 ? PictureLayout{} : PictureLayout{left, top, right - left + 1, bottom - top + 1};
}

TEST(Program, ResizedBeforeTheFirstPictureItDrawsForTheNewSize) {
    // Started in 80 x 24 cells, then tiled to 120 x 40 before the first picture: at the start-up
    // queries, just after their answers, or right after any of the program's first readings of
    // its size (a library preloaded into it resizes the terminal then). The picture is for
    // 120 x 40 from the first one on, in half blocks and in images.
    struct Case {
        const char* what;
        PtyTerminal terminal;
        int resizeAfterRead;  // > 0: right after this reading of the size
    };
    // Kitty across a network: its images stay in the output, where the model reads them afterwards.
    PtyTerminal before = PLAIN_TERMINAL, after = REMOTE_KITTY_TERMINAL;
    before.resizeColumns = after.resizeColumns = 120;
    before.resizeRows = after.resizeRows = 40;
    after.resizeAfterAnswers = true;
    const Case cases[] = {
        {"blocks, resized before the answers", before, 0},
        {"kitty, resized just after the answers", after, 0},
        {"blocks, resized after the first reading of the size", PLAIN_TERMINAL, 1},
        {"blocks, resized after the second reading", PLAIN_TERMINAL, 2},
        {"blocks, resized after the third reading", PLAIN_TERMINAL, 3},
        {"kitty, resized after the second reading", REMOTE_KITTY_TERMINAL, 2},
    };
    // The sanitizers' runtime would refuse a library preloaded before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> environment = {"COLORTERM=truecolor"};
        if (c.resizeAfterRead > 0)
            environment.insert(environment.end(), {std::string("LD_PRELOAD=") + RESIZE_SHIM, asanOptions,
                                                   "EMBERFLOW_TEST_RESIZE_AFTER=" + std::to_string(c.resizeAfterRead),
                                                   "EMBERFLOW_TEST_RESIZE_TO=120x40"});
        PtySession s = runInPty({PROGRAM}, 80, 24, RUN_DIRECTORY, environment, {{3.0, "x"}}, 30, 0, c.terminal);
        ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
        ASSERT_EQ(s.columns * 1000 + s.rows, 120040) << "not resized: fewer readings of the size than the case's";
        // The pictures up to the end of the 150th.
        size_t cut = 0;
        for (int frame = 0; frame < 150 && cut != std::string::npos; ++frame)
            cut = s.output.find("\x1b[?2026l", cut + 1);
        ASSERT_NE(cut, std::string::npos);
        VtModel vt(120, 40);
        ImageEncoder expected;
        expected.resize(PictureProtocol::Kitty, 120, 40, c.terminal.cellWidth, c.terminal.cellHeight);
        int images = 0;
        int misplaced = 0;
        vt.onImage = [&](const VtImage& image) {
            ++images;
            const ImageLayout& l = expected.layout();
            // The whole picture where the layout puts it, or after it a part of it over it.
            const int left = image.column * c.terminal.cellWidth + image.offsetX;
            const int top = image.row * c.terminal.cellHeight + image.offsetY;
            if (left == l.left && top == l.top && image.width == l.width && image.height == l.height) return;
            if (images > 1 && left >= l.left && top >= l.top && left + image.width <= l.left + l.width &&
                top + image.height <= l.top + l.height)
                return;
            if (misplaced++ == 0)
                ADD_FAILURE() << "image " << images << " at " << image.column << "," << image.row << ", " << image.width
                              << " x " << image.height << " pixels; for 120 x 40: " << l.column << "," << l.row << ", "
                              << l.width << " x " << l.height;
        };
        vt.feed(std::string_view(s.output).substr(0, cut + 8));
        ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
        if (c.terminal.kitty) {
            EXPECT_EQ(images, 150);
            EXPECT_EQ(misplaced, 0);
        } else {
            // The fire fills the middle half of the new picture's width, which lies in the middle.
            const PictureLayout want = pictureLayout(120, 40), got = shownCells(vt);
            EXPECT_EQ(images, 0);
            EXPECT_GE(got.left, want.left);
            EXPECT_LE(got.left + got.width, want.left + want.width);
            EXPECT_NEAR(2 * got.left + got.width, 2 * want.left + want.width, 4);
            EXPECT_GT(got.width, want.width * 3 / 8);
            EXPECT_LT(got.width, want.width * 5 / 8);
        }
    }
}

TEST(Program, EndsWhenTerminatedInABackgroundProcessGroup) {
    // Under timeout, which puts it in a process group of its own, the program is in the background:
    // it stops when it takes the terminal over (SIGTTOU), as programs do. timeout, sent SIGTERM,
    // sends it SIGTERM and SIGCONT: it must end, giving the terminal back without being stopped again.
    const std::string script =
        "timeout 600 \"$0\" & waiter=$!\n"
        "stopped() {\n"  // whether timeout's child, the program, is stopped
        "  for stat in /proc/[0-9]*/stat; do\n"
        "    read -r _ _ state parent _ <\"$stat\" 2>/dev/null && [ \"$parent\" = $waiter ] && [ \"$state\" = T ] && "
        "return\n"
        "  done\n"
        "  return 1\n"
        "}\n"
        "until stopped; do sleep 0.01; done\n"
        "echo stopped\n"
        "kill -TERM $waiter\n"
        "wait $waiter\n"
        "echo status=$?\n";
    PtySession s = runInPty({"bash", "-c", script, PROGRAM}, 80, 24, RUN_DIRECTORY, {}, {}, 60);
    ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
    EXPECT_NE(s.output.find("stopped\r\n"), std::string::npos) << s.output;
    EXPECT_NE(s.output.find("status=143\r\n"), std::string::npos) << s.output;
    // Asked to end before it asked the terminal anything: no query whose answer the shell would read.
    EXPECT_EQ(s.output.find("\x1b[c"), std::string::npos) << s.output;
}

TEST(Program, InsideAMultiplexerNoKittyQueryNorImages) {
    // tmux takes the kitty graphics query, and kitty images, for the pane's title: inside tmux or
    // screen neither is sent, even where the terminal would answer the query (as through a passthrough).
    const std::vector<std::vector<std::string>> environments = {
        {"TMUX=/tmp/tmux-1000/default,4242,0"},
        {"STY=4242.pts-0.host"},
        {"TERM=screen-256color"},
        {"TERM=tmux-256color"},
    };
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment[0]);
        std::vector<std::string> env = environment;
        env.push_back("COLORTERM=truecolor");
        PtySession s = runInPty({PROGRAM}, 100, 30, RUN_DIRECTORY, env, {{2.0, "x"}}, 30, 0, KITTY_TERMINAL);
        ASSERT_TRUE(s.exited) << "ended by signal " << s.exitSignal;
        EXPECT_EQ(s.exitStatus, 0);
        EXPECT_EQ(s.output.find("\x1b_"), std::string::npos) << "an APC sequence sent";
        VtModel vt(100, 30);
        vt.feed(s.output);
        expectTerminalGivenBack(vt);
        EXPECT_EQ(vt.images(), 0);
        EXPECT_GT(vt.synchronizedFrames(), 10);
    }
}

}  // namespace
