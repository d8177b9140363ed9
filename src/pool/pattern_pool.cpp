// The pool's face: set up, the patterns in order, release. The lookups are in
// look_up_batch.cpp (the index) and pool_scan.cpp (the reference).
#include "pool/pattern_pool.h"

#include "pool_index.h"
#include "pool_store.h"

namespace tileconv {

PatternPool pool_init() {
    PatternPool pool;
    pool.store.reset(new PoolStore);
    store_open(*pool.store);
    catch_up_index(*pool.store);
    return pool;
}

std::span<const Pattern> pool_patterns(const PatternPool& pool) {
    if (!pool.store) {
        return {};
    }
    return {pool.store->patterns, static_cast<std::size_t>(pool.store->count)};
}

void pool_release(PatternPool& pool) { pool.store.reset(); }

}  // namespace tileconv
