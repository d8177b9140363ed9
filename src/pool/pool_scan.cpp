// The reference lookup: the definition every faster lookup must agree with.
#include "pool/pattern_pool.h"
#include "pool_lookups.h"
#include "pool_store.h"
#include "tileconv/format.h"

namespace tileconv {

namespace {

bool same(const Pattern& s, const Pattern& c) {
    for (int j = 0; j < 16; ++j) {
        if (s[j] != c[j]) {
            return false;
        }
    }
    return true;
}

bool left_right_mirror(const Pattern& s, const Pattern& c) {
    for (int r = 0; r < 8; ++r) {
        if (mirror_group(s[2 * r]) != c[2 * r + 1] || mirror_group(s[2 * r + 1]) != c[2 * r]) {
            return false;
        }
    }
    return true;
}

bool top_bottom_mirror(const Pattern& s, const Pattern& c) {
    for (int r = 0; r < 8; ++r) {
        if (s[2 * (7 - r)] != c[2 * r] || s[2 * (7 - r) + 1] != c[2 * r + 1]) {
            return false;
        }
    }
    return true;
}

bool half_turn(const Pattern& s, const Pattern& c) {
    for (int j = 0; j < 16; ++j) {
        if (mirror_group(s[15 - j]) != c[j]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell) {
    PoolStore& store = *pool.store;
    for (std::int32_t k = 0; k < store.count; ++k) {
        const Pattern& stored = store.patterns[k];
        if (same(stored, cell)) {
            return k;
        }
        if (left_right_mirror(stored, cell)) {
            return k | format::kMirrorLeftRight;
        }
        if (top_bottom_mirror(stored, cell)) {
            return k | format::kMirrorTopBottom;
        }
        if (half_turn(stored, cell)) {
            return k | format::kTurned;
        }
    }
    if (!pool_append(store, cell)) {
        return kPoolFull;
    }
    return store.count - 1;
}

}  // namespace tileconv
