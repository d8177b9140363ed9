// The similar search's fast form of a pattern: its 64 pixels in four 64-bit
// words, so that an XOR and a few shifts compare sixteen pixels at once and
// a turn is a few swaps. Tested against the plain definitions of
// tileconv/pattern.h.
#pragma once

#include <array>
#include <cstdint>

#include "tileconv/pattern.h"
#include "view_document.h"

namespace tileview {

// Pixel q = 8y + x in word q / 16 at bit 4 * (q % 16): two rows a word, the
// left pixel in the low nibble.
using Pixels = std::array<std::uint64_t, 4>;

inline Pixels pixels_of(const Pattern& pattern) {
    namespace p = tileconv::pattern;
    Pixels out{};
    for (int y = 0; y < p::kSide; ++y) {
        for (int x = 0; x < p::kSide; ++x) {
            int q = p::kSide * y + x;
            out[static_cast<std::size_t>(q / 16)] |= static_cast<std::uint64_t>(p::pixel(pattern, x, y))
                                                     << (4 * (q % 16));
        }
    }
    return out;
}

namespace blocks {

inline constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
inline constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
inline constexpr std::uint64_t kLowPairs = 0x0000FFFF0000FFFFull;
inline constexpr std::uint64_t kNibbleLowBits = 0x1111111111111111ull;

inline std::uint64_t swap_rows(std::uint64_t word) { return word >> 32 | word << 32; }

// Each 32-bit row's eight nibbles in reverse order.
inline std::uint64_t reverse_rows(std::uint64_t word) {
    word = (word >> 4 & kLowNibbles) | (word & kLowNibbles) << 4;
    word = (word >> 8 & kLowBytes) | (word & kLowBytes) << 8;
    return (word >> 16 & kLowPairs) | (word & kLowPairs) << 16;
}

}  // namespace blocks

// The pixels as the orientation shows them: pixels_of(turned(p, o)).
inline Pixels oriented(const Pixels& pixels, tileconv::pattern::Orientation orientation) {
    Pixels out = pixels;
    if (tileconv::pattern::mirrors_left_right(orientation)) {
        for (std::uint64_t& word : out) {
            word = blocks::reverse_rows(word);
        }
    }
    if (tileconv::pattern::mirrors_top_bottom(orientation)) {
        out = {blocks::swap_rows(out[3]), blocks::swap_rows(out[2]), blocks::swap_rows(out[1]),
               blocks::swap_rows(out[0])};
    }
    return out;
}

// How many of the 64 pixels differ. Each nibble's lowest bit is set where
// the pixels differ; the flags of the four words are added nibble by nibble
// (4 at most), then bytewise, then across the bytes by one multiply.
inline int differing_pixels(const Pixels& a, const Pixels& b) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t x = a[i] ^ b[i];
        x |= x >> 2;
        x |= x >> 1;
        sum += x & blocks::kNibbleLowBits;
    }
    sum = (sum & blocks::kLowNibbles) + (sum >> 4 & blocks::kLowNibbles);
    return static_cast<int>((sum * 0x0101010101010101ull) >> 56);
}

}  // namespace tileview
