// The VGA and console operations, acting on the emulated PC's memory.
#include "vga/vga.h"

#include <cstring>

#include "vga/host.h"

// Keeps the emulated PC's screen, palette, cursor and key queue in plain globals, and tells the
// host after changing what it shows. Drawing calls copy into vgaMemory, console text goes through
// textPut to textPage, and keys enter by keyboardPush and leave by readKey. Nothing here takes a
// lock, so all of it must run on one thread. vgaMode starts at 0, so console text reaches textPage
// only once mode 3 has been set.
uint8_t vgaMemory[SCREEN_SIZE];
uint8_t vgaDac[256][3];
int vgaMode;
uint8_t textPage[TEXT_PAGE_SIZE];
int cursorRow, cursorColumn;

namespace {

// A ring: keyHead is the oldest character and the next free slot is (keyHead + keyCount) %
// KEY_QUEUE_SIZE. The count tells a full ring from an empty one.
uint8_t keyQueue[KEY_QUEUE_SIZE];
int keyHead, keyCount;

void setDac(uint8_t dac[256][3], int index, int r, int g, int b) {
    dac[index][0] = static_cast<uint8_t>(r);
    dac[index][1] = static_cast<uint8_t>(g);
    dac[index][2] = static_cast<uint8_t>(b);
}

void clearTextPage() {
    for (int i = 0; i < TEXT_PAGE_SIZE; i += 2) {
        textPage[i] = ' ';
        textPage[i + 1] = TEXT_DEFAULT_ATTRIBUTE;
    }
    cursorRow = 0;
    cursorColumn = 0;
}

void scrollTextPage() {
    // Source and destination overlap by 23 rows, which memmove allows and memcpy does not.
    std::memmove(textPage, textPage + TEXT_COLUMNS * 2, TEXT_PAGE_SIZE - TEXT_COLUMNS * 2);
    for (int i = TEXT_PAGE_SIZE - TEXT_COLUMNS * 2; i < TEXT_PAGE_SIZE; i += 2) {
        textPage[i] = ' ';
        textPage[i + 1] = TEXT_DEFAULT_ATTRIBUTE;
    }
}

// Keeps cursorRow within 0 to 24: on reaching 25 the page moves up a row and the cursor stays on
// the last one.
void lineFeed() {
    if (++cursorRow == TEXT_ROWS) {
        scrollTextPage();
        cursorRow = TEXT_ROWS - 1;
    }
}

// The console runs text through the C library's text mode, so a line end arrives as CR LF.
void textPut(char c) {
    switch (c) {
    case '\n':
        cursorColumn = 0;
        lineFeed();
        return;
    case '\r': cursorColumn = 0; return;
    case '\b':
        if (cursorColumn > 0) --cursorColumn;
        return;
    case '\a': return;
    default: break;
    }
    int cell = (cursorRow * TEXT_COLUMNS + cursorColumn) * 2;
    textPage[cell] = static_cast<uint8_t>(c);
    textPage[cell + 1] = TEXT_DEFAULT_ATTRIBUTE;
    // Wraps as soon as column 79 is filled, so the cursor always names a real cell. A line of
    // exactly 80 characters followed by '\n' therefore advances two rows.
    if (++cursorColumn == TEXT_COLUMNS) {
        cursorColumn = 0;
        lineFeed();
    }
}

}  // namespace

void defaultPalette(uint8_t dac[256][3]) {
    // clang-format off
    static const uint8_t ega[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Three brightnesses times three saturations, each a ring of 24 hues from blue round to blue.
    static const uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // clang-format on
    for (int i = 0; i < 16; ++i) setDac(dac, i, ega[i][0], ega[i][1], ega[i][2]);
    for (int i = 0; i < 16; ++i) setDac(dac, 16 + i, greys[i], greys[i], greys[i]);
    int index = 32;
    for (const auto& v : levels) {
        int lo = v[0], hi = v[4];
        // Each run leaves out its end value, which the next run starts with, so no hue appears
        // twice. In the first ring red climbs 0, 16, 31, 47 at blue 63, then the second run starts
        // at 63, 0, 63 and blue falls.
        const int up[4] = {lo, v[1], v[2], v[3]};
        const int down[4] = {hi, v[3], v[2], v[1]};
        for (int s = 0; s < 4; ++s) setDac(dac, index++, up[s], lo, hi);
        for (int s = 0; s < 4; ++s) setDac(dac, index++, hi, lo, down[s]);
        for (int s = 0; s < 4; ++s) setDac(dac, index++, hi, up[s], lo);
        for (int s = 0; s < 4; ++s) setDac(dac, index++, down[s], hi, lo);
        for (int s = 0; s < 4; ++s) setDac(dac, index++, lo, hi, up[s]);
        for (int s = 0; s < 4; ++s) setDac(dac, index++, lo, down[s], hi);
    }
    // Nine rings of 24 fill entries 32 to 247, which leaves the last 8 black.
    for (; index < 256; ++index) setDac(dac, index, 0, 0, 0);
}

void setVideoMode(int mode) {
    vgaMode = mode & 0xFF;
    // A BIOS mode set clears video memory and reloads the default palette.
    std::memset(vgaMemory, 0, sizeof vgaMemory);
    clearTextPage();
    defaultPalette(vgaDac);
    hostPaletteChanged(-1);
    hostScreenChanged();
}

void setPaletteEntry(int index, int red, int green, int blue) {
    // Out-of-range arguments wrap instead of clamping: index 256 writes entry 0, and a level of 64
    // becomes 0, not 63.
    int i = index & 0xFF;
    vgaDac[i][0] = static_cast<uint8_t>(red & 0x3F);
    vgaDac[i][1] = static_cast<uint8_t>(green & 0x3F);
    vgaDac[i][2] = static_cast<uint8_t>(blue & 0x3F);
    hostPaletteChanged(i);
}

void waitRetrace() { hostWaitRetrace(); }

void blitField(const uint8_t* field) { blitFieldAt(field, 80); }

void blitFieldAt(const uint8_t* field, int firstColumn) {
    // firstColumn may be 160 at most: 160 + 160 ends exactly at the row's 320th pixel, and more
    // would spill into the next row.
    for (int r = 0; r < 200; ++r) std::memcpy(vgaMemory + 320 * r + firstColumn, field + 160 * r, 160);
    hostScreenChanged();
}

void clearScreen() {
    std::memset(vgaMemory, 0, SCREEN_SIZE);
    hostScreenChanged();
}

bool keyAvailable() {
    hostPollInput();
    return keyCount > 0;
}

// A 0 may also be a real character, the first half of an extended key; keyAvailable tells that
// from an empty queue.
int readKey() {
    if (keyCount == 0) hostPollInput();
    if (keyCount == 0) return 0;
    uint8_t code = keyQueue[keyHead];
    keyHead = (keyHead + 1) % KEY_QUEUE_SIZE;
    --keyCount;
    return code;
}

bool keyboardPush(uint8_t code) {
    if (keyCount == KEY_QUEUE_SIZE) return false;
    keyQueue[(keyHead + keyCount) % KEY_QUEUE_SIZE] = code;
    ++keyCount;
    return true;
}

void keyboardClear() { keyHead = keyCount = 0; }

void consoleWrite(const char* text) {
    size_t n = std::strlen(text);
    if (vgaMode == 3) {
        for (size_t i = 0; i < n; ++i) textPut(text[i]);
        hostScreenChanged();
    }
    hostWriteOutput(text, n);
}

void consoleFlush() { hostFlushOutput(); }
