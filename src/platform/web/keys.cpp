// The page's key values mapped to the characters a PC keyboard gives: the same codes as the window's.
#include "platform/web/keys.h"

#include <cstring>

#include "platform/common/cp437.h"
#include "platform/common/scan_codes.h"
#include "platform/common/utf8.h"

namespace {

struct NamedKey {
    const char* name;
    PcKey key;
};

constexpr NamedKey EXTENDED_KEYS[] = {
    {"F1", PcKey::F1},         {"F2", PcKey::F2},          {"F3", PcKey::F3},
    {"F4", PcKey::F4},         {"F5", PcKey::F5},          {"F6", PcKey::F6},
    {"F7", PcKey::F7},         {"F8", PcKey::F8},          {"F9", PcKey::F9},
    {"F10", PcKey::F10},       {"Home", PcKey::Home},      {"ArrowUp", PcKey::Up},
    {"PageUp", PcKey::PageUp}, {"ArrowLeft", PcKey::Left}, {"ArrowRight", PcKey::Right},
    {"End", PcKey::End},       {"ArrowDown", PcKey::Down}, {"PageDown", PcKey::PageDown},
    {"Insert", PcKey::Insert}, {"Delete", PcKey::Delete},
};

// The one Unicode character of a UTF-8 key value, or 0 when the value is a key's name.
uint32_t singleCharacter(const char* utf8) {
    size_t size = std::strlen(utf8);
    Utf8Character character = decodeUtf8(reinterpret_cast<const unsigned char*>(utf8), size);
    return character.length > 0 && static_cast<size_t>(character.length) == size ? character.code : 0;
}

}  // namespace

int consoleCodesForKey(const char* key, KeyModifiers modifiers, uint8_t out[2]) {
    const bool shift = modifiers.shift, ctrl = modifiers.ctrl && !modifiers.altGraph,
               alt = modifiers.alt && !modifiers.altGraph;
    if (modifiers.meta) return 0;
    for (const NamedKey& named : EXTENDED_KEYS)
        if (std::strcmp(key, named.name) == 0) {
            out[0] = 0;
            out[1] = scanCode(named.key, shift, ctrl, alt);
            return 2;
        }
    auto one = [out](uint8_t code) {
        out[0] = code;
        return 1;
    };
    if (std::strcmp(key, "Enter") == 0) return alt ? 0 : one(ctrl ? 10 : 13);
    if (std::strcmp(key, "Escape") == 0) return one(27);
    if (std::strcmp(key, "Backspace") == 0) return one(ctrl ? 127 : 8);
    if (std::strcmp(key, "Tab") == 0) {
        if (ctrl || alt) return 0;  // the browser's tab switching
        if (!shift) return one(9);
        out[0] = 0;
        out[1] = SHIFT_TAB_SCAN_CODE;
        return 2;
    }
    uint32_t c = singleCharacter(key);
    // Ctrl and Alt with a character are the browser's shortcuts (Ctrl+R, Ctrl+W, Alt+D, ...).
    if (c < 0x20 || c == 0x7F || ctrl || alt) return 0;
    int code = unicodeToCp437(c);
    return code > 0 ? one(static_cast<uint8_t>(code)) : 0;
}
