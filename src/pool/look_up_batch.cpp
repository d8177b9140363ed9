// The indexed lookup of a run of cells: hashed ahead in batches, blank cells
// answered at once, what later cells will read fetched from memory early.
#include "pool_index.h"
#include "pool_lookups.h"

namespace tileconv {

namespace {

// Cells are hashed ahead of their lookup, so that what they will read is on
// its way from memory while earlier cells are looked up: the home slot of the
// cell kSlotAhead places on, and the form named by the home slot of the
// cell kPatternAhead places on (usually the one it equals).
constexpr std::size_t kHashAhead = 256;
constexpr std::size_t kSlotAhead = 32;
constexpr std::size_t kPatternAhead = 16;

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
        std::int32_t word = look_up_indexed(store, view, cells[i], to_lanes(cells[i]), hashes[i]);
        words[i] = word;
        if (word == kPoolFull) {
            return i;
        }
    }
    return n;
}

}  // namespace

std::size_t find_or_add_patterns(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words) {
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

std::int32_t find_or_add_pattern(PatternPool& pool, const Pattern& cell) {
    std::int32_t word = 0;
    find_or_add_patterns(pool, &cell, 1, &word);
    return word;
}

}  // namespace tileconv
