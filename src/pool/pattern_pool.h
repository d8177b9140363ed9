// The one table of 8x8 patterns that a whole run shares. A cell equal to a
// stored pattern, or to one turned left-right, top-bottom or both, is not
// stored again: its map word points at the stored pattern with mirror flags.
#pragma once

#include <cstdint>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileconv {

struct PatternPool {
    // Pattern 0 is the blank pattern; patterns are only ever appended.
    std::vector<Pattern> patterns;
    std::int16_t count = 0;
};

// Returned by find_or_add_pattern when the cell would need pattern number
// kMaxPatterns, whose index no longer fits the map word.
inline constexpr std::int32_t kPoolFull = -1;

PatternPool pool_init();

// Reverses the four 4-bit groups of a pattern word, which turns its pixels
// 0, 1, 2, 3 into 3, 2, 1, 0.
std::uint16_t mirror_group(std::uint16_t word);

// The map word for the cell (0..0xFFFF), adding the cell as a new pattern when
// no stored one matches it in any orientation; kPoolFull when it would have to
// be added and the pool already holds kMaxPatterns patterns.
//
// This scans the whole pool from index 0 and tries, per stored pattern, the
// identical, left-right, top-bottom and 180-degree tests in that order. It is
// simple on purpose: it defines what every other lookup must return.
std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell);

void pool_release(PatternPool& pool);

}  // namespace tileconv
