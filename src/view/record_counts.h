// What each record contributed to the pattern table and how its cells use it,
// as the HTML page shows them. Patterns are appended in the order cells are
// met, so a record added exactly the patterns numbered above the highest
// number any earlier record used, and the first cell naming such a number is
// the one that added it.
#pragma once

#include <cstdint>
#include <vector>

#include "view_document.h"

namespace tileview {

struct RecordCounts {
    std::int64_t cells = 0;
    std::int64_t blank = 0;       // pattern 0, whatever the flags
    std::int64_t added = 0;       // patterns new to the table
    std::int64_t as_is = 0;       // cells reusing an earlier pattern unturned
    std::int64_t left_right = 0;  // ... mirrored left-right (0x4000)
    std::int64_t top_bottom = 0;  // ... mirrored top-bottom (0x8000)
    std::int64_t turned = 0;      // ... turned (0xC000)
    // Patterns this record's cells use and no other record's: what the
    // table would lose without it. Pattern 0 is in the table whatever the
    // records, so it is never counted.
    std::int64_t own = 0;
};

// One entry per record, in order. Every cell is counted once: cells = blank +
// the cells that added a pattern + as_is + left_right + top_bottom + turned.
// Summed over the records, `own` counts the patterns that one record alone
// uses.
std::vector<RecordCounts> count_records(const ViewDocument& document);

// The counts of all records added up.
RecordCounts sum_counts(const std::vector<RecordCounts>& counts);

}  // namespace tileview
