// The hash index: entering patterns, growing the small slot table, filling a
// pattern's forms when a lookup first needs them, adding a new pattern.
#include "pool_index.h"

#include <cstring>

namespace tileconv {

namespace {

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

}  // namespace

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
const std::uint64_t* fill_forms(PoolStore& store, std::uint16_t word) {
    std::size_t k = static_cast<std::size_t>(pattern::index_of(word));
    Lanes lanes = to_lanes(store.patterns[k]);
    for (int o = 0; o < pattern::kOrientations; ++o) {
        Lanes form = orientation(lanes, static_cast<pattern::Orientation>(o));
        std::memcpy(store.forms[pattern::kOrientations * k + static_cast<std::size_t>(o)], form.data(),
                    sizeof form);
    }
    return store.forms[pattern::kOrientations * k + static_cast<std::size_t>(pattern::orientation_of(word))];
}

std::int32_t add_pattern(PoolStore& store, const Pattern& cell) {
    if (!pool_append(store, cell)) {
        return kPoolFull;
    }
    catch_up_index(store);
    return store.count - 1;
}

}  // namespace tileconv
