// Patterns that nearly match: pairs a < b of the table such that some
// orientation of b (as it is, mirrored left-right, mirrored top-bottom,
// turned) differs from a in at least 1 and at most K pixels.
// Such cells cost a pattern each where a redrawn pixel or two would let the
// converter store them once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tileconv/pattern.h"
#include "view_document.h"

namespace tileview {

using tileconv::pattern::Orientation;

// The most pixels `--similar=K` and the page allow: with more, pairs stop
// looking alike and the search stops being quick.
inline constexpr int kMostSimilarPixels = 8;

struct SimilarPair {
    std::uint16_t a = 0;  // the lower pattern number
    std::uint16_t b = 0;
    Orientation orientation = Orientation::kAsIs;  // b turned this way is nearly a
    std::uint8_t pixels = 0;                       // pixels that differ, 1..K
};

// Every pair within `most_pixels` (1..kMostSimilarPixels): the orientation
// with the fewest differing pixels, the first in the order of Orientation
// when several tie, and orientations under which the two are the same (0
// pixels, which the converter never writes) left out. Sorted by pixels, then
// a, then b.
//
// Two patterns within K pixels agree on at least one of K + 1 disjoint
// blocks of pixels, so only patterns that share a block's contents with an
// orientation of b are compared with it.
std::vector<SimilarPair> similar_pairs(const std::vector<Pattern>& patterns, int most_pixels);

// The same list by the definition: every pair, every orientation, pixel by
// pixel. The oracle of the fast search's tests.
std::vector<SimilarPair> similar_pairs_plain(const std::vector<Pattern>& patterns, int most_pixels);

// One line per pair, "a b orientation pixels\n", as --similar prints them.
std::string similar_lines(const std::vector<SimilarPair>& pairs);

}  // namespace tileview
