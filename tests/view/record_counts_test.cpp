// What the HTML page counts per record: blank cells, patterns added, and the
// cells that reuse an earlier pattern in each of the four turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_counts.h"

namespace {

using tileview::RecordCounts;
using tileview::ViewDocument;
using tileview::ViewRecord;

ViewDocument document_of(const std::vector<std::vector<tileview::MapWord>>& maps, std::size_t patterns) {
    ViewDocument document;
    for (const auto& map : maps) {
        ViewRecord record;
        record.columns = static_cast<std::int64_t>(map.size());
        record.rows = map.empty() ? 0 : 1;
        record.map = map;
        document.records.push_back(record);
    }
    document.patterns.resize(patterns);
    return document;
}

void expect_counts(const RecordCounts& got, const RecordCounts& want, const std::string& label) {
    EXPECT_EQ(got.cells, want.cells) << label;
    EXPECT_EQ(got.blank, want.blank) << label;
    EXPECT_EQ(got.added, want.added) << label;
    EXPECT_EQ(got.as_is, want.as_is) << label;
    EXPECT_EQ(got.left_right, want.left_right) << label;
    EXPECT_EQ(got.top_bottom, want.top_bottom) << label;
    EXPECT_EQ(got.turned, want.turned) << label;
    EXPECT_EQ(got.own, want.own) << label;
}

// The cell that first names a new pattern added it; a later cell naming it,
// in the same record or a later one, reuses it in the turn its flags say. A
// blank cell is blank whatever its flags.
TEST(RecordCounts, AddedAndReusedAcrossRecords) {
    ViewDocument document = document_of(
        {
            {0x0000, 0x0001, 0x4001, 0x8001, 0xC001, 0x0002, 0x0001},  // adds 1 and 2
            {0x0003, 0x0002, 0x4002, 0x0000, 0xC003, 0x0004},          // adds 3 and 4
            {0x8004, 0x0001, 0x4000},                                  // adds nothing
            {},                                                        // no cells
            {0x0005, 0x4005},                                          // adds 5
        },
        6);
    std::vector<RecordCounts> counts = tileview::count_records(document);
    ASSERT_EQ(counts.size(), 5u);
    // Patterns 1, 2 and 4 are shared; 3 is the second record's own, 5 the
    // fifth's; the blank pattern 0 is nobody's.
    //                     cells blank added as_is lr tb turned own
    expect_counts(counts[0], {7, 1, 2, 1, 1, 1, 1, 0}, "first");
    expect_counts(counts[1], {6, 1, 2, 1, 1, 0, 1, 1}, "second");
    expect_counts(counts[2], {3, 1, 0, 1, 0, 1, 0, 0}, "third");
    expect_counts(counts[3], {0, 0, 0, 0, 0, 0, 0, 0}, "empty");
    expect_counts(counts[4], {2, 0, 1, 0, 1, 0, 0, 1}, "fifth");
    expect_counts(tileview::sum_counts(counts), {18, 3, 5, 3, 3, 2, 2, 2}, "total");
}

}  // namespace
