// Text mode in the terminal: the exit screen's text as a model terminal shows it, and its fade.
#include "platform/terminal/text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/demo.h"
#include "vga/vga.h"
#include "vt_model.h"

namespace {

// The emulated console and a terminal, fed the same text: what the exit screen does.
struct TextScreen {
    TextScreen(int columns, int rows, ColourMode mode) : vt(columns, rows) {
        out.reserve(4096);
        setVideoMode(3);
        writer.reset(columns, rows, mode);
    }
    void write(const char* text) {
        consoleWrite(text);
        writer.write(text, std::char_traits<char>::length(text), vgaDac, out);
        take();
    }
    void setEntry7(int v) {
        setPaletteEntry(7, v, v, v);
        writer.recolour(textPage, cursorRow, vgaDac, out);
        take();
    }
    void exitScreenText() {
        setEntry7(0);
        for (int i = 0; i < 12; ++i) write("\n");
        write(CREDIT_LINE);
        for (int i = 0; i < 11; ++i) write("\n");
    }
    std::string take() {
        std::string sent(out.data(), out.size());
        out.clear();
        vt.feed(sent);
        return sent;
    }
    VtModel vt;
    TextWriter writer;
    OutputBuffer out;
};

std::u32string credit(int columns) {
    std::u32string text;
    for (const char* c = CREDIT_LINE; *c && static_cast<int>(text.size()) < columns; ++c) text += static_cast<char32_t>(*c);
    return text;
}

TEST(TextWriter, ExitScreenTextLandsWhereThePageHasIt) {
    struct Case {
        int columns, rows, creditRow, cursorRow;
    };
    const Case cases[] = {
        {80, 25, 12, 23},   // the text page's own size
        {120, 40, 12, 23},  // a larger terminal: the same rows
        {80, 20, 8, 19},    // fewer rows: the terminal scrolls as the text goes on
        {50, 25, 12, 23},   // fewer columns: the end of the line is left out, not wrapped
    };
    for (const Case& c : cases) {
        TextScreen s(c.columns, c.rows, ColourMode::TrueColour);
        s.exitScreenText();
        EXPECT_TRUE(s.vt.errors().empty()) << s.vt.errors().front();
        std::u32string row = s.vt.rowText(c.creditRow);
        EXPECT_EQ(row.substr(0, std::min(c.columns, 64)), credit(c.columns)) << c.columns << "x" << c.rows;
        for (int r = 0; r < c.rows; ++r) {
            if (r == c.creditRow) continue;
            EXPECT_EQ(s.vt.rowText(r), std::u32string(c.columns, U' ')) << "row " << r;
        }
        EXPECT_EQ(s.vt.cursorRow(), c.cursorRow) << c.columns << "x" << c.rows;
        EXPECT_EQ(s.vt.cursorColumn(), 0);
    }
}

TEST(TextWriter, EntrySevenRecoloursTheCreditLine) {
    struct Case {
        ColourMode mode;
        int rows;
        VtColour start, end;
    };
    const Case cases[] = {
        {ColourMode::TrueColour, 25, {VtColour::Rgb, 0}, {VtColour::Rgb, 0x9A9A9A}},  // 38 of 63 is 154 of 255
        {ColourMode::Palette256, 25, {VtColour::Index, 16}, {VtColour::Index, 247}},  // black; the grey 158
        {ColourMode::TrueColour, 20, {VtColour::Rgb, 0}, {VtColour::Rgb, 0x9A9A9A}},  // after scrolling
    };
    for (const Case& c : cases) {
        TextScreen s(80, c.rows, c.mode);
        s.exitScreenText();
        const int creditRow = c.rows == 25 ? 12 : 8;
        EXPECT_EQ(s.vt.cell(14, creditRow).foreground, c.start);
        s.setEntry7(0);
        EXPECT_EQ(s.vt.cell(14, creditRow).foreground, c.start);
        s.setEntry7(2);
        EXPECT_NE(s.vt.cell(14, creditRow).foreground, c.start);
        for (int v = 4; v < 40; v += 2) s.setEntry7(v);
        EXPECT_TRUE(s.vt.errors().empty()) << s.vt.errors().front();
        for (int column = 14; column < 64; ++column)
            ASSERT_EQ(s.vt.cell(column, creditRow).foreground, c.end) << "column " << column;
        EXPECT_EQ(s.vt.rowText(creditRow).substr(0, 64), credit(64));
        // The cursor is back below the text, where the shell will go on.
        EXPECT_EQ(s.vt.cursorRow(), c.rows == 25 ? 23 : 19);
        EXPECT_EQ(s.vt.cursorColumn(), 0);
    }
}

TEST(TextWriter, UnchangedColoursWriteNothing) {
    TextScreen s(80, 25, ColourMode::TrueColour);
    s.exitScreenText();
    s.setEntry7(20);
    s.writer.recolour(textPage, cursorRow, vgaDac, s.out);
    EXPECT_EQ(s.take(), "");
    setPaletteEntry(3, 10, 10, 10);  // a colour no text uses
    s.writer.recolour(textPage, cursorRow, vgaDac, s.out);
    EXPECT_EQ(s.take(), "");
}

TEST(TextWriter, ShowsCodePage437AndWrapsAtEightyColumns) {
    TextScreen s(100, 25, ColourMode::TrueColour);
    std::string line(85, 'x');
    line[0] = static_cast<char>(0xB0);  // light shade
    line[1] = static_cast<char>(0x01);  // smiling face
    s.write(line.c_str());
    EXPECT_EQ(s.vt.cell(0, 0).character, U'\u2591');
    EXPECT_EQ(s.vt.cell(1, 0).character, U'\u263A');
    EXPECT_EQ(s.vt.cell(79, 0).character, U'x');
    EXPECT_EQ(s.vt.cell(80, 0).character, U' ');  // the page is 80 wide, whatever the terminal is
    EXPECT_EQ(s.vt.rowText(1).substr(0, 6), U"xxxxx ");
    EXPECT_EQ(s.vt.cursorRow(), 1);
    EXPECT_EQ(s.vt.cursorColumn(), 5);
}

}  // namespace
