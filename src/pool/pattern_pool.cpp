#include "pool/pattern_pool.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "pool_lookups.h"
#include "pool_store.h"
#include "system/memory.h"
#include "tileconv/format.h"

namespace tileconv {

namespace {

// A pattern as four 64-bit lanes: lane i holds row 2i in its low half and
// row 2i+1 in its high half, a row being word 2r | word 2r+1 << 16. In that
// form a row's left-right mirror is the reversal of its eight 4-bit groups,
// and each of the scan's tests is the equality of the cell's lanes with the
// stored pattern's lanes turned one way.
using Lanes = std::array<std::uint64_t, 4>;

Lanes to_lanes(const Pattern& p) {
    Lanes q{};
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(sizeof(Pattern) == sizeof(Lanes));
        std::memcpy(q.data(), p.data(), sizeof q);
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            q[i] = static_cast<std::uint64_t>(p[4 * i]) | static_cast<std::uint64_t>(p[4 * i + 1]) << 16 |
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

// Orientation f of a pattern, f being the flags of a map word divided by
// 0x4000: what a cell must equal to get the word k | flags. Bit 0 of f
// mirrors each row, bit 1 reverses the order of the rows. Worked out without
// branches, which a lookup would mispredict for every cell whose orientation
// differs from the last one's.
[[gnu::always_inline]] inline Lanes orientation(const Lanes& p, unsigned f) {
    std::uint64_t mirror_mask = 0 - static_cast<std::uint64_t>(f & 1);
    std::uint64_t reverse_mask = 0 - static_cast<std::uint64_t>((f >> 1) & 1);
    Lanes mirrored;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t turned = swap_rows(reverse_groups(p[i]));
        mirrored[i] = (turned & mirror_mask) | (p[i] & ~mirror_mask);
    }
    Lanes q;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint64_t reversed = swap_rows(mirrored[3 - i]);
        q[i] = (reversed & reverse_mask) | (mirrored[i] & ~reverse_mask);
    }
    return q;
}

[[gnu::always_inline]] inline bool same_lanes(const std::uint64_t* a, const std::uint64_t* b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
}

// Hash of the lanes exactly as they are: equal cells, and only they (up to
// collisions), hash alike. The four products are independent, so the hash
// costs little more than one multiplication's latency. Bit i of a product
// depends on bits 0 to i of its lane: the home slot comes from the top bits,
// which every bit of every lane reaches; the slot's tag from a second mix.
std::uint64_t lanes_hash(const Lanes& q) {
    return (q[0] * 0x9E3779B97F4A7C15ULL) ^ (q[1] * 0xBF58476D1CE4E5B9ULL) ^
           (q[2] * 0x94D049BB133111EBULL) ^ (q[3] * 0xD6E8FEB86659FD93ULL);
}

// What a lookup reads of the store, held in locals so that writing a map
// word (an int32_t, like the store's counts) does not make the compiler read
// the store again; taken afresh after a pattern is added.
struct IndexView {
    const PoolSlot* slots;
    const std::uint64_t (*forms)[4];
    std::size_t mask;
    int shift;
};

IndexView index_view(const PoolStore& store) {
    return {store.slots, store.forms, store.slot_count - 1, 64 - std::countr_zero(store.slot_count)};
}

[[gnu::always_inline]] inline std::size_t home_slot(const IndexView& view, std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> view.shift);
}

// The tag mixes every bit of the hash again: the hash's low and middle bits
// do not depend on the top bits of its lanes (the right half of a pattern's
// last row), so patterns that differ only there would otherwise share tags.
std::uint16_t slot_tag(std::uint64_t hash) {
    return static_cast<std::uint16_t>(((hash * 0xD1B54A32D192ED03ULL) >> 48) | 1);
}

constexpr std::uint16_t kFlagsInTestOrder[4] = {0, format::kMirrorLeftRight, format::kMirrorTopBottom, format::kTurned};
static_assert(format::kMirrorLeftRight == 1 << 14 && format::kMirrorTopBottom == 2 << 14 && format::kTurned == 3 << 14);

// Memory comes in two steps, so a small job touches a few pages and a large
// one takes few page faults: a small block for the first kSmallPatterns
// patterns with a slot table that doubles as it fills; then one block for
// the most patterns a pool can hold and the largest slot table, laid in huge
// pages where the system has them (3 MiB: the patterns, the slots, their
// four forms, the last 2 MiB only written for patterns that cells come back
// to). The move copies at most 32 KiB.
constexpr std::int32_t kSmallPatterns = 1024;
constexpr std::size_t kFirstSlots = 1024;
// Every orientation of every pattern at most half fills the slots.
constexpr std::size_t kSmallSlots = 8 * kSmallPatterns;
constexpr std::size_t kLargeSlots = 8 * static_cast<std::size_t>(format::kMaxPatterns);
static_assert((kLargeSlots & (kLargeSlots - 1)) == 0 && (kSmallSlots & (kSmallSlots - 1)) == 0);

// A block of the pool's memory: the patterns, the slots, then the forms, which
// fill from the start as patterns are added; so a pool of a few thousand
// patterns touches only the first huge page of the large block.
struct Layout {
    std::size_t forms_at = 0;
    std::size_t slots_at = 0;
    std::size_t bytes = 0;
};

Layout layout_for(std::int32_t patterns, std::size_t slots) {
    Layout layout;
    layout.slots_at = static_cast<std::size_t>(patterns) * sizeof(Pattern);
    layout.forms_at = layout.slots_at + slots * sizeof(PoolSlot);
    layout.bytes = layout.forms_at + 4 * static_cast<std::size_t>(patterns) * sizeof(Lanes);
    return layout;
}

void place(PoolStore& store, void* memory, const Layout& layout, std::int32_t capacity) {
    auto* base = static_cast<std::byte*>(memory);
    store.patterns = reinterpret_cast<Pattern*>(base);
    store.forms = reinterpret_cast<std::uint64_t(*)[4]>(base + layout.forms_at);
    store.slots = reinterpret_cast<PoolSlot*>(base + layout.slots_at);
    store.capacity = capacity;
}

// Enters pattern k into the index: one slot per orientation, in the order of
// the scan's tests, skipping an orientation equal to an earlier one, whose
// slot already carries the flags the scan would give. Slots are taken at the
// first free place of their probe run and never freed, so along a run the
// slots of equal orientations keep the order of their patterns: a lookup
// meets the lowest-numbered pattern first, as the scan does.
void index_pattern(PoolStore& store, std::int32_t k) {
    Lanes pattern = to_lanes(store.patterns[k]);
    Lanes forms[4];
    for (unsigned f = 0; f < 4; ++f) {
        forms[f] = orientation(pattern, f);
    }
    // The orientations to enter, and their hashes; their home slots lie far
    // apart in the index, so they are fetched together before the probes.
    IndexView view = index_view(store);
    std::uint64_t hashes[4];
    unsigned fresh[4];
    unsigned fresh_count = 0;
    for (unsigned f = 0; f < 4; ++f) {
        bool repeated = false;
        for (unsigned e = 0; e < f; ++e) {
            repeated = repeated || same_lanes(forms[e].data(), forms[f].data());
        }
        if (!repeated) {
            hashes[f] = lanes_hash(forms[f]);
            __builtin_prefetch(&view.slots[home_slot(view, hashes[f])], 1);
            fresh[fresh_count++] = f;
        }
    }
    for (unsigned i = 0; i < fresh_count; ++i) {
        unsigned f = fresh[i];
        std::size_t slot = home_slot(view, hashes[f]);
        while (store.slots[slot].tag != 0) {
            slot = (slot + 1) & view.mask;
        }
        store.slots[slot] = PoolSlot{slot_tag(hashes[f]), static_cast<std::uint16_t>(k | kFlagsInTestOrder[f])};
        ++store.used_slots;
    }
    store.indexed = k + 1;
}

// Enters every pattern, in order, into an empty slot table of `slot_count`
// slots.
void index_every_pattern(PoolStore& store, std::size_t slot_count) {
    store.slot_count = slot_count;
    store.used_slots = 0;
    store.indexed = 0;
    for (std::int32_t k = 0; k < store.count; ++k) {
        index_pattern(store, k);
    }
}

// Clears the slot table (now `slot_count` slots) and enters every pattern
// again.
void rebuild_index(PoolStore& store, std::size_t slot_count) {
    std::memset(static_cast<void*>(store.slots), 0, slot_count * sizeof(PoolSlot));
    index_every_pattern(store, slot_count);
}

// Moves the pool from its small block to the large one.
void move_to_large_memory(PoolStore& store) {
    Layout layout = layout_for(format::kMaxPatterns, kLargeSlots);
    void* memory = allocate_pages(layout.bytes, PageKind::kLarge);
    Pattern* small_patterns = store.patterns;
    place(store, memory, layout, format::kMaxPatterns);
    std::memcpy(static_cast<void*>(store.patterns), small_patterns,
                static_cast<std::size_t>(store.count) * sizeof(Pattern));
    release_pages(store.small_memory, store.small_bytes, PageKind::kSmall);
    store.small_memory = nullptr;
    store.large_memory = memory;
    store.large_bytes = layout.bytes;
    index_every_pattern(store, kLargeSlots);  // fresh memory: its slots are empty
}

// Brings the index up to date with the table: patterns appended by the
// reference scan are entered now, so a lookup never trusts a stale index.
void catch_up_index(PoolStore& store) {
    while (store.indexed < store.count) {
        if (store.used_slots + 4 > store.slot_count / 2 && store.slot_count < kSmallSlots) {
            rebuild_index(store, store.slot_count * 2);
            continue;
        }
        index_pattern(store, store.indexed);
    }
}

// Appends the cell as a new pattern and indexes it; kPoolFull when the pool
// is full.
[[gnu::noinline]] std::int32_t add_pattern(PoolStore& store, const Pattern& cell) {
    if (!pool_append(store, cell)) {
        return kPoolFull;
    }
    catch_up_index(store);
    return store.count - 1;
}

// The orientation a slot's map word stands for.
[[gnu::always_inline]] inline const std::uint64_t* form_of(const IndexView& view, std::uint16_t word) {
    return view.forms[4 * static_cast<std::size_t>(word & format::kIndexMask) + (word >> 14)];
}

// The forms of a pattern are worked out the first time a cell's hash leads
// to one of them, not when the pattern is added: a run of all new patterns
// then never writes them. Until then they are zero, as the memory came; no
// pattern but the blank one has a zero form, and blank cells never get here.
[[gnu::noinline]] const std::uint64_t* fill_forms(PoolStore& store, std::uint16_t word) {
    std::size_t k = word & format::kIndexMask;
    Lanes pattern = to_lanes(store.patterns[k]);
    for (unsigned f = 0; f < 4; ++f) {
        Lanes form = orientation(pattern, f);
        std::memcpy(store.forms[4 * k + f], form.data(), sizeof form);
    }
    return store.forms[4 * k + (word >> 14)];
}

[[gnu::always_inline]] inline bool is_unfilled(const std::uint64_t* form) {
    return (form[0] | form[1] | form[2] | form[3]) == 0;
}

// The lookup of one cell whose lanes and hash are at hand; the index is
// current. A miss adds the cell and refreshes the view.
[[gnu::always_inline]] inline std::int32_t look_up_indexed(PoolStore& store, IndexView& view, const Pattern& cell,
                                                          const Lanes& lanes, std::uint64_t hash) {
    std::uint16_t tag = slot_tag(hash);
    for (std::size_t slot = home_slot(view, hash); view.slots[slot].tag != 0; slot = (slot + 1) & view.mask) {
        PoolSlot entry = view.slots[slot];
        if (entry.tag == tag) {
            const std::uint64_t* form = form_of(view, entry.word);
            if (is_unfilled(form)) {
                form = fill_forms(store, entry.word);
            }
            if (same_lanes(form, lanes.data())) {
                return entry.word;
            }
        }
    }
    // No orientation of any stored pattern equals the cell.
    std::int32_t word = add_pattern(store, cell);
    view = index_view(store);
    return word;
}

// Cells are hashed ahead of their lookup, so that what they will read is on
// its way from memory while earlier cells are looked up: the home slot of the
// cell kSlotAhead places on, and the form named by the home slot of the
// cell kPatternAhead places on (usually the one it equals).
constexpr std::size_t kHashAhead = 256;
constexpr std::size_t kSlotAhead = 32;
constexpr std::size_t kPatternAhead = 16;

}  // namespace

bool pool_append(PoolStore& store, const Pattern& cell) {
    if (store.count >= format::kMaxPatterns) {
        return false;
    }
    if (store.count == store.capacity) {
        move_to_large_memory(store);
    }
    store.patterns[store.count++] = cell;
    return true;
}

void PoolStoreRelease::operator()(PoolStore* store) const noexcept {
    if (store == nullptr) {
        return;
    }
    if (store->small_memory != nullptr) {
        release_pages(store->small_memory, store->small_bytes, PageKind::kSmall);
    }
    if (store->large_memory != nullptr) {
        release_pages(store->large_memory, store->large_bytes, PageKind::kLarge);
    }
    delete store;
}

PatternPool pool_init() {
    PatternPool pool;
    pool.store.reset(new PoolStore);
    PoolStore& store = *pool.store;
    Layout layout = layout_for(kSmallPatterns, kSmallSlots);
    store.small_bytes = layout.bytes;
    store.small_memory = allocate_pages(layout.bytes, PageKind::kSmall);
    place(store, store.small_memory, layout, kSmallPatterns);
    store.slot_count = kFirstSlots;
    store.patterns[0] = Pattern{};
    store.count = 1;
    index_pattern(store, 0);
    return pool;
}

std::span<const Pattern> pool_patterns(const PatternPool& pool) {
    if (!pool.store) {
        return {};
    }
    return {pool.store->patterns, static_cast<std::size_t>(pool.store->count)};
}

std::uint16_t mirror_group(std::uint16_t word) {
    return static_cast<std::uint16_t>(((word & 0x000F) << 12) | ((word & 0x00F0) << 4) | ((word & 0x0F00) >> 4) |
                                      ((word & 0xF000) >> 12));
}

std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell) {
    std::int32_t word = 0;
    find_or_add_patterns(pool, &cell, 1, &word);
    return word;
}

namespace {

// One batch of at most kHashAhead cells whose hashes are at hand. With
// `fetch_ahead` (a slot table too large for the first-level cache) what later
// cells will read is fetched from memory early; a small table is in the cache
// already, and the fetches would only cost instructions.
template <bool fetch_ahead>
std::size_t look_up_batch(PoolStore& store, const Pattern* cells, const std::uint64_t* hashes, std::size_t n,
                          std::int32_t* words) {
    // A blank cell is pattern 0 as it is, the first test on the first
    // pattern, and most pictures have many, scattered: they get their word
    // here, and the lookups below go through the others alone, so no branch
    // guesses at blank or not.
    std::uint16_t todo[kHashAhead];
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Lanes lanes = to_lanes(cells[i]);
        words[i] = 0;
        todo[m] = static_cast<std::uint16_t>(i);
        m += (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
    }
    IndexView view = index_view(store);
    if constexpr (fetch_ahead) {
        for (std::size_t j = 0; j < m && j < kSlotAhead; ++j) {
            __builtin_prefetch(&view.slots[home_slot(view, hashes[todo[j]])]);
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        if constexpr (fetch_ahead) {
            if (j + kSlotAhead < m) {
                __builtin_prefetch(&view.slots[home_slot(view, hashes[todo[j + kSlotAhead]])]);
            }
            if (j + kPatternAhead < m) {
                __builtin_prefetch(form_of(view, view.slots[home_slot(view, hashes[todo[j + kPatternAhead]])].word));
            }
        }
        std::size_t i = todo[j];
        std::int32_t word = look_up_indexed(store, view, cells[i], to_lanes(cells[i]), hashes[i]);
        words[i] = word;
        if (word == kPoolFull) {
            return i;
        }
    }
    return n;
}

}  // namespace

std::size_t find_or_add_patterns(PatternPool& pool, const Pattern* cells, std::size_t count,
                                 std::int32_t* words) {
    PoolStore& store = *pool.store;
    catch_up_index(store);
    std::uint64_t hashes[kHashAhead];
    for (std::size_t start = 0; start < count; start += kHashAhead) {
        std::size_t n = count - start < kHashAhead ? count - start : kHashAhead;
        for (std::size_t i = 0; i < n; ++i) {
            hashes[i] = lanes_hash(to_lanes(cells[start + i]));
        }
        std::size_t done = store.slot_count > kSmallSlots
                               ? look_up_batch<true>(store, cells + start, hashes, n, words + start)
                               : look_up_batch<false>(store, cells + start, hashes, n, words + start);
        if (done < n) {
            return start + done;
        }
    }
    return count;
}

void pool_release(PatternPool& pool) { pool.store.reset(); }

}  // namespace tileconv
