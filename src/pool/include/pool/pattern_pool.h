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

#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The table and its index (pool_store.h).
struct PoolStore;
struct PoolStoreRelease {
    void operator()(PoolStore* store) const noexcept;
};

struct PatternPool {
    std::unique_ptr<PoolStore, PoolStoreRelease> store;
};

// A pool holding the blank pattern, number 0. Throws std::bad_alloc when the
// system has no memory for it.
PatternPool pool_init();

// The patterns in the order they were added, pattern 0 first; the number of
// patterns is the size of this span.
std::span<const Pattern> pool_patterns(const PatternPool& pool);

// Looks up `count` cells one after the other and puts their map words
// (0..0xFFFF) in `words`; a cell that matches no stored pattern in any
// orientation is added as a new pattern. `looked_up` is how many cells got
// their word: all of them with kNone; with kTooManyPatterns the cells before
// the one that would need pattern number 16384, whose index no longer fits a
// map word (the cells after it are not looked up). An allocation that fails
// as the pool grows throws std::bad_alloc.
//
// A cell gets the lowest-numbered stored pattern it equals as it is, mirrored
// left-right, top-bottom or turned (both at once), with the flags of the first of
// those four tests that holds.
Reason pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words,
                    std::size_t& looked_up);

// Gives the pool's memory back; the pool is empty afterwards.
void pool_release(PatternPool& pool);

}  // namespace tileconv
