// Keys as the DOS console delivers them, and the window's own keys.
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies just the first count codes, so one comparison checks both their number and their values.
std::vector<int> codes(const ConsoleKey& key) { return std::vector<int>(key.codes, key.codes + key.count); }

// Pins what a key press alone delivers: one code for keys such as Enter or Esc, a 0 followed by a
// second code for keys without a character, and nothing for keys whose character arrives as text.
// The second code depends on the modifier for function keys: F1 gives 0x3B and Shift+F1 gives
// 0x54.
TEST(Keys, PressedKeysDeliverTheConsoleCodes) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode key;
        uint16_t modifiers;
        std::vector<int> expected;
    };
    // Num Lock is set in the Enter cases to show that it changes nothing there, while for keypad 8
    // it decides between Up and text.
    const uint16_t NUM = KMOD_NUM;
    // Scancode and keycode are separate columns because Ctrl with a letter needs both. The
    // layout's letter counts first, so the key at Q that types a gives 1, not 17. A letter outside
    // the Latin alphabet falls back to the key's place: Cyrillic 0x0430 on the F key gives 6, F
    // being the sixth letter.
    const Case cases[] = {
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, NUM, {13}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, NUM, {13}},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, {10}},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {27}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {8}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, {9}},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {0, 0x0F}},
        {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, {1}},
        {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, {3}},
        {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, {26}},
        {"Ctrl+A on AZERTY (the key at Q)", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, {1}},
        {"Ctrl with a Cyrillic letter counts by place", SDL_SCANCODE_F, 0x0430, KMOD_LCTRL, {6}},
        {"Ctrl+1 delivers nothing", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, {}},
        {"a letter comes as text", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, {}},
        {"space comes as text", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, {}},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, {0, 0x48}},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, {0, 0x50}},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, {0, 0x4B}},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, {0, 0x4D}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, {0, 0x47}},
        {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, {0, 0x4F}},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, {0, 0x49}},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, {0, 0x51}},
        {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, {0, 0x52}},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, {0, 0x53}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, {0, 0x3B}},
        {"F5", SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, {0, 0x3F}},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, {0, 0x44}},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT, {0, 0x54}},
        {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, {0, 0x67}},
        {"Alt+F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, {0, 0x6B}},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, {0, 0x73}},
        {"Ctrl+Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, {0, 0x84}},
        {"Shift+Up is Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT, {0, 0x48}},
        {"F11 is not a key of the old keyboard", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, {}},
        {"F12 neither", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, {}},
        {"keypad 8 without Num Lock is Up", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, {0, 0x48}},
        {"keypad . without Num Lock is Delete", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, {0, 0x53}},
        {"keypad 8 with Num Lock comes as text", SDL_SCANCODE_KP_8, SDLK_KP_8, NUM, {}},
        {"a lone Shift delivers nothing", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, {}},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing case by its
    // name.
    for (const Case& c : cases)
        EXPECT_EQ(codes(consoleKeyForPress(c.scancode, c.key, c.modifiers)), c.expected) << c.name;
}

// UTF-8 goes in and one code page 437 byte per character comes out. Characters the code page lacks
// are dropped, and so is 0x7F. Malformed bytes are dropped too, without swallowing the valid
// character after them.
TEST(Keys, TypedTextBecomesCodePage437) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // written as one literal, \xA3 and 5 would be read as a single escape.
    const Case cases[] = {
        {"a", {'a'}},
        {" ", {32}},
        {"Az~", {'A', 'z', '~'}},
        {"\xC3\xA9", {0x82}},      // é
        {"\xC3\x9F", {0xE1}},      // ß
        {"\xE2\x82\xA7", {0x9E}},  // ₧
        {"\xC2\xA3"
         "5",
         {0x9C, '5'}},         // £5
        {"\xE2\x82\xAC", {}},  // € is not on the PC
        {"\xE4\xB8\xAD", {}},  // nor is 中
        {"\x7F", {}},
        {"\xFF"
         "b",
         {'b'}},  // a broken byte is skipped
        {"\x80"
         "d",
         {'d'}},  // and a stray continuation byte
        {"\xE2\x82"
         "c",
         {'c'}},  // and a character cut short
    };
    for (const Case& c : cases) {
        uint8_t out[32];
        // The return value is the number of bytes written; out is not initialised, so only its
        // first n bytes may be compared.
        int n = consoleCodesForText(c.text, out, 32);
        EXPECT_EQ(std::vector<int>(out, out + n), c.expected) << "text '" << c.text << "'";
    }
}

// Where key presses come without text (SDL on Wayland), the printable ones carry their character.
TEST(Keys, PrintableKeysCarryTheirCharacterWhereNoTextComes) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        uint16_t modifiers;
        // 0 means that the press carries no character, either because the key delivers its own
        // codes, as Enter and Up do in the first test, or because the PC has no such character.
        int expected;
    };
    const uint16_t NUM = KMOD_NUM;
    // Shift and Caps Lock cancel each other on letters, so both together give a small a. Shift on
    // digits and signs gives the character a US keyboard has there, such as ! for 1. A keycode
    // beyond ASCII is turned into its code page 437 byte: 0xE9 becomes 0x82.
    const Case cases[] = {
        {"a", SDLK_a, KMOD_NONE, 'a'},
        {"Shift+a", SDLK_a, KMOD_LSHIFT, 'A'},
        {"Caps Lock a", SDLK_a, KMOD_CAPS, 'A'},
        {"Caps Lock Shift+a", SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 'a'},
        {"space", SDLK_SPACE, KMOD_NONE, ' '},
        {"Shift+space", SDLK_SPACE, KMOD_LSHIFT, ' '},
        {"1", SDLK_1, KMOD_NONE, '1'},
        {"Shift+1", SDLK_1, KMOD_LSHIFT, '!'},
        {"Shift+/", SDLK_SLASH, KMOD_LSHIFT, '?'},
        {"Shift+\\", SDLK_BACKSLASH, KMOD_LSHIFT, '|'},
        {"Shift+'", SDLK_QUOTE, KMOD_LSHIFT, '"'},
        {"Alt+x", SDLK_x, KMOD_LALT, 'x'},
        {"Ctrl+x is Ctrl's", SDLK_x, KMOD_LCTRL, 0},
        {"an accented key of its layout", 0xE9, KMOD_NONE, 0x82},  // é
        {"a key the PC has not", 0x20AC, KMOD_NONE, 0},            // €
        {"keypad 7 with Num Lock", SDLK_KP_7, NUM, '7'},
        {"keypad 7 without is Home", SDLK_KP_7, KMOD_NONE, 0},
        {"keypad . with Num Lock", SDLK_KP_PERIOD, NUM, '.'},
        {"keypad . without is Delete", SDLK_KP_PERIOD, KMOD_NONE, 0},
        {"keypad +", SDLK_KP_PLUS, KMOD_NONE, '+'},
        {"Enter is a press's own", SDLK_RETURN, KMOD_NONE, 0},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, 0},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, 0},
        {"Tab", SDLK_TAB, KMOD_NONE, 0},
        {"Up", SDLK_UP, KMOD_NONE, 0},
        {"F1", SDLK_F1, KMOD_NONE, 0},
        {"Shift", SDLK_LSHIFT, KMOD_LSHIFT, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(consoleCharacterOfKey(c.key, c.modifiers), c.expected) << c.name;
}

// Three letters meet room for two: the result is the number written, not the number wanted, and
// the first letters are the ones kept.
TEST(Keys, TextStopsAtTheCapacity) {
    uint8_t out[2] = {};
    EXPECT_EQ(consoleCodesForText("abc", out, 2), 2);
    EXPECT_EQ(out[1], 'b');
}

TEST(Keys, AltEnterPrintScreenAndCtrlF5BelongToTheWindow) {
    struct Case {
        SDL_Scancode scancode;
        uint16_t modifiers;
        WindowKey expected;
    };
    // Either Alt makes Enter the fullscreen key, and either Ctrl makes F5 the screenshot key, even
    // with Shift held. Print Screen needs no modifier. The None rows keep plain Enter, Ctrl+Enter,
    // plain F5 and Alt+F5 out of the window's hands.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_LALT, WindowKey::ToggleFullscreen},
        {SDL_SCANCODE_RETURN, KMOD_RALT, WindowKey::ToggleFullscreen},
        {SDL_SCANCODE_KP_ENTER, KMOD_LALT, WindowKey::ToggleFullscreen},
        {SDL_SCANCODE_RETURN, KMOD_NONE, WindowKey::None},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, WindowKey::None},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, WindowKey::SaveScreenshot},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT, WindowKey::SaveScreenshot},
        {SDL_SCANCODE_F5, KMOD_LCTRL, WindowKey::SaveScreenshot},
        {SDL_SCANCODE_F5, KMOD_RCTRL | KMOD_LSHIFT, WindowKey::SaveScreenshot},
        {SDL_SCANCODE_F5, KMOD_NONE, WindowKey::None},
        {SDL_SCANCODE_F5, KMOD_LALT, WindowKey::None},
        {SDL_SCANCODE_A, KMOD_LALT, WindowKey::None},
    };
    // These cases have no name column, so a failure is told by SDL's name for the key and the
    // modifier bits.
    for (const Case& c : cases)
        EXPECT_EQ(windowKeyForPress(c.scancode, c.modifiers), c.expected)
            << SDL_GetScancodeName(c.scancode) << " with modifiers " << c.modifiers;
}

// Covers the left and right variants of modifiers in a mix, together with the three lock keys.
TEST(Keys, ModifiersAndLocksAreNotKeysOfTheirOwn) {
    for (SDL_Scancode s : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_RGUI,
                           SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_SCROLLLOCK})
        EXPECT_TRUE(isModifierKey(s)) << SDL_GetScancodeName(s);
    // The counterpart: without these ordinary keys, a function that answered true for everything
    // would pass.
    for (SDL_Scancode s : {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F1, SDL_SCANCODE_UP})
        EXPECT_FALSE(isModifierKey(s)) << SDL_GetScancodeName(s);
}

}  // namespace
