// What the DOS console delivers for the keys pressed on the page.
#pragma once

#include <cstdint>

// The page's keyboard modifiers, as the key event reports them.
struct KeyModifiers {
    bool shift, ctrl, alt, meta, altGraph;
};

// The console characters for a key event with the given key value (KeyboardEvent.key): a printable
// character's code page 437 code, Enter 13, Esc 27, Backspace 8, Tab 9, or an extended key as 0 and
// its PC scan code. Returns how many it wrote to out (0 to 2); 0 leaves the key to the browser, as
// for Ctrl, Alt and Meta with a character (the browser's shortcuts) and F11 or F12.
int consoleCodesForKey(const char* key, KeyModifiers modifiers, uint8_t out[2]);
