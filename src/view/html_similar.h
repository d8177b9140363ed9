// The page's "Nearly the same" section: the groups of patterns within a few
// pixels of each other, each pair drawn side by side from the pattern sheet
// with its differing pixels marked, and the cells that use each pattern.
#pragma once

#include <string>
#include <vector>

#include "similar.h"
#include "view_document.h"

namespace tileview {

// Screen pixels per pattern pixel in the section's drawings.
inline constexpr int kSimilarScale = 10;

// CSS rules of the section.
std::string similar_style();

// The section for `pairs` (as similar_pairs gives them for `most_pixels`).
// Its drawings are cut out of the pattern sheet, `sheet_file`, so the
// page loads no picture besides the ones tileview wrote.
std::string similar_section(const ViewDocument& document, const std::vector<SimilarPair>& pairs, int most_pixels,
                            const std::string& sheet_file);

}  // namespace tileview
