// The pool's memory: where the patterns, the slots and the forms lie, and the
// move from the small block to the large one.
#include "pool_store.h"

#include <cstring>
#include <new>

#include "pool_lanes.h"
#include "system/memory.h"

namespace tileconv {

namespace {

// A block of the pool's memory: the patterns, the slots, then the forms, which
// fill from the start as patterns are added; so a pool of a few thousand
// patterns touches only the first huge page of the large block. The large
// block is laid in huge pages where the system has them (3 MiB: the
// patterns, the slots, their four forms, the last 2 MiB only written for
// patterns that cells come back to). The move copies at most 32 KiB.
struct Layout {
    std::size_t forms_at = 0;
    std::size_t slots_at = 0;
    std::size_t bytes = 0;
};

Layout layout_for(std::int32_t patterns, std::size_t slots) {
    Layout layout;
    layout.slots_at = static_cast<std::size_t>(patterns) * sizeof(Pattern);
    layout.forms_at = layout.slots_at + slots * sizeof(PoolSlot);
    layout.bytes = layout.forms_at + pattern::kOrientations * static_cast<std::size_t>(patterns) * sizeof(Lanes);
    return layout;
}

void place(PoolStore& store, void* memory, const Layout& layout, std::int32_t capacity) {
    auto* base = static_cast<std::byte*>(memory);
    store.patterns = reinterpret_cast<Pattern*>(base);
    store.forms = reinterpret_cast<std::uint64_t(*)[4]>(base + layout.forms_at);
    store.slots = reinterpret_cast<PoolSlot*>(base + layout.slots_at);
    store.capacity = capacity;
}

// Moves the pool from its small block to the large one, whose slots are
// empty: nothing is indexed there yet.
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
    store.slot_count = kLargeSlots;
    store.used_slots = 0;
    store.indexed = 0;
}

}  // namespace

void store_open(PoolStore& store) {
    Layout layout = layout_for(kSmallPatterns, kSmallSlots);
    store.small_bytes = layout.bytes;
    store.small_memory = allocate_pages(layout.bytes, PageKind::kSmall);
    place(store, store.small_memory, layout, kSmallPatterns);
    store.slot_count = kFirstSlots;
    store.patterns[0] = Pattern{};
    store.count = 1;
}

Reason pool_append(PoolStore& store, const Pattern& cell) {
    if (store.count >= format::kMaxPatterns) {
        return Reason::kTooManyPatterns;
    }
    if (store.count == store.capacity) {
        move_to_large_memory(store);
    }
    store.patterns[store.count++] = cell;
    return Reason::kNone;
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

}  // namespace tileconv
