// The one table of 8x8 patterns that a whole run shares. A cell equal to a
// stored pattern, or to one turned left-right, top-bottom or both, is not
// stored again: its map word points at the stored pattern with mirror flags.
#pragma once

#include <cstdint>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileconv {

// One slot of the pool's hash index: a stored pattern and the low bits of its
// orientation hash, so most probes that miss never touch the pattern itself.
struct PoolSlot {
    std::uint32_t tag = 0;
    std::int16_t pattern = -1;  // -1: the slot is empty
};

struct PatternPool {
    // Pattern 0 is the blank pattern; patterns are only ever appended.
    std::vector<Pattern> patterns;
    std::int16_t count = 0;
    // Hash index over the patterns, open addressing with linear probing. A
    // pattern and its three mirrored forms hash alike, so a cell lands on the
    // stored pattern it matches in whichever orientation.
    std::vector<PoolSlot> slots;
    std::int32_t indexed = 0;  // patterns entered into `slots`
};

// Returned by find_or_add_pattern when the cell would need pattern number
// kMaxPatterns, whose index no longer fits the map word.
inline constexpr std::int32_t kPoolFull = -1;

// Twice the pattern limit, so the index is never more than half full.
inline constexpr std::size_t kPoolSlots = 2 * kMaxPatterns;

PatternPool pool_init();

// Reverses the four 4-bit groups of a pattern word, which turns its pixels
// 0, 1, 2, 3 into 3, 2, 1, 0.
std::uint16_t mirror_group(std::uint16_t word);

// The map word for the cell (0..0xFFFF), adding the cell as a new pattern when
// no stored one matches it in any orientation; kPoolFull when it would have to
// be added and the pool already holds kMaxPatterns patterns.
//
// Goes through the hash index: only stored patterns whose orientation hash
// equals the cell's are tested, with the same four tests in the same order as
// find_or_add_pattern_scan, so both give the same map word and the same pool.
std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell);

// The reference lookup, with the same contract as find_or_add_pattern.
//
// This scans the whole pool from index 0 and tries, per stored pattern, the
// identical, left-right, top-bottom and 180-degree tests in that order. It is
// simple on purpose: it defines what every other lookup must return.
std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell);

void pool_release(PatternPool& pool);

}  // namespace tileconv
