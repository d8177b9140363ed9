// Inside the pattern pool: the hash index over every orientation of every
// stored pattern, and the lookup of one cell in it. Only the pool's own files
// include this.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "pool_lanes.h"
#include "pool_lookups.h"
#include "pool_store.h"
#include "system/bits.h"
#include "tileconv/pattern.h"

namespace tileconv {

// What a lookup reads of the store, held in locals so that writing a map
// word (an int32_t, like the store's counts) does not make the compiler read
// the store again; taken afresh after a pattern is added.
struct IndexView {
    const PoolSlot* slots;
    const std::uint64_t (*forms)[4];
    std::size_t mask;
    int shift;
};

inline IndexView index_view(const PoolStore& store) {
    return {store.slots, store.forms, store.slot_count - 1, 64 - std::countr_zero(store.slot_count)};
}

TILECONV_ALWAYS_INLINE std::size_t home_slot(const IndexView& view, std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> view.shift);
}

// The tag mixes every bit of the hash again: the hash's low and middle bits
// do not depend on the top bits of its lanes (the right half of a pattern's
// last row), so patterns that differ only there would otherwise share tags.
inline std::uint16_t slot_tag(std::uint64_t hash) {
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

// Enters pattern 0 .. count-1 not yet in the index, growing the small slot
// table as it fills: patterns appended by the reference scan, or every
// pattern after the move to the large block, so a lookup never trusts a
// stale index.
void catch_up_index(PoolStore& store);

// Fills the forms of the pattern of the map word (pool_store.h) and returns
// the word's.
TILECONV_NOINLINE const std::uint64_t* fill_forms(PoolStore& store, std::uint16_t word);

// Appends the cell as a new pattern and indexes it; kPoolFull when the pool
// is full.
TILECONV_NOINLINE std::int32_t add_pattern(PoolStore& store, const Pattern& cell);

// The lookup of one cell whose lanes and hash are at hand; the index is
// current. A miss adds the cell and refreshes the view.
TILECONV_ALWAYS_INLINE std::int32_t look_up_indexed(PoolStore& store, IndexView& view, const Pattern& cell,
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

}  // namespace tileconv
