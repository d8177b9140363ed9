// Inside the pattern pool: the table of patterns, the memory it lives in, and
// the room kept there for the hash index over it (pattern_pool.cpp). Only the
// pool's own files include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pool/pattern_pool.h"
#include "tileconv/format.h"
#include "tileconv/reason.h"

namespace tileconv {

// One slot of the hash index: one orientation of a stored pattern, as the map
// word a cell equal to that orientation gets, and bits of the orientation's
// hash, so most probes that miss never touch the pattern.
struct PoolSlot {
    std::uint16_t tag = 0;   // never 0 in a used slot: 0 marks a free one
    std::uint16_t word = 0;  // pattern | mirror flags
};

struct PoolStore {
    // Pattern 0 is the blank pattern; patterns are only ever appended, in
    // place: the table never moves while it grows.
    Pattern* patterns = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    // The four orientations of every pattern as four 64-bit lanes each
    // (pool_lanes.h), in the order of pattern::Orientation: what a cell must
    // equal to get the map word of pattern k with orientation o is
    // forms[4 k + o]. A pattern's forms are zero until a lookup first needs
    // them.
    std::uint64_t (*forms)[4] = nullptr;
    // Open addressing with linear probing over every orientation of patterns
    // 0 .. indexed-1; slot_count is a power of two.
    PoolSlot* slots = nullptr;
    std::size_t slot_count = 0;
    std::size_t used_slots = 0;
    std::int32_t indexed = 0;
    // On, lookups go through the reference scan (reference_scan.h), one cell
    // at a time, and leave the index behind; it catches up when the switch is
    // off again. Set by pool_init for a TILECONV_REFERENCE_POOL build, and by
    // the tests that hold the index against the scan.
    bool reference_scan = false;
    // Where the memory came from (pool_store.cpp).
    void* small_memory = nullptr;
    std::size_t small_bytes = 0;
    void* large_memory = nullptr;
    std::size_t large_bytes = 0;
};

// Memory comes in two steps, so a small job touches a few pages and a large
// one takes few page faults: a small block for the first kSmallPatterns
// patterns with a slot table that doubles as it fills, from kFirstSlots to
// kSmallSlots; then one block for the most patterns a pool can hold and the
// largest slot table, kLargeSlots.
inline constexpr std::int32_t kSmallPatterns = 1024;
inline constexpr std::size_t kFirstSlots = 1024;
// Every orientation of every pattern at most half fills the slots.
inline constexpr std::size_t kSmallSlots = 8 * kSmallPatterns;
inline constexpr std::size_t kLargeSlots = 8 * static_cast<std::size_t>(format::kMaxPatterns);
static_assert((kLargeSlots & (kLargeSlots - 1)) == 0 && (kSmallSlots & (kSmallSlots - 1)) == 0);

// Takes the small block and stores the blank pattern, number 0, with an empty
// index of kFirstSlots slots. Throws std::bad_alloc when the system has no
// memory for it.
void store_open(PoolStore& store);

// Appends the cell as pattern number `count`; kTooManyPatterns when the pool
// is full. It is not indexed: when the pool moves to its large block, nothing
// is, and the large block's slots are empty (the index catches up before its
// next lookup, pattern_pool.cpp).
Reason pool_append(PoolStore& store, const Pattern& cell);

}  // namespace tileconv
