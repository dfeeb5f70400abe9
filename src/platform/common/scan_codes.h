// The PC keyboard's extended keys (those without a character): DOS delivers each as a 0 and then
// its scan code, which depends on the Shift, Ctrl or Alt held.
#pragma once

#include <cstdint>

// clang-format off
enum class PcKey {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
};
// clang-format on

// A key's scan codes, plain and with Shift, Ctrl or Alt held (0: the BIOS gives that combination
// no code of its own, and the key acts as plain).
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

// clang-format off
constexpr ScanCodes SCAN_CODES[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71},  // F1 to F10
    {0x47, 0, 0x77, 0},  // Home
    {0x48, 0, 0, 0},     // Up
    {0x49, 0, 0x84, 0},  // Page Up
    {0x4B, 0, 0x73, 0},  // Left
    {0x4D, 0, 0x74, 0},  // Right
    {0x4F, 0, 0x75, 0},  // End
    {0x50, 0, 0, 0},     // Down
    {0x51, 0, 0x76, 0},  // Page Down
    {0x52, 0, 0, 0},     // Insert
    {0x53, 0, 0, 0},     // Delete
};
// clang-format on
static_assert(sizeof SCAN_CODES / sizeof SCAN_CODES[0] == static_cast<int>(PcKey::Delete) + 1);

// The scan code key delivers after its 0 with the given modifiers held (Alt before Ctrl before Shift).
constexpr uint8_t scanCode(PcKey key, bool shift = false, bool ctrl = false, bool alt = false) {
    const ScanCodes& c = SCAN_CODES[static_cast<int>(key)];
    return alt && c.alt ? c.alt : ctrl && c.ctrl ? c.ctrl : shift && c.shift ? c.shift : c.plain;
}

// Shift+Tab: Tab has a character (9) of its own, but with Shift DOS delivers 0 and then this code.
constexpr uint8_t SHIFT_TAB_SCAN_CODE = 0x0F;

// Function key n (1 to 10), plain.
constexpr uint8_t functionKeyScanCode(int n) {
    return scanCode(static_cast<PcKey>(static_cast<int>(PcKey::F1) + n - 1));
}
