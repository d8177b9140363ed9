// Near pairs gathered into groups for the page: patterns joined by a chain
// of near pairs form one group, and redrawing the group's cells as one
// pattern would save the group's size minus one. Also where each pattern is
// used, so the artist can find the cells to redraw.
#pragma once

#include <cstdint>
#include <vector>

#include "similar.h"
#include "view_document.h"

namespace tileview {

struct SimilarGroup {
    std::vector<std::uint16_t> patterns;  // ascending
    // size - 1 of the group's pairs that join all its patterns, taking the
    // fewest pixels first (a spanning tree); these are the pairs drawn.
    std::vector<SimilarPair> links;
    std::int64_t pairs = 0;  // every pair within the group, links included
    int fewest_pixels = 0;

    std::int64_t saves() const { return static_cast<std::int64_t>(patterns.size()) - 1; }
};

// The groups of `pairs` (sorted as similar_pairs sorts them), the one saving
// the most first, then the one with the fewest differing pixels in a pair,
// then by the lowest pattern number.
std::vector<SimilarGroup> similar_groups(const std::vector<SimilarPair>& pairs, std::size_t pattern_count);

// One record's cells that use a pattern, in any orientation.
struct PatternUse {
    std::size_t record = 0;  // index in the document
    std::int64_t cells = 0;
    std::vector<std::int64_t> first_cells;  // up to kListedCells, as row * columns + column
};

inline constexpr std::size_t kListedCells = 4;

// For each pattern that `wanted` marks, the records whose cells use it, in
// record order; an empty list for the others.
std::vector<std::vector<PatternUse>> pattern_uses(const ViewDocument& document, const std::vector<bool>& wanted);

}  // namespace tileview
