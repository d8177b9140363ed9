// The one table of 8x8 patterns that a whole run shares. A cell equal to a
// stored pattern, or to one turned left-right, top-bottom or both, is not
// stored again: its map word points at the stored pattern with mirror flags.
//
// What the pool offers: set up, look up a run of cells, the patterns in
// order, release. How it finds a cell (a hash index over every orientation of
// every stored pattern) is its own business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "tileconv/shared_types.h"

namespace tileconv {

// The table and its index (pattern_pool.cpp).
struct PoolStore;
struct PoolStoreRelease {
    void operator()(PoolStore* store) const noexcept;
};

struct PatternPool {
    std::unique_ptr<PoolStore, PoolStoreRelease> store;
};

// Returned as a map word when the cell would need pattern number kMaxPatterns,
// whose index no longer fits the map word.
inline constexpr std::int32_t kPoolFull = -1;

// A pool holding the blank pattern, number 0. Throws std::bad_alloc when the
// system has no memory for it.
PatternPool pool_init();

// The patterns in the order they were added, pattern 0 first; the number of
// patterns is the size of this span.
std::span<const Pattern> pool_patterns(const PatternPool& pool);
inline std::int32_t pool_count(const PatternPool& pool) {
    return static_cast<std::int32_t>(pool_patterns(pool).size());
}

// Looks up `count` cells one after the other and puts their map words
// (0..0xFFFF) in `words`; a cell that matches no stored pattern in any
// orientation is added as a new pattern. Returns `count`, or the position of
// the first cell that found the pool full: its word is kPoolFull and the cells
// after it are not looked up.
//
// A cell gets the lowest-numbered stored pattern it equals as it is, turned
// left-right, top-bottom or by 180 degrees, with the flags of the first of
// those four tests that holds, exactly as find_or_add_pattern_scan answers.
std::size_t find_or_add_patterns(PatternPool& pool, const Pattern* cells, std::size_t count,
                                 std::int32_t* words);

// The same for one cell.
std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell);

// The reference lookup, with the same contract as find_or_add_pattern. It
// scans the whole pool from pattern 0 and tries, per stored pattern, the
// identical, left-right, top-bottom and 180-degree tests in that order: simple
// on purpose, it defines what the indexed lookup must return.
std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell);

// The lookup the tool converts with: find_or_add_patterns, or the reference
// scan cell by cell in a build configured with TILECONV_REFERENCE_POOL (the
// baseline the benchmark times the index against).
std::size_t pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count,
                         std::int32_t* words);

// Reverses the four 4-bit groups of a pattern word, which turns its pixels
// 0, 1, 2, 3 into 3, 2, 1, 0.
std::uint16_t mirror_group(std::uint16_t word);

// Gives the pool's memory back; the pool is empty afterwards.
void pool_release(PatternPool& pool);

}  // namespace tileconv
