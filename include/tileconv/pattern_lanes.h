// The fast form of a pattern: its 64 pixels as four 64-bit lanes, the
// pattern's own sixteen words in order, so that taking a pattern into lanes
// is a copy, an XOR and a few shifts compare sixteen pixels at once, and a
// turn is a few swaps. Lane i holds rows 2i and 2i+1, a row being
// word 2r | word 2r+1 << 16: the pool turns, compares and hashes patterns in
// this form, and tileview's similar search counts their differing pixels in
// it. Tested against the plain definitions of tileconv/pattern.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

namespace lanes {

// Where pixel (x, y) lies: in lane y / 2, at bit lane_shift(x, y), the
// place pattern::word_of_pixel and pattern::shift_of_pixel give it.
inline constexpr std::size_t lane_of_pixel(int y) { return static_cast<std::size_t>(y / 2); }
inline constexpr int lane_shift(int x, int y) { return 32 * (y % 2) + 16 * (x / 4) + pattern::shift_of_pixel(x); }

inline constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
inline constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
inline constexpr std::uint64_t kLowPairs = 0x0000FFFF0000FFFFull;

inline constexpr std::uint64_t swap_rows(std::uint64_t lane) { return std::rotl(lane, 32); }

// Each 32-bit row's eight 4-bit groups in reverse order: the row mirrored
// left-right, as group n holds pixel x where group 7 - n holds pixel 7 - x.
inline constexpr std::uint64_t reverse_rows(std::uint64_t lane) {
    lane = (lane >> 4 & kLowNibbles) | (lane & kLowNibbles) << 4;
    lane = (lane >> 8 & kLowBytes) | (lane & kLowBytes) << 8;
    return (lane >> 16 & kLowPairs) | (lane & kLowPairs) << 16;
}

}  // namespace lanes

// The pattern turned to the orientation, as pattern::turned gives it: what a
// cell must equal to get the map word of the pattern with that orientation.
// Worked out without branches, which a lookup would mispredict for every cell
// whose orientation differs from the last one's.
inline Lanes orientation(const Lanes& p, pattern::Orientation o) {
    std::uint64_t mirror_mask = 0 - static_cast<std::uint64_t>(pattern::mirrors_left_right(o));
    std::uint64_t reverse_mask = 0 - static_cast<std::uint64_t>(pattern::mirrors_top_bottom(o));
    Lanes mirrored;
    for (std::size_t i = 0; i < 4; ++i) {
        mirrored[i] = (lanes::reverse_rows(p[i]) & mirror_mask) | (p[i] & ~mirror_mask);
    }
    Lanes q;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t reversed = lanes::swap_rows(mirrored[3 - i]);
        q[i] = (reversed & reverse_mask) | (mirrored[i] & ~reverse_mask);
    }
    return q;
}

}  // namespace tileconv
