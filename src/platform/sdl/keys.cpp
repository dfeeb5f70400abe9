// The PC keyboard as DOS reads it: character codes, and the scan codes of the extended keys.
#include "platform/sdl/keys.h"

#include <cstring>
#include <utility>

#include "platform/common/cp437.h"
#include "platform/common/scan_codes.h"
#include "platform/common/utf8.h"

namespace {

// The window's keys that DOS delivers as a 0 and a scan code.
constexpr std::pair<SDL_Scancode, PcKey> EXTENDED_KEYS[] = {
    {SDL_SCANCODE_F1, PcKey::F1},         {SDL_SCANCODE_F2, PcKey::F2},
    {SDL_SCANCODE_F3, PcKey::F3},         {SDL_SCANCODE_F4, PcKey::F4},
    {SDL_SCANCODE_F5, PcKey::F5},         {SDL_SCANCODE_F6, PcKey::F6},
    {SDL_SCANCODE_F7, PcKey::F7},         {SDL_SCANCODE_F8, PcKey::F8},
    {SDL_SCANCODE_F9, PcKey::F9},         {SDL_SCANCODE_F10, PcKey::F10},
    {SDL_SCANCODE_HOME, PcKey::Home},     {SDL_SCANCODE_UP, PcKey::Up},
    {SDL_SCANCODE_PAGEUP, PcKey::PageUp}, {SDL_SCANCODE_LEFT, PcKey::Left},
    {SDL_SCANCODE_RIGHT, PcKey::Right},   {SDL_SCANCODE_END, PcKey::End},
    {SDL_SCANCODE_DOWN, PcKey::Down},     {SDL_SCANCODE_PAGEDOWN, PcKey::PageDown},
    {SDL_SCANCODE_INSERT, PcKey::Insert}, {SDL_SCANCODE_DELETE, PcKey::Delete},
};

// The keypad's editing keys, which it is while Num Lock is off; with it on, its digits arrive as text.
constexpr SDL_Scancode KEYPAD_KEYS[][2] = {
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},   {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP}, {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},  {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},
    {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},   {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT}, {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
};

// The US layout's symbols on the unshifted keys, and the same keys' with Shift.
constexpr char UNSHIFTED[] = "`1234567890-=[]\\;',./";
constexpr char SHIFTED[] = "~!@#$%^&*()_+{}|:\"<>?";
static_assert(sizeof UNSHIFTED == sizeof SHIFTED);

constexpr std::pair<SDL_Keycode, char> KEYPAD_CHARACTERS[] = {
    {SDLK_KP_DIVIDE, '/'}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_PLUS, '+'}, {SDLK_KP_PERIOD, '.'},
    {SDLK_KP_0, '0'},      {SDLK_KP_1, '1'},        {SDLK_KP_2, '2'},     {SDLK_KP_3, '3'},    {SDLK_KP_4, '4'},
    {SDLK_KP_5, '5'},      {SDLK_KP_6, '6'},        {SDLK_KP_7, '7'},     {SDLK_KP_8, '8'},    {SDLK_KP_9, '9'},
};

constexpr ConsoleKey character(uint8_t code) { return {1, {code, 0}}; }
constexpr ConsoleKey extended(uint8_t scan) { return {2, {0, scan}}; }
constexpr ConsoleKey NOTHING = {0, {0, 0}};

}  // namespace

ConsoleKey consoleKeyForPress(SDL_Scancode scancode, SDL_Keycode key, uint16_t modifiers) {
    bool shift = modifiers & KMOD_SHIFT, ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT;
    if (!(modifiers & KMOD_NUM))
        for (const auto& [keypad, editing] : KEYPAD_KEYS)
            if (scancode == keypad) scancode = editing;
    for (const auto& [sdlKey, pcKey] : EXTENDED_KEYS)
        if (sdlKey == scancode) return extended(scanCode(pcKey, shift, ctrl, alt));
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return character(ctrl ? 10 : 13);
    case SDL_SCANCODE_ESCAPE: return character(27);
    case SDL_SCANCODE_BACKSPACE: return character(ctrl ? 127 : 8);
    case SDL_SCANCODE_TAB: return shift ? extended(SHIFT_TAB_SCAN_CODE) : character(9);
    default: break;
    }
    if (ctrl && !alt) {
        // The letter as the layout labels the key; a key of a non-Latin layout counts by its place.
        if (key >= SDLK_a && key <= SDLK_z) return character(static_cast<uint8_t>(key - SDLK_a + 1));
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && !(key >= 0x20 && key < 0x7F))
            return character(static_cast<uint8_t>(scancode - SDL_SCANCODE_A + 1));
    }
    return NOTHING;
}

uint8_t consoleCharacterOfKey(SDL_Keycode key, uint16_t modifiers) {
    bool shift = modifiers & KMOD_SHIFT;
    if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_MODE)) return 0;
    // The keypad's characters: its operators always, its digits and point with Num Lock on.
    for (const auto& [pad, c] : KEYPAD_CHARACTERS)
        if (key == pad) {
            bool editing = (c >= '0' || c == '.') && !(modifiers & KMOD_NUM);
            return editing ? 0 : static_cast<uint8_t>(c);
        }
    if (key & SDLK_SCANCODE_MASK) return 0;  // a key without a character
    auto c = static_cast<uint32_t>(key);
    if (c >= 'a' && c <= 'z') {
        bool capitals = shift != static_cast<bool>(modifiers & KMOD_CAPS);
        return static_cast<uint8_t>(capitals ? c - 'a' + 'A' : c);
    }
    if (shift)
        for (size_t i = 0; UNSHIFTED[i]; ++i)
            if (c == static_cast<unsigned char>(UNSHIFTED[i])) return static_cast<uint8_t>(SHIFTED[i]);
    if (c < 0x20 || c == 0x7F) return 0;
    int code = unicodeToCp437(c);
    return code > 0 ? static_cast<uint8_t>(code) : 0;
}

int consoleCodesForText(const char* utf8, uint8_t* out, int capacity) {
    int count = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t size = std::strlen(utf8);
    for (size_t at = 0; at < size && count < capacity;) {
        Utf8Character character = decodeUtf8(s + at, size - at);
        if (character.length == 0) {
            ++at;  // a byte of no whole character
            continue;
        }
        at += static_cast<size_t>(character.length);
        // Control characters come from key presses, not from text.
        if (character.code < 0x20 || character.code == 0x7F) continue;
        int code = unicodeToCp437(character.code);
        if (code > 0) out[count++] = static_cast<uint8_t>(code);
    }
    return count;
}

WindowKey windowKeyForPress(SDL_Scancode scancode, uint16_t modifiers) {
    // Ctrl+F5 as well, for desktops that keep PrintScreen for their own screenshots.
    if (scancode == SDL_SCANCODE_PRINTSCREEN || (scancode == SDL_SCANCODE_F5 && (modifiers & KMOD_CTRL)))
        return WindowKey::SaveScreenshot;
    if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && (modifiers & KMOD_ALT))
        return WindowKey::ToggleFullscreen;
    return WindowKey::None;
}

bool isModifierKey(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) || scancode == SDL_SCANCODE_CAPSLOCK ||
           scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK ||
           scancode == SDL_SCANCODE_MODE;
}
