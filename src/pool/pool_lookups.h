// The pool's lookups one by one, inside the pool and for its tests: the
// indexed lookup of a run of cells and of one cell, and the reference scan
// that defines what they must answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pool/pattern_pool.h"

namespace tileconv {

// Returned as a map word by the lookups below when the cell would need
// pattern number 16384, whose index no longer fits the map word.
inline constexpr std::int32_t kPoolFull = -1;

inline std::int32_t pool_count(const PatternPool& pool) {
    return static_cast<std::int32_t>(pool_patterns(pool).size());
}

// Looks up `count` cells one after the other and puts their map words
// (0..0xFFFF) in `words`. Returns `count`, or the position of the first cell
// that found the pool full: its word is kPoolFull and the cells after it are
// not looked up.
std::size_t find_or_add_patterns(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words);

// The same for one cell.
std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell);

// The reference lookup, with the same contract as find_or_add_pattern. It
// scans the whole pool from pattern 0 and tries, per stored pattern, each
// orientation in the order of pattern::Orientation: simple on purpose, it
// defines what the indexed lookup must return.
std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell);

}  // namespace tileconv
