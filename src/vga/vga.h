// The program's side of the emulated PC: the VGA and console operations the demo calls.
// Front ends use vga/host.h instead.
#pragma once

#include <cstdint>

#include "vga/host.h"

// The seven operations of the display and the console.
void setVideoMode(int mode);
void setPaletteEntry(int index, int red, int green, int blue);
void waitRetrace();
void blitField(const uint8_t* field);  // a 160 x 200 field to columns 80 to 239
void clearScreen();
bool keyAvailable();
int readKey();  // 0 to 255; 0 if nothing is waiting

// Copies a 160 x 200 field to the screen with its left edge at firstColumn (0 to 160).
void blitFieldAt(const uint8_t* field, int firstColumn);

// The program's standard output: reaches the host, and the text page while the mode is 3.
void consoleWrite(const char* text);
void consoleFlush();

// Empties the keyboard queue (for a fresh start of the program in one process).
void keyboardClear();

// The mode-0x13 BIOS default palette (the text mode's 16 colours are its first 16 entries).
void defaultPalette(uint8_t dac[256][3]);
