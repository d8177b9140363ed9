#include "pool/pattern_pool.h"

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

PatternPool pool_init() {
    PatternPool pool;
    pool.patterns.push_back(Pattern{});
    pool.count = 1;
    return pool;
}

std::uint16_t mirror_group(std::uint16_t word) {
    return static_cast<std::uint16_t>(((word & 0x000F) << 12) | ((word & 0x00F0) << 4) |
                                      ((word & 0x0F00) >> 4) | ((word & 0xF000) >> 12));
}

std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell) {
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
}

}  // namespace tileconv
