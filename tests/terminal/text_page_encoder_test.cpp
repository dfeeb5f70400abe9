// The text page in the terminal: the exit screen's page in its own colours, centred, and its fade.
#include "platform/terminal/text_page_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/demo.h"
#include "vga/vga.h"
#include "vt_model.h"

namespace {

// The emulated console and a model terminal, drawn after each change as emberflow-term does.
struct TextScreen {
    TextScreen(int columns, int rows, ColourMode mode, bool unicode = true) : vt(columns, rows) {
        out.reserve(65536);
        setVideoMode(3);
        encoder.resize(columns, rows, mode, unicode);
        draw();
    }
    void write(const char* text) {
        consoleWrite(text);
        draw();
    }
    void setEntry7(int v) {
        setPaletteEntry(7, v, v, v);
        draw();
    }
    void exitScreenText() {
        setEntry7(0);
        for (int i = 0; i < 12; ++i) write("\n");
        write(CREDIT_LINE);
        for (int i = 0; i < 11; ++i) write("\n");
    }
    void fade() {
        for (int v = 0; v < 40; v += 2) setEntry7(v);
    }
    std::string draw() {
        encoder.encode(textPage, cursorRow, cursorColumn, vgaDac, out);
        return take();
    }
    std::string take() {
        std::string sent(out.data(), out.size());
        out.clear();
        vt.feed(sent);
        return sent;
    }
    VtModel vt;
    TextPageEncoder encoder;
    OutputBuffer out;
};

std::u32string text(const char* s, size_t count) {
    std::u32string t;
    for (size_t i = 0; i < count && s[i]; ++i) t += static_cast<char32_t>(s[i]);
    return t;
}

TEST(TextPageEncoder, ExitScreenIsThePageCentredGreyOnBlack) {
    struct Case {
        int columns, rows;
        ColourMode mode;
        bool unicode;
        int left, top;  // where the page's first cell lands; a negative top cuts rows off
        int finalRow;   // where the cursor is left for the shell
        VtColour black, grey;
    };
    const VtColour rgbBlack{VtColour::Rgb, 0}, rgbGrey{VtColour::Rgb, 0x9A9A9A};  // 38 of 63 is 154 of 255
    const VtColour indexBlack{VtColour::Index, 16}, indexGrey{VtColour::Index, 247};
    const Case cases[] = {
        {80, 25, ColourMode::TrueColour, true, 0, 0, 23, rgbBlack, rgbGrey},    // the page's own size
        {120, 40, ColourMode::TrueColour, true, 20, 7, 32, rgbBlack, rgbGrey},  // centred, the shell below
        {100, 30, ColourMode::Palette256, true, 10, 2, 27, indexBlack, indexGrey},
        {80, 20, ColourMode::TrueColour, true, 0, -4, 19, rgbBlack, rgbGrey},    // the rows that keep the cursor
        {50, 25, ColourMode::TrueColour, true, 0, 0, 23, rgbBlack, rgbGrey},     // columns past 50 left out
        {100, 30, ColourMode::TrueColour, false, 10, 2, 27, rgbBlack, rgbGrey},  // a character set that is not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + (c.unicode ? "" : " ascii"));
        TextScreen s(c.columns, c.rows, c.mode, c.unicode);
        s.exitScreenText();
        const int creditRow = c.top + 12;
        // Written in black on black: the line is there but not seen until the fade.
        EXPECT_EQ(s.vt.cell(c.left + 14, creditRow).foreground, c.black);
        s.fade();
        ASSERT_TRUE(s.vt.errors().empty()) << s.vt.errors().front();
        const int shown = std::min(64, c.columns - c.left);
        EXPECT_EQ(s.vt.rowText(creditRow).substr(c.left, shown), text(CREDIT_LINE, shown));
        for (int column = c.left + 14; column < c.left + shown; ++column) {
            if (s.vt.cell(column, creditRow).character == U' ') continue;  // a blank shows no foreground
            ASSERT_EQ(s.vt.cell(column, creditRow).foreground, c.grey) << "column " << column;
        }
        // Every cell of the page has its own black, whatever the terminal's background; the rest
        // of the terminal keeps the terminal's own.
        for (int row = 0; row < c.rows; ++row)
            for (int column = 0; column < c.columns; ++column) {
                const bool onPage =
                    row >= c.top && row < c.top + TEXT_ROWS && column >= c.left && column < c.left + TEXT_COLUMNS;
                ASSERT_EQ(s.vt.cell(column, row).background, onPage ? c.black : VtColour{}) << column << "," << row;
            }
        EXPECT_EQ(s.vt.cursorRow(), c.top + 23);
        EXPECT_EQ(s.vt.cursorColumn(), c.left);
        s.encoder.finish(textPage, cursorRow, s.out);
        s.take();
        EXPECT_EQ(s.vt.cursorRow(), c.finalRow);
        EXPECT_EQ(s.vt.cursorColumn(), 0);
        EXPECT_EQ(s.vt.penForeground(), VtColour{});
        EXPECT_EQ(s.vt.rowText(creditRow).substr(c.left, shown), text(CREDIT_LINE, shown));
    }
}

TEST(TextPageEncoder, CreditLineFadesInOnLightAndDarkThemes) {
    struct Case {
        const char* theme;
        uint32_t foreground, background;
    };
    auto grey = [](uint32_t rgb) { return static_cast<int>((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)); };
    for (const Case& c : {Case{"dark", 0xC0C0C0, 0x000000}, Case{"light", 0x000000, 0xFFFFFF}}) {
        TextScreen s(100, 30, ColourMode::TrueColour);
        s.vt.defaultForeground = c.foreground;
        s.vt.defaultBackground = c.background;
        s.exitScreenText();
        // The contrast of the line's first letter with its background, step by step of the fade.
        int last = -1;
        for (int v = 0; v < 40; v += 2) {
            s.setEntry7(v);
            const int contrast = std::abs(grey(s.vt.foregroundColour(24, 14)) - grey(s.vt.backgroundColour(24, 14)));
            EXPECT_GE(contrast, last) << c.theme << ", grey " << v;
            last = contrast;
        }
        EXPECT_EQ(last, 3 * 154) << c.theme;
        // Around the page the terminal keeps its own colours.
        EXPECT_EQ(s.vt.backgroundColour(5, 14), c.background) << c.theme;
    }
}

TEST(TextPageEncoder, FadeStepsRecolourOnlyTheText) {
    TextScreen s(80, 25, ColourMode::TrueColour);
    s.exitScreenText();
    s.setEntry7(0);
    EXPECT_EQ(s.take(), "");  // the first step writes the black already there
    const std::string step = (setPaletteEntry(7, 2, 2, 2), s.draw());
    EXPECT_EQ(s.vt.cell(14, 12).foreground, (VtColour{VtColour::Rgb, 0x080808}));
    // The 50 letters and spaces of the line's text, nothing of the blank rows.
    EXPECT_LT(step.size(), 50u * 24);
    EXPECT_EQ(s.draw(), "");
    setPaletteEntry(3, 10, 10, 10);  // a colour nothing uses
    EXPECT_EQ(s.draw(), "");
}

TEST(TextPageEncoder, ShowsCodePage437OrAsciiAndWrapsAtEightyColumns) {
    struct Case {
        bool unicode;
        char32_t shade, smile;
    };
    for (const Case& c : {Case{true, U'\u2591', U'\u263A'}, Case{false, U'?', U'?'}}) {
        TextScreen s(100, 25, ColourMode::TrueColour, c.unicode);
        std::string line(85, 'x');
        line[0] = static_cast<char>(0xB0);  // light shade
        line[1] = static_cast<char>(0x01);  // smiling face
        s.write(line.c_str());
        ASSERT_TRUE(s.vt.errors().empty()) << s.vt.errors().front();
        EXPECT_EQ(s.vt.cell(10, 0).character, c.shade);
        EXPECT_EQ(s.vt.cell(11, 0).character, c.smile);
        EXPECT_EQ(s.vt.cell(89, 0).character, U'x');
        EXPECT_EQ(s.vt.cell(90, 0).character, U' ');  // the page is 80 wide, whatever the terminal is
        EXPECT_EQ(s.vt.rowText(1).substr(10, 6), U"xxxxx ");
        EXPECT_EQ(s.vt.cursorRow(), 1);
        EXPECT_EQ(s.vt.cursorColumn(), 15);
    }
}

}  // namespace
