// What the DOS console delivers for the keys pressed in the window.
#pragma once

#include <SDL.h>

#include <cstdint>

// Up to two characters of the console: a key without a character code of its own delivers
// 0 and then its PC scan code.
struct ConsoleKey {
    int count;
    uint8_t codes[2];
};

// The characters a pressed key delivers by itself: Enter, Esc, Backspace, Tab, Ctrl with a letter,
// the function and editing keys. Printable characters come through text input instead (and
// give count 0 here), as do the window's own keys.
ConsoleKey consoleKeyForPress(SDL_Scancode scancode, SDL_Keycode key, uint16_t modifiers);

// The console character of a printable key from its key code alone, for desktops that deliver
// key presses without text: the key's own character, a letter in capitals with Shift or Caps
// Lock (not both), other keys with Shift as on the US layout. 0 for a key without one, and with
// Ctrl (consoleKeyForPress answers those).
uint8_t consoleCharacterOfKey(SDL_Keycode key, uint16_t modifiers);

// Typed text (UTF-8) as console characters: the code page 437 code of each character, characters
// the PC does not have dropped. Returns how many codes it wrote to out (at most capacity).
int consoleCodesForText(const char* utf8, uint8_t* out, int capacity);

// The keys that belong to the window and never reach the program: Alt+Enter, and PrintScreen or
// Ctrl+F5 for a screenshot.
enum class WindowKey { None, ToggleFullscreen, SaveScreenshot };
WindowKey windowKeyForPress(SDL_Scancode scancode, uint16_t modifiers);

// Whether a key is a modifier or a lock, which on its own delivers nothing.
bool isModifierKey(SDL_Scancode scancode);
