#include "pool/pattern_pool.h"

#include <algorithm>
#include <array>
#include <bit>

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

// A pattern as four 64-bit lanes: lane i holds row 2i in its low half and
// row 2i+1 in its high half, a row being word 2r | word 2r+1 << 16. In that
// form a row's left-right mirror is the reversal of its eight 4-bit groups.
using Lanes = std::array<std::uint64_t, 4>;

Lanes to_lanes(const Pattern& p) {
    Lanes q{};
    for (std::size_t i = 0; i < 4; ++i) {
        q[i] = static_cast<std::uint64_t>(p[4 * i]) | static_cast<std::uint64_t>(p[4 * i + 1]) << 16 |
               static_cast<std::uint64_t>(p[4 * i + 2]) << 32 |
               static_cast<std::uint64_t>(p[4 * i + 3]) << 48;
    }
    return q;
}

std::uint64_t reverse_groups(std::uint64_t x) {
    x = __builtin_bswap64(x);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
}

std::uint64_t swap_rows(std::uint64_t x) { return std::rotl(x, 32); }

// Hashes the smallest of the pattern's four orientations, so a pattern and
// its left-right, top-bottom and 180-degree forms all hash alike.
std::uint64_t orientation_hash(const Pattern& p) {
    Lanes same = to_lanes(p);
    Lanes left_right{};
    Lanes top_bottom{};
    Lanes turned{};
    for (std::size_t i = 0; i < 4; ++i) {
        left_right[i] = swap_rows(reverse_groups(same[i]));
        top_bottom[i] = swap_rows(same[3 - i]);
        turned[i] = reverse_groups(same[3 - i]);
    }
    const Lanes& key = std::min({same, left_right, top_bottom, turned});
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t lane : key) {
        h = (h ^ lane) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    return h;
}

constexpr std::size_t kSlotMask = kPoolSlots - 1;
static_assert((kPoolSlots & kSlotMask) == 0, "the slot count must be a power of two");
constexpr int kSlotShift = 64 - std::countr_zero(kPoolSlots);

std::size_t home_slot(std::uint64_t hash) { return static_cast<std::size_t>(hash >> kSlotShift); }

std::uint32_t slot_tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash); }

// The map word for the cell against stored pattern k, or -1 when none of the
// four tests holds. Same order as the reference scan.
std::int32_t match_stored(const Pattern& stored, std::int32_t k, const Pattern& cell) {
    if (same(stored, cell)) {
        return k;
    }
    if (left_right_mirror(stored, cell)) {
        return k | kMirrorLeftRight;
    }
    if (top_bottom_mirror(stored, cell)) {
        return k | kMirrorTopBottom;
    }
    if (half_turn(stored, cell)) {
        return k | kMirrorBoth;
    }
    return -1;
}

// Appends pattern k to the index at the first free slot of its probe run.
// With no removals, patterns of one hash keep their order of addition along
// the run, so the first match found is the lowest index, as in the scan.
void index_pattern(PatternPool& pool, std::int32_t k, std::uint64_t hash) {
    std::size_t slot = home_slot(hash);
    while (pool.slots[slot].pattern >= 0) {
        slot = (slot + 1) & kSlotMask;
    }
    pool.slots[slot] = PoolSlot{slot_tag(hash), static_cast<std::int16_t>(k)};
    pool.indexed = k + 1;
}

// Rebuilds the index when the pool was filled without it (a pool made by
// hand, or one that lost its index), so the lookup never trusts a stale one.
void ensure_index(PatternPool& pool) {
    if (pool.slots.size() == kPoolSlots && pool.indexed == pool.count) {
        return;
    }
    pool.slots.assign(kPoolSlots, PoolSlot{});
    pool.indexed = 0;
    for (std::int32_t k = 0; k < pool.count; ++k) {
        index_pattern(pool, k, orientation_hash(pool.patterns[static_cast<std::size_t>(k)]));
    }
}

}  // namespace

PatternPool pool_init() {
    PatternPool pool;
    pool.patterns.push_back(Pattern{});
    pool.count = 1;
    ensure_index(pool);
    return pool;
}

std::uint16_t mirror_group(std::uint16_t word) {
    return static_cast<std::uint16_t>(((word & 0x000F) << 12) | ((word & 0x00F0) << 4) |
                                      ((word & 0x0F00) >> 4) | ((word & 0xF000) >> 12));
}

std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell) {
    ensure_index(pool);
    std::uint64_t hash = orientation_hash(cell);
    std::uint32_t tag = slot_tag(hash);
    std::size_t slot = home_slot(hash);
    for (; pool.slots[slot].pattern >= 0; slot = (slot + 1) & kSlotMask) {
        if (pool.slots[slot].tag != tag) {
            continue;
        }
        std::int32_t k = pool.slots[slot].pattern;
        std::int32_t word = match_stored(pool.patterns[static_cast<std::size_t>(k)], k, cell);
        if (word >= 0) {
            return word;
        }
    }
    if (pool.count >= kMaxPatterns) {
        return kPoolFull;
    }
    // The probe stopped at the first free slot of the cell's run: its place.
    pool.patterns.push_back(cell);
    std::int32_t k = pool.count++;
    pool.slots[slot] = PoolSlot{tag, static_cast<std::int16_t>(k)};
    pool.indexed = k + 1;
    return k;
}

std::int32_t find_or_add_pattern_scan(PatternPool& pool, const Pattern& cell) {
    for (std::int32_t k = 0; k < pool.count; ++k) {
        const Pattern& stored = pool.patterns[static_cast<std::size_t>(k)];
        if (same(stored, cell)) {
            return k;
        }
        if (left_right_mirror(stored, cell)) {
            return k | kMirrorLeftRight;
        }
        if (top_bottom_mirror(stored, cell)) {
            return k | kMirrorTopBottom;
        }
        if (half_turn(stored, cell)) {
            return k | kMirrorBoth;
        }
    }
    if (pool.count >= kMaxPatterns) {
        return kPoolFull;
    }
    pool.patterns.push_back(cell);
    return pool.count++;
}

void pool_release(PatternPool& pool) {
    pool.patterns.clear();
    pool.patterns.shrink_to_fit();
    pool.count = 0;
    pool.slots.clear();
    pool.slots.shrink_to_fit();
    pool.indexed = 0;
}

}  // namespace tileconv
