#include "similar.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "similar_blocks.h"
#include "tileconv/pattern.h"
#include "tileconv/pattern_lanes.h"

namespace tileview {

namespace {

namespace pattern = tileconv::pattern;
using tileconv::Lanes;
using tileconv::to_lanes;

// K + 1 disjoint blocks covering the pattern: block j holds every pixel q
// = 8y + x with q mod (K + 1) = j, spread over the whole cell, so that a
// block is seldom all background where many patterns are.
struct Blocks {
    int count = 0;
    std::array<Lanes, kMostSimilarPixels + 1> masks{};
};

Blocks blocks_for(int most_pixels) {
    Blocks blocks;
    blocks.count = most_pixels + 1;
    for (int j = 0; j < blocks.count; ++j) {
        for (int q = j; q < 64; q += blocks.count) {
            int x = q % pattern::kSide;
            int y = q / pattern::kSide;
            blocks.masks[static_cast<std::size_t>(j)][tileconv::lanes::lane_of_pixel(y)] |=
                0xFull << tileconv::lanes::lane_shift(x, y);
        }
    }
    return blocks;
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// A hash of the pixels under one block's mask. Patterns whose keys collide
// are compared and found apart, so a collision costs time, never a pair.
std::uint64_t block_key(const Lanes& pixels, const Lanes& mask) {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        h = mix(h + (pixels[i] & mask[i]) + i);
    }
    return h;
}

struct IndexEntry {
    std::uint64_t key;
    std::uint32_t pattern;
    // By key, and the highest pattern number first under each.
    bool operator<(const IndexEntry& other) const {
        return key != other.key ? key < other.key : pattern > other.pattern;
    }
};

constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// One block's index: every pattern under its key, sorted so that the
// patterns of a key are together and in descending order, and a hash table
// from each key to the first of them.
struct BlockIndex {
    std::vector<IndexEntry> entries;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> slots;  // key, first entry

    void build() {
        std::sort(entries.begin(), entries.end());
        std::size_t size = 16;
        while (size < 2 * entries.size()) {
            size *= 2;
        }
        slots.assign(size, {0, kNoEntry});
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i > 0 && entries[i].key == entries[i - 1].key) {
                continue;
            }
            std::size_t slot = entries[i].key & (size - 1);
            while (slots[slot].second != kNoEntry) {
                slot = (slot + 1) & (size - 1);
            }
            slots[slot] = {entries[i].key, static_cast<std::uint32_t>(i)};
        }
    }

    // The first entry under `key`, or the end.
    const IndexEntry* find(std::uint64_t key) const {
        std::size_t mask = slots.size() - 1;
        for (std::size_t slot = key & mask; slots[slot].second != kNoEntry; slot = (slot + 1) & mask) {
            if (slots[slot].first == key) {
                return entries.data() + slots[slot].second;
            }
        }
        return entries.data() + entries.size();
    }
};

bool pair_order(const SimilarPair& x, const SimilarPair& y) {
    if (x.pixels != y.pixels) {
        return x.pixels < y.pixels;
    }
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

}  // namespace

std::vector<SimilarPair> similar_pairs(const std::vector<Pattern>& patterns, int most_pixels) {
    most_pixels = std::clamp(most_pixels, 1, kMostSimilarPixels);
    const std::size_t n = patterns.size();
    std::vector<Lanes> pixels(n);
    for (std::size_t p = 0; p < n; ++p) {
        pixels[p] = to_lanes(patterns[p]);
    }

    const Blocks blocks = blocks_for(most_pixels);
    std::vector<BlockIndex> index(static_cast<std::size_t>(blocks.count));
    for (int j = 0; j < blocks.count; ++j) {
        BlockIndex& block = index[static_cast<std::size_t>(j)];
        block.entries.reserve(n);
        for (std::size_t p = 0; p < n; ++p) {
            block.entries.push_back(
                {block_key(pixels[p], blocks.masks[static_cast<std::size_t>(j)]), static_cast<std::uint32_t>(p)});
        }
        block.build();
    }

    // Pattern a against the patterns b > a: d(a, b turned) = d(a turned, b),
    // as each turn undoes itself, so a's four turns are looked up in the
    // index of the patterns as they are. seen[b]: the last (a, turn) b was
    // compared under, so that b is compared once however many blocks it
    // shares. best[b]: b's fewest pixels against a so far, 0 for none.
    std::vector<std::uint32_t> seen(n, 0);
    std::vector<std::uint8_t> best(n, 0);
    std::vector<Orientation> best_orientation(n, Orientation::kAsIs);
    std::vector<std::uint32_t> touched;
    // Pairs by their pixels; each list comes out sorted by a, then b.
    std::vector<std::vector<SimilarPair>> by_pixels(static_cast<std::size_t>(most_pixels) + 1);
    for (std::size_t a = 0; a < n; ++a) {
        std::array<Lanes, pattern::kOrientations> turns{};
        for (int o = 0; o < pattern::kOrientations; ++o) {
            const auto orientation = static_cast<Orientation>(o);
            const Lanes& turn = turns[static_cast<std::size_t>(o)] = tileconv::orientation(pixels[a], orientation);
            // A symmetric a looks the same under an earlier orientation,
            // which wins the tie anyway.
            if (std::find(turns.begin(), turns.begin() + o, turn) != turns.begin() + o) {
                continue;
            }
            auto stamp = static_cast<std::uint32_t>(pattern::kOrientations * a + static_cast<std::size_t>(o) + 1);
            for (int j = 0; j < blocks.count; ++j) {
                const BlockIndex& block = index[static_cast<std::size_t>(j)];
                std::uint64_t key = block_key(turn, blocks.masks[static_cast<std::size_t>(j)]);
                const IndexEntry* end = block.entries.data() + block.entries.size();
                for (const IndexEntry* at = block.find(key); at != end && at->key == key && at->pattern > a;
                     ++at) {
                    std::uint32_t b = at->pattern;
                    if (seen[b] == stamp) {
                        continue;
                    }
                    seen[b] = stamp;
                    int d = differing_pixels(turn, pixels[b]);
                    if (d == 0 || d > most_pixels) {
                        continue;
                    }
                    if (best[b] == 0) {
                        touched.push_back(b);
                    } else if (d >= best[b]) {
                        continue;
                    }
                    best[b] = static_cast<std::uint8_t>(d);
                    best_orientation[b] = orientation;
                }
            }
        }
        std::sort(touched.begin(), touched.end());
        for (std::uint32_t b : touched) {
            by_pixels[best[b]].push_back(
                {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), best_orientation[b], best[b]});
            best[b] = 0;
        }
        touched.clear();
    }
    std::vector<SimilarPair> pairs;
    for (const std::vector<SimilarPair>& list : by_pixels) {
        pairs.insert(pairs.end(), list.begin(), list.end());
    }
    return pairs;
}

std::vector<SimilarPair> similar_pairs_plain(const std::vector<Pattern>& patterns, int most_pixels) {
    std::vector<SimilarPair> pairs;
    for (std::size_t b = 0; b < patterns.size(); ++b) {
        for (std::size_t a = 0; a < b; ++a) {
            SimilarPair pair{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), Orientation::kAsIs, 0};
            for (int o = 0; o < pattern::kOrientations; ++o) {
                const auto orientation = static_cast<Orientation>(o);
                int d = 0;
                for (int y = 0; y < pattern::kSide; ++y) {
                    for (int x = 0; x < pattern::kSide; ++x) {
                        d += pattern::pixel(patterns[a], x, y) !=
                             pattern::turned_pixel(patterns[b], orientation, x, y);
                    }
                }
                if (d >= 1 && d <= most_pixels && (pair.pixels == 0 || d < pair.pixels)) {
                    pair.pixels = static_cast<std::uint8_t>(d);
                    pair.orientation = orientation;
                }
            }
            if (pair.pixels != 0) {
                pairs.push_back(pair);
            }
        }
    }
    std::sort(pairs.begin(), pairs.end(), pair_order);
    return pairs;
}

std::string similar_lines(const std::vector<SimilarPair>& pairs) {
    std::string text;
    text.reserve(pairs.size() * 20);
    char line[64];
    for (const SimilarPair& pair : pairs) {
        std::string_view name = pattern::name_of(pair.orientation);
        int size = std::snprintf(line, sizeof line, "%u %u %.*s %u\n", unsigned{pair.a}, unsigned{pair.b},
                                 static_cast<int>(name.size()), name.data(), unsigned{pair.pixels});
        text.append(line, static_cast<std::size_t>(size));
    }
    return text;
}

}  // namespace tileview
