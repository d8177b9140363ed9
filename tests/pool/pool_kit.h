// The pool's test kit: one cell at a time through the pool's one lookup, the
// reference scan's switch, the number of patterns. For tests, fuzz targets
// and benchmarks that see the pool's inside.
#pragma once

#include <cstdint>
#include <optional>

#include "pool/pattern_pool.h"
#include "pool_store.h"

namespace tileconv {

// Turns the reference scan on or off for the pool's next lookups.
inline void use_reference_scan(PatternPool& pool, bool on = true) { pool.store->reference_scan = on; }

// A fresh pool that looks cells up with the index, whatever the build's
// default.
inline PatternPool indexed_pool() {
    PatternPool pool = pool_init();
    use_reference_scan(pool, false);
    return pool;
}

// A fresh pool that looks cells up with the reference scan.
inline PatternPool reference_pool() {
    PatternPool pool = pool_init();
    use_reference_scan(pool);
    return pool;
}

// The map word of one cell, added as a new pattern when the pool has none
// like it; none when it would need pattern number 16384.
inline std::optional<std::int32_t> word_of(PatternPool& pool, const Pattern& cell) {
    std::int32_t word = 0;
    std::size_t looked_up = 0;
    if (pool_look_up(pool, &cell, 1, &word, looked_up) != Reason::kNone) {
        return std::nullopt;
    }
    return word;
}

inline std::int32_t pool_count(const PatternPool& pool) {
    return static_cast<std::int32_t>(pool_patterns(pool).size());
}

}  // namespace tileconv
