// Inside the pattern pool: the table and the hash index over it. Only the
// pool's own files include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pool/pattern_pool.h"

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
    // The four orientations of every pattern as four 64-bit lanes each, in
    // the order of the scan's tests: what a cell must equal to get the map
    // word k | flags is forms[4 k + flags / 0x4000] (pattern_pool.cpp).
    // A pattern's forms are zero until a lookup first needs them.
    std::uint64_t (*forms)[4] = nullptr;
    // Open addressing with linear probing over every orientation of patterns
    // 0 .. indexed-1; slot_count is a power of two.
    PoolSlot* slots = nullptr;
    std::size_t slot_count = 0;
    std::size_t used_slots = 0;
    std::int32_t indexed = 0;
    // Where the memory came from (pattern_pool.cpp).
    void* small_memory = nullptr;
    std::size_t small_bytes = 0;
    void* large_memory = nullptr;
    std::size_t large_bytes = 0;
};

// Appends the cell as pattern number `count` without indexing it; false when
// the pool is full.
bool pool_append(PoolStore& store, const Pattern& cell);

}  // namespace tileconv
