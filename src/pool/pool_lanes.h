// Inside the pattern pool: a pattern as four 64-bit lanes, the form in which
// the index turns, compares and hashes patterns a lane at a time. Lane i holds
// row 2i in its low half and row 2i+1 in its high half, a row being
// word 2r | word 2r+1 << 16. In that form a row's left-right mirror is the
// reversal of its eight 4-bit groups. The plain definitions these must agree
// with are in tileconv/pattern.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/bits.h"
#include "tileconv/pattern.h"
#include "tileconv/shared_types.h"

namespace tileconv {

using Lanes = std::array<std::uint64_t, 4>;

inline Lanes to_lanes(const Pattern& p) {
    Lanes q{};
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(sizeof(Pattern) == sizeof(Lanes));
        std::memcpy(q.data(), p.data(), sizeof q);
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            q[i] = static_cast<std::uint64_t>(p[4 * i]) | static_cast<std::uint64_t>(p[4 * i + 1]) << 16 |
                   static_cast<std::uint64_t>(p[4 * i + 2]) << 32 | static_cast<std::uint64_t>(p[4 * i + 3]) << 48;
        }
    }
    return q;
}

inline std::uint64_t reverse_groups(std::uint64_t x) {
    x = byte_swap_64(x);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
}

inline std::uint64_t swap_rows(std::uint64_t x) { return std::rotl(x, 32); }

// The pattern turned to the orientation, as pattern::turned gives it: what a
// cell must equal to get the map word of the pattern with that orientation.
// Worked out without branches, which a lookup would mispredict for every cell
// whose orientation differs from the last one's.
TILECONV_ALWAYS_INLINE Lanes orientation(const Lanes& p, pattern::Orientation o) {
    std::uint64_t mirror_mask = 0 - static_cast<std::uint64_t>(pattern::mirrors_left_right(o));
    std::uint64_t reverse_mask = 0 - static_cast<std::uint64_t>(pattern::mirrors_top_bottom(o));
    Lanes mirrored;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t turned = swap_rows(reverse_groups(p[i]));
        mirrored[i] = (turned & mirror_mask) | (p[i] & ~mirror_mask);
    }
    Lanes q;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t reversed = swap_rows(mirrored[3 - i]);
        q[i] = (reversed & reverse_mask) | (mirrored[i] & ~reverse_mask);
    }
    return q;
}

TILECONV_ALWAYS_INLINE bool same_lanes(const std::uint64_t* a, const std::uint64_t* b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
}

// Hash of the lanes exactly as they are: equal cells, and only they (up to
// collisions), hash alike. The four products are independent, so the hash
// costs little more than one multiplication's latency. Bit i of a product
// depends on bits 0 to i of its lane: the home slot comes from the top bits,
// which every bit of every lane reaches; the slot's tag from a second mix.
inline std::uint64_t lanes_hash(const Lanes& q) {
    return (q[0] * 0x9E3779B97F4A7C15ULL) ^ (q[1] * 0xBF58476D1CE4E5B9ULL) ^ (q[2] * 0x94D049BB133111EBULL) ^
           (q[3] * 0xD6E8FEB86659FD93ULL);
}

}  // namespace tileconv
