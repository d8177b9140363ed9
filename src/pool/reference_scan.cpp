// The reference lookup: the definition every faster lookup must agree with,
// in the plain terms of tileconv/pattern.h.
#include "reference_scan.h"

#include "tileconv/pattern.h"

namespace tileconv {

namespace {

// Whether the cell is the stored pattern as the orientation shows it: the
// definition itself, pixel by pixel, stopping at the first that differs
// (most stored patterns differ from a cell at once).
bool shows_as(const Pattern& stored, pattern::Orientation orientation, const Pattern& cell) {
    for (int y = 0; y < pattern::kSide; ++y) {
        for (int x = 0; x < pattern::kSide; ++x) {
            if (pattern::turned_pixel(stored, orientation, x, y) != pattern::pixel(cell, x, y)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Every stored pattern in its order, each in the four orientations in theirs.
Reason scan_look_up(PoolStore& store, const Pattern& cell, std::int32_t& word) {
    for (std::int32_t k = 0; k < store.count; ++k) {
        for (int o = 0; o < pattern::kOrientations; ++o) {
            auto orientation = static_cast<pattern::Orientation>(o);
            if (shows_as(store.patterns[k], orientation, cell)) {
                word = pattern::map_word(k, orientation);
                return Reason::kNone;
            }
        }
    }
    Reason appended = pool_append(store, cell);
    if (appended != Reason::kNone) {
        return appended;
    }
    word = store.count - 1;
    return Reason::kNone;
}

}  // namespace tileconv
