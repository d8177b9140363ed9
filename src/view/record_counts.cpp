#include "record_counts.h"

#include <algorithm>

#include "tileconv/pattern.h"

namespace tileview {

std::vector<RecordCounts> count_records(const ViewDocument& document) {
    std::vector<RecordCounts> all;
    all.reserve(document.records.size());
    std::uint32_t highest_before = 0;  // pattern 0 is in the table from the start
    // For the patterns above highest_before: whether a cell of this record
    // already named it, so later cells count as reuse.
    std::vector<bool> met(document.patterns.size(), false);
    for (const ViewRecord& record : document.records) {
        RecordCounts counts;
        // The count of each orientation, in the order of pattern::Orientation.
        std::int64_t* const by_orientation[tileconv::pattern::kOrientations] = {&counts.as_is, &counts.left_right,
                                                                                &counts.top_bottom,
                                                                                &counts.turned};
        std::uint32_t highest = highest_before;
        for (MapWord word : record.map) {
            auto index = static_cast<std::uint32_t>(tileconv::pattern::index_of(word));
            ++counts.cells;
            if (index == 0) {
                ++counts.blank;
                continue;
            }
            if (index > highest_before && index < met.size() && !met[index]) {
                met[index] = true;
                highest = std::max(highest, index);
                continue;  // the cell that added the pattern
            }
            ++*by_orientation[static_cast<std::size_t>(tileconv::pattern::orientation_of(word))];
        }
        counts.added = highest - highest_before;
        highest_before = highest;
        all.push_back(counts);
    }

    // The one record using each pattern, or kShared.
    constexpr std::size_t kUnused = static_cast<std::size_t>(-1);
    constexpr std::size_t kShared = static_cast<std::size_t>(-2);
    std::vector<std::size_t> user(document.patterns.size(), kUnused);
    for (std::size_t r = 0; r < document.records.size(); ++r) {
        for (MapWord word : document.records[r].map) {
            auto index = static_cast<std::size_t>(tileconv::pattern::index_of(word));
            if (index < user.size()) {
                std::size_t& first = user[index];
                first = first == kUnused || first == r ? r : kShared;
            }
        }
    }
    for (std::size_t p = 1; p < user.size(); ++p) {
        if (user[p] != kUnused && user[p] != kShared) {
            ++all[user[p]].own;
        }
    }
    return all;
}

RecordCounts sum_counts(const std::vector<RecordCounts>& counts) {
    RecordCounts total;
    for (const RecordCounts& c : counts) {
        total.cells += c.cells;
        total.blank += c.blank;
        total.added += c.added;
        total.as_is += c.as_is;
        total.left_right += c.left_right;
        total.top_bottom += c.top_bottom;
        total.turned += c.turned;
        total.own += c.own;
    }
    return total;
}

}  // namespace tileview
