// Inside the pattern pool: what the index does with a pattern's lanes
// (tileconv/pattern_lanes.h) besides turning it: compares two and hashes one,
// a lane at a time.
#pragma once

#include <cstdint>

#include "system/bits.h"
#include "tileconv/pattern_lanes.h"

namespace tileconv {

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
