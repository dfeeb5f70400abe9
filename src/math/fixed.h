// Fixed: the signed 16.16 fixed-point number that all per-frame fractions use.
#pragma once

#include <compare>
#include <cstdint>

struct Fixed {
    int32_t raw;  // the number is raw / 65536

    // Leaves raw unset, so arrays of Fixed records are plain memory.
    Fixed() = default;

    static constexpr Fixed fromRaw(int32_t r) {
        Fixed f;
        f.raw = r;
        return f;
    }
    static constexpr Fixed fromInt(int32_t n) { return fromRaw(static_cast<int32_t>(static_cast<uint32_t>(n) << 16)); }

    // The floor: an arithmetic shift, so -0.5 gives -1.
    constexpr int32_t toInt() const { return raw >> 16; }

    constexpr Fixed operator+(Fixed b) const {
        return fromRaw(static_cast<int32_t>(static_cast<uint32_t>(raw) + static_cast<uint32_t>(b.raw)));
    }
    constexpr Fixed operator-(Fixed b) const {
        return fromRaw(static_cast<int32_t>(static_cast<uint32_t>(raw) - static_cast<uint32_t>(b.raw)));
    }
    constexpr Fixed operator-() const { return fromRaw(static_cast<int32_t>(0u - static_cast<uint32_t>(raw))); }

    // Rounds to the nearest 1/65536, exact halves upward; keeps the low 32 bits.
    constexpr Fixed operator*(Fixed b) const {
        return fromRaw(static_cast<int32_t>((static_cast<int64_t>(raw) * b.raw + 0x8000) >> 16));
    }
    // Truncates toward zero; b must not be 0 and the quotient must fit in 32 bits.
    constexpr Fixed operator/(Fixed b) const {
        return fromRaw(static_cast<int32_t>(static_cast<int64_t>(raw) * 65536 / b.raw));
    }
    // Arithmetic shift: halving this way gives the floor.
    constexpr Fixed operator>>(int n) const { return fromRaw(raw >> n); }

    constexpr Fixed& operator+=(Fixed b) { return *this = *this + b; }
    constexpr Fixed& operator-=(Fixed b) { return *this = *this - b; }

    constexpr bool operator==(const Fixed&) const = default;
    constexpr auto operator<=>(const Fixed& b) const { return raw <=> b.raw; }
};

constexpr Fixed FIXED_ONE = Fixed::fromRaw(0x10000);

constexpr Fixed abs(Fixed a) { return a.raw > 0 ? a : -a; }
