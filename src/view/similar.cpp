#include "similar.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "draw.h"

namespace tileview {

namespace {

// A pattern's 64 pixels as four words, pixel q = 8y + x in word q / 16 at bit
// 4 * (q % 16): two rows a word, the left pixel in the low nibble, so that an
// XOR and a few shifts compare sixteen pixels at once.
using Pixels = std::array<std::uint64_t, 4>;

Pixels pixels_of(const Pattern& pattern) {
    Pixels out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int q = 8 * y + x;
            out[static_cast<std::size_t>(q / 16)] |= static_cast<std::uint64_t>(pattern_pixel(pattern, x, y))
                                                     << (4 * (q % 16));
        }
    }
    return out;
}

constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kLowPairs = 0x0000FFFF0000FFFFull;
constexpr std::uint64_t kNibbleLowBits = 0x1111111111111111ull;

std::uint64_t swap_rows(std::uint64_t word) { return word >> 32 | word << 32; }

// Each 32-bit row's eight nibbles in reverse order.
std::uint64_t reverse_rows(std::uint64_t word) {
    word = (word >> 4 & kLowNibbles) | (word & kLowNibbles) << 4;
    word = (word >> 8 & kLowBytes) | (word & kLowBytes) << 8;
    return (word >> 16 & kLowPairs) | (word & kLowPairs) << 16;
}

Pixels oriented(const Pixels& pixels, int orientation) {
    Pixels out = pixels;
    if ((orientation & kLeftRight) != 0) {
        for (std::uint64_t& word : out) {
            word = reverse_rows(word);
        }
    }
    if ((orientation & kTopBottom) != 0) {
        out = {swap_rows(out[3]), swap_rows(out[2]), swap_rows(out[1]), swap_rows(out[0])};
    }
    return out;
}

// Each nibble's lowest bit set where the pixels differ; the flags of the
// four words are added nibble by nibble (4 at most), then bytewise, then
// across the bytes by one multiply.
int differing_pixels(const Pixels& a, const Pixels& b) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t x = a[i] ^ b[i];
        x |= x >> 2;
        x |= x >> 1;
        sum += x & kNibbleLowBits;
    }
    sum = (sum & kLowNibbles) + (sum >> 4 & kLowNibbles);
    return static_cast<int>((sum * 0x0101010101010101ull) >> 56);
}

// K + 1 disjoint blocks covering the pattern: block j holds every pixel q
// = 8y + x with q mod (K + 1) = j, spread over the whole cell, so that a
// block is seldom all background where many patterns are.
struct Blocks {
    int count = 0;
    std::array<Pixels, kMostSimilarPixels + 1> masks{};
};

Blocks blocks_for(int most_pixels) {
    Blocks blocks;
    blocks.count = most_pixels + 1;
    for (int j = 0; j < blocks.count; ++j) {
        for (int q = j; q < 64; q += blocks.count) {
            blocks.masks[static_cast<std::size_t>(j)][static_cast<std::size_t>(q / 16)] |= 0xFull << (4 * (q % 16));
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
std::uint64_t block_key(const Pixels& pixels, const Pixels& mask) {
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

const char* orientation_name(int orientation) {
    static constexpr const char* kNames[4] = {"as-is", "left-right", "top-bottom", "turned"};
    return kNames[orientation & 3];
}

std::vector<SimilarPair> similar_pairs(const std::vector<Pattern>& patterns, int most_pixels) {
    most_pixels = std::clamp(most_pixels, 1, kMostSimilarPixels);
    const std::size_t n = patterns.size();
    std::vector<Pixels> pixels(n);
    for (std::size_t p = 0; p < n; ++p) {
        pixels[p] = pixels_of(patterns[p]);
    }

    const Blocks blocks = blocks_for(most_pixels);
    std::vector<BlockIndex> index(static_cast<std::size_t>(blocks.count));
    for (int j = 0; j < blocks.count; ++j) {
        BlockIndex& block = index[static_cast<std::size_t>(j)];
        block.entries.reserve(n);
        for (std::size_t p = 0; p < n; ++p) {
            block.entries.push_back({block_key(pixels[p], blocks.masks[static_cast<std::size_t>(j)]),
                                     static_cast<std::uint32_t>(p)});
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
    std::vector<std::uint8_t> best_orientation(n, 0);
    std::vector<std::uint32_t> touched;
    // Pairs by their pixels; each list comes out sorted by a, then b.
    std::vector<std::vector<SimilarPair>> by_pixels(static_cast<std::size_t>(most_pixels) + 1);
    for (std::size_t a = 0; a < n; ++a) {
        std::array<Pixels, 4> turns{};
        for (int o = 0; o < 4; ++o) {
            const Pixels& turn = turns[static_cast<std::size_t>(o)] = oriented(pixels[a], o);
            // A symmetric a looks the same under an earlier orientation,
            // which wins the tie anyway.
            if (std::find(turns.begin(), turns.begin() + o, turn) != turns.begin() + o) {
                continue;
            }
            auto stamp = static_cast<std::uint32_t>(4 * a + static_cast<std::size_t>(o) + 1);
            for (int j = 0; j < blocks.count; ++j) {
                const BlockIndex& block = index[static_cast<std::size_t>(j)];
                std::uint64_t key = block_key(turn, blocks.masks[static_cast<std::size_t>(j)]);
                const IndexEntry* end = block.entries.data() + block.entries.size();
                for (const IndexEntry* at = block.find(key); at != end && at->key == key && at->pattern > a; ++at) {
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
                    best_orientation[b] = static_cast<std::uint8_t>(o);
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
            SimilarPair pair{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), 0, 0};
            for (int o = 0; o < 4; ++o) {
                auto word = static_cast<MapWord>(b | static_cast<std::size_t>(o) << 14);
                int d = 0;
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        d += pattern_pixel(patterns[a], x, y) != map_cell_pixel(patterns, word, x, y);
                    }
                }
                if (d >= 1 && d <= most_pixels && (pair.pixels == 0 || d < pair.pixels)) {
                    pair.pixels = static_cast<std::uint8_t>(d);
                    pair.orientation = static_cast<std::uint8_t>(o);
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
        int size = std::snprintf(line, sizeof line, "%u %u %s %u\n", unsigned{pair.a}, unsigned{pair.b},
                                 orientation_name(pair.orientation), unsigned{pair.pixels});
        text.append(line, static_cast<std::size_t>(size));
    }
    return text;
}

}  // namespace tileview
