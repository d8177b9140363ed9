// An array value's text, "0x%04X, ", made without a format string: the
// writers make millions of them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "tileconv/format.h"

namespace tileconv {

// Two upper-case hexadecimal digits for each byte value, "000102...FEFF".
struct HexPairs {
    char digits[512];
};

inline constexpr HexPairs kHexPairs = [] {
    HexPairs pairs{};
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
        pairs.digits[2 * i] = kHex[i >> 4];
        pairs.digits[2 * i + 1] = kHex[i & 0xF];
    }
    return pairs;
}();

// "0x" + four upper-case hex digits + ", " into `at` (8 bytes).
inline void format_value(char* at, std::uint16_t value) {
    std::uint16_t high = 0;
    std::uint16_t low = 0;
    std::memcpy(&high, &kHexPairs.digits[2 * (value >> 8)], 2);
    std::memcpy(&low, &kHexPairs.digits[2 * (value & 0xFF)], 2);
    if constexpr (std::endian::native == std::endian::little) {
        // One store of the eight characters: "0x", the digits, ", ".
        std::uint64_t text = 0x202C000000007830ULL | static_cast<std::uint64_t>(high) << 16 |
                             static_cast<std::uint64_t>(low) << 32;
        std::memcpy(at, &text, 8);
    } else {
        std::memcpy(at, "0x", 2);
        std::memcpy(at + 2, &high, 2);
        std::memcpy(at + 4, &low, 2);
        std::memcpy(at + 6, ", ", 2);
    }
}

inline constexpr std::size_t kValueTextSize = format::kValueSize;

}  // namespace tileconv
