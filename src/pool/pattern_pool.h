// The one table of 8x8 patterns that a whole run shares. A cell equal to a
// stored pattern, or to one turned left-right, top-bottom or both, is not
// stored again: its map word points at the stored pattern with mirror flags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileconv {

// One slot of the pool's hash index: one orientation of a stored pattern, as
// the map word a cell equal to that orientation gets, and bits of the
// orientation's hash, so most probes that miss never touch the pattern.
struct PoolSlot {
    std::uint16_t tag = 0;  // never 0 in a used slot: 0 marks a free one
    std::uint16_t word = 0;  // pattern | mirror flags
};

// Gives back memory the pool's index took from the system.
struct IndexRelease {
    std::size_t bytes = 0;
    void operator()(void* memory) const noexcept;
};

// A pattern as four 64-bit lanes (see pattern_pool.cpp).
using PatternLanes = std::array<std::uint64_t, 4>;

struct PatternPool {
    // Pattern 0 is the blank pattern; patterns are only ever appended.
    std::vector<Pattern> patterns;
    std::int16_t count = 0;
    // The index, in memory of its own (index_memory):
    //
    // `slots`: a hash table, open addressing with linear probing, over every
    // orientation of every stored pattern: the pattern itself, then its
    // left-right, top-bottom and 180-degree forms, each only when it differs
    // from the earlier ones. A cell is hashed as it is and lands on the
    // orientation it equals. kPoolSlots slots, cleared at the start.
    //
    // `forms`: the four orientations of every indexed pattern, in the order
    // of the scan's tests: orientation f of pattern k (f = the flags of a map
    // word divided by 0x4000) is forms[4 k + f], what a cell must equal to get
    // the word k | flags.
    std::unique_ptr<std::byte[], IndexRelease> index_memory;
    PoolSlot* slots = nullptr;
    PatternLanes* forms = nullptr;
    std::int32_t indexed = 0;  // patterns entered into `slots` and `forms`
};

// Returned by find_or_add_pattern when the cell would need pattern number
// kMaxPatterns, whose index no longer fits the map word.
inline constexpr std::int32_t kPoolFull = -1;

// Four orientations of the most patterns a pool can count (32767) fill at
// most half of the index; a pool built by the lookup fills at most a quarter.
inline constexpr std::size_t kPoolSlots = std::size_t{1} << 18;

PatternPool pool_init();

// Reverses the four 4-bit groups of a pattern word, which turns its pixels
// 0, 1, 2, 3 into 3, 2, 1, 0.
std::uint16_t mirror_group(std::uint16_t word);

// The map word for the cell (0..0xFFFF), adding the cell as a new pattern when
// no stored one matches it in any orientation; kPoolFull when it would have to
// be added and the pool already holds kMaxPatterns patterns.
//
// Goes through the hash index: the cell's hash leads to the stored
// orientations equal to it, and the first of them in the probe run belongs to
// the lowest-numbered matching pattern and carries the flags of the first of
// the scan's four tests that holds, so both lookups give the same map word and
// leave the same pool.
std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell);

// Looks up `count` cells one after the other, exactly as find_or_add_pattern
// would, and puts their map words in `words`. Returns `count`, or the position
// of the first cell that found the pool full: its word is kPoolFull and the
// cells after it are not looked up. Faster than one call per cell: cells are
// hashed ahead and the index slots they need are fetched early.
std::size_t find_or_add_patterns(PatternPool& pool, const Pattern* cells, std::size_t count,
                                 std::int32_t* words);

// The reference lookup, with the same contract as find_or_add_pattern.
//
// This scans the whole pool from index 0 and tries, per stored pattern, the
// identical, left-right, top-bottom and 180-degree tests in that order. It is
// simple on purpose: it defines what every other lookup must return.
std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell);

void pool_release(PatternPool& pool);

}  // namespace tileconv
