// The emulated PC: a VGA with its frame buffer, DAC and text page, and the console keyboard.
#pragma once

#include <cstdint>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int TEXT_PAGE_SIZE = TEXT_COLUMNS * TEXT_ROWS * 2;
constexpr uint8_t TEXT_DEFAULT_ATTRIBUTE = 7;
constexpr int KEY_QUEUE_SIZE = 256;

// The mode-0x13 frame buffer: 200 rows of 320 palette indices, pixel (x, y) at 320 y + x.
extern uint8_t vgaMemory[SCREEN_SIZE];
// The 256 DAC entries, red, green, blue, 6 bits each (0 to 63).
extern uint8_t vgaDac[256][3];
// The video mode last set: 0x13 or 3 (0 before any mode set).
extern int vgaMode;
// The 80 x 25 text page: a character byte then an attribute byte per cell, row by row.
extern uint8_t textPage[TEXT_PAGE_SIZE];
extern int cursorRow, cursorColumn;
// What the program addresses as the frame buffer; set by every setVideoMode.
extern uint8_t* screen;

// The seven operations of the display and the console.
void setVideoMode(int mode);
void setPaletteEntry(int index, int red, int green, int blue);
void waitRetrace();
void blitField(const uint8_t* field);  // a 160 x 200 field to columns 80 to 239
void clearScreen();
bool keyAvailable();
int readKey();  // 0 to 255; 0 if nothing is waiting

// Copies a 160 x 200 field to the screen at columns 0 to 159.
void blitFieldLeft(const uint8_t* field);

// The program's standard output: reaches the host, and the text page while the mode is 3.
void consoleWrite(const char* text);
void consoleFlush();

// Puts a character into the keyboard queue; false when the queue is full and it was dropped.
bool keyboardPush(uint8_t code);
void keyboardClear();
int keyboardPending();

// The mode-0x13 BIOS default palette (the text mode's 16 colours are its first 16 entries).
void defaultPalette(uint8_t dac[256][3]);
