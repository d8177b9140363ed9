#include "pool/pattern_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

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
// form a row's left-right mirror is the reversal of its eight 4-bit groups,
// and each of the scan's tests is the equality of the cell's lanes with the
// stored pattern's lanes turned one way.
using Lanes = PatternLanes;

Lanes to_lanes(const Pattern& p) {
    Lanes q{};
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(sizeof(Pattern) == sizeof(Lanes));
        std::memcpy(q.data(), p.data(), sizeof q);
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            q[i] = static_cast<std::uint64_t>(p[4 * i]) |
                   static_cast<std::uint64_t>(p[4 * i + 1]) << 16 |
                   static_cast<std::uint64_t>(p[4 * i + 2]) << 32 |
                   static_cast<std::uint64_t>(p[4 * i + 3]) << 48;
        }
    }
    return q;
}

std::uint64_t reverse_groups(std::uint64_t x) {
    x = __builtin_bswap64(x);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
}

std::uint64_t swap_rows(std::uint64_t x) { return std::rotl(x, 32); }

// Hash of the lanes exactly as they are: equal cells, and only they (up to
// collisions), hash alike. The four products are independent, so the hash
// costs little more than one multiplication's latency. Bit i of a product
// depends on bits 0 to i of its lane: the home slot comes from the top bits,
// which every bit of every lane reaches, the slot's tag from middle ones.
std::uint64_t lanes_hash(const Lanes& q) {
    return (q[0] * 0x9E3779B97F4A7C15ULL) ^ (q[1] * 0xBF58476D1CE4E5B9ULL) ^
           (q[2] * 0x94D049BB133111EBULL) ^ (q[3] * 0xD6E8FEB86659FD93ULL);
}

constexpr std::size_t kSlotMask = kPoolSlots - 1;
static_assert((kPoolSlots & kSlotMask) == 0, "the slot count must be a power of two");
static_assert(kPoolSlots >= 2 * 4 * 32767, "every orientation of every pattern must fit");
constexpr int kSlotShift = 64 - std::countr_zero(kPoolSlots);

std::size_t home_slot(std::uint64_t hash) { return static_cast<std::size_t>(hash >> kSlotShift); }

std::uint16_t slot_tag(std::uint64_t hash) { return static_cast<std::uint16_t>((hash >> 28) | 1); }

constexpr std::int32_t kFlagsInTestOrder[4] = {0, kMirrorLeftRight, kMirrorTopBottom, kMirrorBoth};
static_assert(kMirrorLeftRight == 1 << 14 && kMirrorTopBottom == 2 << 14 && kMirrorBoth == 3 << 14);

// Where in `forms` the orientation a slot's map word stands for lies.
std::size_t form_of(std::uint16_t word) { return 4 * static_cast<std::size_t>(word & 0x3FFFu) + (word >> 14); }

bool same_lanes(const Lanes& a, const Lanes& b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
}

// A pattern's four orientations, in the order of the scan's tests.
void orientations(const Lanes& pattern, Lanes (&forms)[4]) {
    forms[0] = pattern;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t reversed = reverse_groups(pattern[i]);
        forms[1][i] = swap_rows(reversed);       // left-right
        forms[2][3 - i] = swap_rows(pattern[i]);  // top-bottom
        forms[3][3 - i] = reversed;              // 180 degrees
    }
}

// Enters pattern k into the index: one slot per orientation, in the order of
// the scan's tests, skipping an orientation equal to an earlier one, whose
// slot already carries the flags the scan would give. Slots are taken at the
// first free place of their probe run and never freed, so along a run the
// slots of equal orientations keep the order of their patterns: a lookup
// meets the lowest-numbered pattern first, as the scan does.
void index_pattern(PatternPool& pool, std::int32_t k) {
    Lanes forms[4];
    orientations(to_lanes(pool.patterns[static_cast<std::size_t>(k)]), forms);
    for (std::size_t f = 0; f < 4; ++f) {
        pool.forms[4 * static_cast<std::size_t>(k) + f] = forms[f];
    }
    // The orientations to enter, and their hashes; their home slots lie far
    // apart in the index, so they are fetched together before the probes.
    std::uint64_t hashes[4];
    std::size_t fresh[4];
    std::size_t fresh_count = 0;
    for (std::size_t f = 0; f < 4; ++f) {
        bool repeated = false;
        for (std::size_t e = 0; e < f; ++e) {
            repeated = repeated || same_lanes(forms[e], forms[f]);
        }
        if (!repeated) {
            hashes[f] = lanes_hash(forms[f]);
            __builtin_prefetch(&pool.slots[home_slot(hashes[f])], 1);
            fresh[fresh_count++] = f;
        }
    }
    for (std::size_t i = 0; i < fresh_count; ++i) {
        std::size_t f = fresh[i];
        std::size_t slot = home_slot(hashes[f]);
        while (pool.slots[slot].tag != 0) {
            slot = (slot + 1) & kSlotMask;
        }
        pool.slots[slot] =
            PoolSlot{slot_tag(hashes[f]), static_cast<std::uint16_t>(k | kFlagsInTestOrder[f])};
    }
    pool.indexed = k + 1;
}

// The index takes cleared memory of its own from the system, in huge pages
// where it has them: a pool near the limit touches every part of its slots,
// and one page fault then brings in 2 MiB instead of 4 KiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mapping_size(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* allocate_index_memory(std::size_t bytes) {
#if defined(__linux__)
    void* p = mmap(nullptr, mapping_size(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    madvise(p, mapping_size(bytes), MADV_HUGEPAGE);  // only advice
    return p;
#else
    void* p = std::calloc(bytes, 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
#endif
}

// (Re)builds the index when the pool was filled without it (a pool made by
// hand, or one that lost its index), so the lookup never trusts a stale one.
void ensure_index(PatternPool& pool) {
    if (pool.index_memory && pool.indexed == pool.count) {
        return;
    }
    // The slots, then room for the forms of every pattern the pool can take
    // (or holds, when it was filled by hand past the limit). A small pool
    // touches only the slots and the start of the forms: one huge page.
    std::size_t capacity = static_cast<std::size_t>(pool.count > kMaxPatterns ? pool.count : kMaxPatterns);
    std::size_t slot_bytes = kPoolSlots * sizeof(PoolSlot);
    std::size_t bytes = slot_bytes + 4 * capacity * sizeof(PatternLanes);
    pool.index_memory = std::unique_ptr<std::byte[], IndexRelease>(
        static_cast<std::byte*>(allocate_index_memory(bytes)), IndexRelease{bytes});
    pool.slots = reinterpret_cast<PoolSlot*>(pool.index_memory.get());
    pool.forms = reinterpret_cast<PatternLanes*>(pool.index_memory.get() + slot_bytes);
    pool.indexed = 0;
    for (std::int32_t k = 0; k < pool.count; ++k) {
        index_pattern(pool, k);
    }
}

}  // namespace

void IndexRelease::operator()(void* memory) const noexcept {
#if defined(__linux__)
    munmap(memory, mapping_size(bytes));
#else
    std::free(memory);
#endif
}

PatternPool pool_init() {
    PatternPool pool;
    // Room for every pattern up front: only what is used is touched, and the
    // table never moves.
    pool.patterns.reserve(kMaxPatterns);
    pool.patterns.push_back(Pattern{});
    pool.count = 1;
    ensure_index(pool);
    return pool;
}

std::uint16_t mirror_group(std::uint16_t word) {
    return static_cast<std::uint16_t>(((word & 0x000F) << 12) | ((word & 0x00F0) << 4) |
                                      ((word & 0x0F00) >> 4) | ((word & 0xF000) >> 12));
}

namespace {

// Appends the cell as a new pattern and indexes it; kPoolFull when the pool
// is full.
[[gnu::noinline]] std::int32_t add_pattern(PatternPool& pool, const Pattern& cell) {
    if (pool.count >= kMaxPatterns) {
        return kPoolFull;
    }
    pool.patterns.push_back(cell);
    std::int32_t k = pool.count++;
    index_pattern(pool, k);
    return k;
}

// The lookup of one cell whose lanes and hash are at hand; the index is
// current.
[[gnu::always_inline]] inline std::int32_t look_up_indexed(PatternPool& pool, const Pattern& cell,
                                                          const Lanes& lanes, std::uint64_t hash) {
    std::uint16_t tag = slot_tag(hash);
    for (std::size_t slot = home_slot(hash); pool.slots[slot].tag != 0;
         slot = (slot + 1) & kSlotMask) {
        const PoolSlot& entry = pool.slots[slot];
        if (entry.tag == tag && same_lanes(pool.forms[form_of(entry.word)], lanes)) {
            return entry.word;
        }
    }
    // No orientation of any stored pattern equals the cell.
    return add_pattern(pool, cell);
}

// Cells are hashed ahead of their lookup, so that what they will read is on
// its way from memory while earlier cells are looked up: the home slot of the
// cell kSlotAhead places on, and the orientation named by the home slot of
// the cell kPatternAhead places on (usually the one it equals).
constexpr std::size_t kHashAhead = 256;
constexpr std::size_t kSlotAhead = 16;
constexpr std::size_t kPatternAhead = 8;

}  // namespace

std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell) {
    ensure_index(pool);
    Lanes lanes = to_lanes(cell);
    return look_up_indexed(pool, cell, lanes, lanes_hash(lanes));
}

std::size_t find_or_add_patterns(PatternPool& pool, const Pattern* cells, std::size_t count,
                                 std::int32_t* words) {
    ensure_index(pool);
    std::uint64_t hashes[kHashAhead];
    for (std::size_t start = 0; start < count; start += kHashAhead) {
        std::size_t n = count - start < kHashAhead ? count - start : kHashAhead;
        for (std::size_t i = 0; i < n; ++i) {
            hashes[i] = lanes_hash(to_lanes(cells[start + i]));
        }
        for (std::size_t i = 0; i < n && i < kSlotAhead; ++i) {
            __builtin_prefetch(&pool.slots[home_slot(hashes[i])]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kSlotAhead < n) {
                __builtin_prefetch(&pool.slots[home_slot(hashes[i + kSlotAhead])]);
            }
            if (i + kPatternAhead < n) {
                std::uint16_t word = pool.slots[home_slot(hashes[i + kPatternAhead])].word;
                __builtin_prefetch(&pool.forms[form_of(word)]);
            }
            const Pattern& cell = cells[start + i];
            std::int32_t word = look_up_indexed(pool, cell, to_lanes(cell), hashes[i]);
            words[start + i] = word;
            if (word == kPoolFull) {
                return start + i;
            }
        }
    }
    return count;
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
    pool.index_memory.reset();
    pool.slots = nullptr;
    pool.forms = nullptr;
    pool.indexed = 0;
}

}  // namespace tileconv
