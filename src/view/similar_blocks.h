// The similar search's measure of two patterns in their fast form
// (tileconv/pattern_lanes.h): how many pixels they differ in. Tested against
// the plain definitions of tileconv/pattern.h.
#pragma once

#include <cstdint>

#include "tileconv/pattern_lanes.h"

namespace tileview {

inline constexpr std::uint64_t kNibbleLowBits = 0x1111111111111111ull;

// How many of the 64 pixels differ. Each nibble's lowest bit is set where
// the pixels differ; the flags of the four words are added nibble by nibble
// (4 at most), then bytewise, then across the bytes by one multiply.
inline int differing_pixels(const tileconv::Lanes& a, const tileconv::Lanes& b) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t x = a[i] ^ b[i];
        x |= x >> 2;
        x |= x >> 1;
        sum += x & kNibbleLowBits;
    }
    sum = (sum & tileconv::lanes::kLowNibbles) + (sum >> 4 & tileconv::lanes::kLowNibbles);
    return static_cast<int>((sum * 0x0101010101010101ull) >> 56);
}

}  // namespace tileview
