// The reference lookup: the definition every faster lookup must agree with,
// in the plain terms of tileconv/pattern.h.
#include "pool/pattern_pool.h"
#include "pool_lookups.h"
#include "pool_store.h"
#include "tileconv/pattern.h"

namespace tileconv {

namespace {

// Word by word, stopping at the first that differs: most stored patterns
// differ from a cell at once.
bool same(const Pattern& a, const Pattern& b) {
    for (std::size_t j = 0; j < a.size(); ++j) {
        if (a[j] != b[j]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell) {
    // The cell equals pattern::turned(stored, o) exactly when the stored
    // pattern equals pattern::turned(cell, o), each orientation undoing
    // itself: so the cell is turned once, four ways, not every stored pattern
    // four ways per cell.
    Pattern turned_cell[pattern::kOrientations];
    for (int o = 0; o < pattern::kOrientations; ++o) {
        turned_cell[o] = pattern::turned(cell, static_cast<pattern::Orientation>(o));
    }
    PoolStore& store = *pool.store;
    for (std::int32_t k = 0; k < store.count; ++k) {
        for (int o = 0; o < pattern::kOrientations; ++o) {
            if (same(store.patterns[k], turned_cell[o])) {
                return pattern::map_word(k, static_cast<pattern::Orientation>(o));
            }
        }
    }
    if (!pool_append(store, cell)) {
        return kPoolFull;
    }
    return store.count - 1;
}

}  // namespace tileconv
