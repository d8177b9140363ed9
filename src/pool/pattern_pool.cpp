// The pattern pool: its face (set up, look up, the patterns in order,
// release), the hash index over every orientation of every stored pattern,
// and the batched lookup of a run of cells through it.
//
// A map of the pool's files:
//   pattern_pool.cpp   this file: the face, the index and the batched lookup
//   pool_store.h/.cpp  the memory the patterns, the slots and their forms lie in
//   pool_lanes.h       a pattern as four 64-bit lanes: turning, comparing, hashing
//   reference_scan.h/.cpp  the plain scan that defines every answer; it looks
//                      cells up instead of the index when the store's
//                      reference_scan switch is on
//
// Every lookup, of a run or of one cell, by the index or by the scan, gives
// a Reason: kNone, or kTooManyPatterns when a cell would need pattern number
// 16384; the map words come back through one out-parameter.
#include "pool/pattern_pool.h"

#include <bit>
#include <cstring>

#include "pool_lanes.h"
#include "pool_store.h"
#include "reference_scan.h"
#include "system/bits.h"
#include "tileconv/pattern.h"

namespace tileconv {

namespace {

// A build with TILECONV_REFERENCE_POOL converts with the reference scan: the
// baseline the benchmark times the index against.
#ifdef TILECONV_REFERENCE_POOL
constexpr bool kReferenceScanBuild = true;
#else
constexpr bool kReferenceScanBuild = false;
#endif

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

TILECONV_ALWAYS_INLINE std::size_t home_slot(const IndexView& view, std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> view.shift);
}

// The tag mixes every bit of the hash again: the hash's low and middle bits
// do not depend on the top bits of its lanes (the right half of a pattern's
// last row), so patterns that differ only there would otherwise share tags.
std::uint16_t slot_tag(std::uint64_t hash) {
    return static_cast<std::uint16_t>(((hash * 0xD1B54A32D192ED03ULL) >> 48) | 1);
}

// The orientation a slot's map word stands for.
TILECONV_ALWAYS_INLINE const std::uint64_t* form_of(const IndexView& view, std::uint16_t word) {
    return view.forms[pattern::kOrientations * static_cast<std::size_t>(pattern::index_of(word)) +
                      static_cast<std::size_t>(pattern::orientation_of(word))];
}

TILECONV_ALWAYS_INLINE bool is_unfilled(const std::uint64_t* form) {
    return (form[0] | form[1] | form[2] | form[3]) == 0;
}

// Enters pattern k into the index: one slot per orientation, in the order of
// pattern::Orientation (the order a cell is tried in), skipping an
// orientation equal to an earlier one, whose slot already carries the map
// word the reference scan would give. Slots are taken at the first free place
// of their probe run and never freed, so along a run the slots of equal
// orientations keep the order of their patterns: a lookup meets the
// lowest-numbered pattern first, as the scan does.
void index_pattern(PoolStore& store, std::int32_t k) {
    Lanes pattern = to_lanes(store.patterns[k]);
    Lanes forms[pattern::kOrientations];
    for (int o = 0; o < pattern::kOrientations; ++o) {
        forms[o] = orientation(pattern, static_cast<pattern::Orientation>(o));
    }
    // The orientations to enter, and their hashes; their home slots lie far
    // apart in the index, so they are fetched together before the probes.
    IndexView view = index_view(store);
    std::uint64_t hashes[pattern::kOrientations];
    int fresh[pattern::kOrientations];
    int fresh_count = 0;
    for (int o = 0; o < pattern::kOrientations; ++o) {
        bool repeated = false;
        for (int e = 0; e < o; ++e) {
            repeated = repeated || same_lanes(forms[e].data(), forms[o].data());
        }
        if (!repeated) {
            hashes[o] = lanes_hash(forms[o]);
            prefetch_for_write(&view.slots[home_slot(view, hashes[o])]);
            fresh[fresh_count++] = o;
        }
    }
    for (int i = 0; i < fresh_count; ++i) {
        int o = fresh[i];
        std::size_t slot = home_slot(view, hashes[o]);
        while (store.slots[slot].tag != 0) {
            slot = (slot + 1) & view.mask;
        }
        store.slots[slot] =
            PoolSlot{slot_tag(hashes[o]), pattern::map_word(k, static_cast<pattern::Orientation>(o))};
        ++store.used_slots;
    }
    store.indexed = k + 1;
}

// Clears the slot table (now `slot_count` slots) and enters every pattern
// again, in order.
void rebuild_index(PoolStore& store, std::size_t slot_count) {
    std::memset(static_cast<void*>(store.slots), 0, slot_count * sizeof(PoolSlot));
    store.slot_count = slot_count;
    store.used_slots = 0;
    store.indexed = 0;
    for (std::int32_t k = 0; k < store.count; ++k) {
        index_pattern(store, k);
    }
}

// Enters pattern 0 .. count-1 not yet in the index, growing the small slot
// table as it fills: patterns appended by the reference scan, or every
// pattern after the move to the large block, so a lookup never trusts a
// stale index.
void catch_up_index(PoolStore& store) {
    while (store.indexed < store.count) {
        if (store.used_slots + pattern::kOrientations > store.slot_count / 2 && store.slot_count < kSmallSlots) {
            rebuild_index(store, store.slot_count * 2);
            continue;
        }
        index_pattern(store, store.indexed);
    }
}

// The forms of a pattern are worked out the first time a cell's hash leads
// to one of them, not when the pattern is added: a run of all new patterns
// then never writes them. Until then they are zero, as the memory came; no
// pattern but the blank one has a zero form, and blank cells never get here.
// Returns the form of the map word.
TILECONV_NOINLINE const std::uint64_t* fill_forms(PoolStore& store, std::uint16_t word) {
    std::size_t k = static_cast<std::size_t>(pattern::index_of(word));
    Lanes lanes = to_lanes(store.patterns[k]);
    for (int o = 0; o < pattern::kOrientations; ++o) {
        Lanes form = orientation(lanes, static_cast<pattern::Orientation>(o));
        std::memcpy(store.forms[pattern::kOrientations * k + static_cast<std::size_t>(o)], form.data(),
                    sizeof form);
    }
    return store.forms[pattern::kOrientations * k + static_cast<std::size_t>(pattern::orientation_of(word))];
}

// Appends the cell as a new pattern, indexes it and gives its map word.
TILECONV_NOINLINE Reason add_pattern(PoolStore& store, const Pattern& cell, std::int32_t& word) {
    Reason appended = pool_append(store, cell);
    if (appended != Reason::kNone) {
        return appended;
    }
    catch_up_index(store);
    word = store.count - 1;
    return Reason::kNone;
}

// The lookup of one cell whose lanes and hash are at hand; the index is
// current. A miss adds the cell and refreshes the view.
TILECONV_ALWAYS_INLINE Reason look_up_indexed(PoolStore& store, IndexView& view, const Pattern& cell,
                                              const Lanes& lanes, std::uint64_t hash, std::int32_t& word) {
    std::uint16_t tag = slot_tag(hash);
    for (std::size_t slot = home_slot(view, hash); view.slots[slot].tag != 0; slot = (slot + 1) & view.mask) {
        PoolSlot entry = view.slots[slot];
        if (entry.tag == tag) {
            const std::uint64_t* form = form_of(view, entry.word);
            if (is_unfilled(form)) {
                form = fill_forms(store, entry.word);
            }
            if (same_lanes(form, lanes.data())) {
                word = entry.word;
                return Reason::kNone;
            }
        }
    }
    // No orientation of any stored pattern equals the cell.
    Reason added = add_pattern(store, cell, word);
    view = index_view(store);
    return added;
}

// Cells are hashed ahead of their lookup, so that what they will read is on
// its way from memory while earlier cells are looked up: the home slot of the
// cell kSlotAhead places on, and the form named by the home slot of the
// cell kPatternAhead places on (usually the one it equals).
constexpr std::size_t kHashAhead = 256;
constexpr std::size_t kSlotAhead = 32;
constexpr std::size_t kPatternAhead = 16;

// One batch of at most kHashAhead cells whose hashes are at hand; `looked_up`
// is how many got their word. With `fetch_ahead` (a slot table too large for
// the first-level cache) what later cells will read is fetched from memory
// early; a small table is in the cache already, and the fetches would only
// cost instructions.
template <bool fetch_ahead>
Reason look_up_batch(PoolStore& store, const Pattern* cells, const std::uint64_t* hashes, std::size_t n,
                     std::int32_t* words, std::size_t& looked_up) {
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
            prefetch_for_read(&view.slots[home_slot(view, hashes[todo[j]])]);
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        if constexpr (fetch_ahead) {
            if (j + kSlotAhead < m) {
                prefetch_for_read(&view.slots[home_slot(view, hashes[todo[j + kSlotAhead]])]);
            }
            if (j + kPatternAhead < m) {
                prefetch_for_read(
                    form_of(view, view.slots[home_slot(view, hashes[todo[j + kPatternAhead]])].word));
            }
        }
        std::size_t i = todo[j];
        Reason found = look_up_indexed(store, view, cells[i], to_lanes(cells[i]), hashes[i], words[i]);
        if (found != Reason::kNone) {
            looked_up = i;
            return found;
        }
    }
    looked_up = n;
    return Reason::kNone;
}

Reason look_up_by_index(PoolStore& store, const Pattern* cells, std::size_t count, std::int32_t* words,
                        std::size_t& looked_up) {
    catch_up_index(store);
    std::uint64_t hashes[kHashAhead];
    for (std::size_t start = 0; start < count; start += kHashAhead) {
        std::size_t n = count - start < kHashAhead ? count - start : kHashAhead;
        for (std::size_t i = 0; i < n; ++i) {
            hashes[i] = lanes_hash(to_lanes(cells[start + i]));
        }
        std::size_t done = 0;
        Reason found = store.slot_count > kSmallSlots
                           ? look_up_batch<true>(store, cells + start, hashes, n, words + start, done)
                           : look_up_batch<false>(store, cells + start, hashes, n, words + start, done);
        if (found != Reason::kNone) {
            looked_up = start + done;
            return found;
        }
    }
    looked_up = count;
    return Reason::kNone;
}

Reason look_up_by_scan(PoolStore& store, const Pattern* cells, std::size_t count, std::int32_t* words,
                       std::size_t& looked_up) {
    for (looked_up = 0; looked_up < count; ++looked_up) {
        Reason found = scan_look_up(store, cells[looked_up], words[looked_up]);
        if (found != Reason::kNone) {
            return found;
        }
    }
    return Reason::kNone;
}

}  // namespace

PatternPool pool_init() {
    PatternPool pool;
    pool.store.reset(new PoolStore);
    store_open(*pool.store);
    pool.store->reference_scan = kReferenceScanBuild;
    catch_up_index(*pool.store);
    return pool;
}

std::span<const Pattern> pool_patterns(const PatternPool& pool) {
    if (!pool.store) {
        return {};
    }
    return {pool.store->patterns, static_cast<std::size_t>(pool.store->count)};
}

Reason pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words,
                    std::size_t& looked_up) {
    PoolStore& store = *pool.store;
    return store.reference_scan ? look_up_by_scan(store, cells, count, words, looked_up)
                                : look_up_by_index(store, cells, count, words, looked_up);
}

void pool_release(PatternPool& pool) { pool.store.reset(); }

}  // namespace tileconv
