/*
 * Tests the job list scan by loading text into a RunContext with set_job_list_text and calling
 * read_job_record until it returns -1, keeping each call's field count and a copy of the record it
 * left. The parameterised cases compare each such pair with an expected count and field values.
 * The same context is reused across calls, so fields a short record does not convert keep what the
 * record before it held. Each case's description also becomes its test name.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "job_scan.h"

namespace tileconv {
namespace {

// One step of a scan: the field count read_job_record returned and the record as it stood after
// that call.
struct Scan {
    int converted;
    JobRecord record;
};

std::vector<Scan> scan_all(const std::string& text) {
    RunContext context;
    set_job_list_text(context.job_list, text);
    std::vector<Scan> scans;
    // At most 100 calls, so a scan that never returns -1 ends the test instead of hanging it.
    for (int guard = 0; guard < 100; ++guard) {
        // -1 marks the end of the text; any other value is the number of fields converted for this
        // record, 0 to 6 in these cases.
        int converted = read_job_record(context);
        if (converted == -1) {
            break;
        }
        // The record is copied here because the next call overwrites the context's record in
        // place.
        scans.push_back({converted, context.record});
    }
    return scans;
}

// One expected step; the strings are compared by content with the record's bitmap_name and name.
struct Expected {
    int converted;
    const char* bitmap;
    std::int32_t x, y, width, height;
    const char* name;
};

struct ScanCase {
    const char* what;
    std::string text;
    std::vector<Expected> scans;
};

// Shown for a failing case; gtest's fallback dumps the struct's raw bytes,
// padding included, which memcheck reports as reads of uninitialised memory.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.what; }

class JobListScan : public testing::TestWithParam<ScanCase> {};

TEST_P(JobListScan, ReadsRecordsAsTheCScanDoes) {
    const ScanCase& c = GetParam();
    std::vector<Scan> scans = scan_all(c.text);
    // Sizes are checked first, so indexing c.scans by the scan index stays in range.
    ASSERT_EQ(scans.size(), c.scans.size());
    for (std::size_t i = 0; i < scans.size(); ++i) {
        const Expected& e = c.scans[i];
        const Scan& s = scans[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.converted, e.converted);
        EXPECT_EQ(s.record.bitmap_name, e.bitmap);
        EXPECT_EQ(s.record.x, e.x);
        EXPECT_EQ(s.record.y, e.y);
        EXPECT_EQ(s.record.width, e.width);
        EXPECT_EQ(s.record.height, e.height);
        EXPECT_EQ(s.record.name, e.name);
    }
}

// 300-character tokens, to check that a name or file name of that length comes back whole.
const std::string kLongName(300, 'n');
const std::string kLongFile(300, 'b');

INSTANTIATE_TEST_SUITE_P(
    Cases, JobListScan,
    testing::Values(
        ScanCase{"empty", "", {}}, ScanCase{"only whitespace", " \t\r\n\n\v\f ", {}},
        ScanCase{"two records on a line",
                 "a.bmp 0 0 8 8 one b.bmp 8 16 24 32 two\n",
                 {{6, "a.bmp", 0, 0, 8, 8, "one"}, {6, "b.bmp", 8, 16, 24, 32, "two"}}},
        ScanCase{"one record over six lines", "a.bmp\n1\n2\n3\n4\nname\n", {{6, "a.bmp", 1, 2, 3, 4, "name"}}},
        ScanCase{"CR LF lines",
                 "a.bmp 1 2 3 4 one\r\nb.bmp 5 6 7 8 two\r\n",
                 {{6, "a.bmp", 1, 2, 3, 4, "one"}, {6, "b.bmp", 5, 6, 7, 8, "two"}}},
        ScanCase{"0x1A ends the text",
                 std::string("a.bmp 1 2 3 4 one\n\x1A"
                             "b.bmp 5 6 7 8 two\n"),
                 {{6, "a.bmp", 1, 2, 3, 4, "one"}}},
        ScanCase{"0x1A inside a token cuts it",
                 std::string("a.bmp 1 2 3 4 on\x1A"
                             "e"),
                 {{6, "a.bmp", 1, 2, 3, 4, "on"}}},
        ScanCase{"short last record keeps the previous name",
                 "a.bmp 1 2 3 4 one\nb.bmp 5 6 7 8\n",
                 {{6, "a.bmp", 1, 2, 3, 4, "one"}, {5, "b.bmp", 5, 6, 7, 8, "one"}}},
        ScanCase{"first record short: missing fields stay empty", "a.bmp 1 2", {{3, "a.bmp", 1, 2, 0, 0, ""}}},
        ScanCase{"a word where a number belongs starts the next record",
                 "a.bmp 1 2 x.bmp 3 4 5 6 seven\n",
                 {{3, "a.bmp", 1, 2, 0, 0, ""}, {6, "x.bmp", 3, 4, 5, 6, "seven"}}},
        ScanCase{"digits stop at a letter, which starts the next field",
                 "a.bmp 12abc 1 2 3 n\n",
                 {{2, "a.bmp", 12, 0, 0, 0, ""}, {4, "abc", 1, 2, 3, 0, ""}, {1, "n", 1, 2, 3, 0, ""}}},
        ScanCase{"signs", "a.bmp +5 -6 -0 +0 n\n", {{6, "a.bmp", 5, -6, 0, 0, "n"}}},
        ScanCase{"a lone sign is consumed",
                 "a.bmp 1 - 2 3 4 n\n",
                 {{2, "a.bmp", 1, 0, 0, 0, ""}, {3, "2", 3, 4, 0, 0, ""}, {1, "n", 3, 4, 0, 0, ""}}},
        ScanCase{"out-of-range numbers are clamped",
                 "a.bmp 2147483647 2147483648 -2147483648 -99999999999999999999999 n\n"
                 "b.bmp 99999999999999999999999999999999999999 0 0 0 m\n",
                 {{6, "a.bmp", INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, "n"},
                  {6, "b.bmp", INT32_MAX, 0, 0, 0, "m"}}},
        ScanCase{"long tokens are read whole",
                 "a.bmp 1 2 3 4 " + kLongName + " " + kLongFile + " 5 6 7 8 x",
                 {{6, "a.bmp", 1, 2, 3, 4, kLongName.c_str()}, {6, kLongFile.c_str(), 5, 6, 7, 8, "x"}}}),
    [](const testing::TestParamInfo<ScanCase>& info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // character becomes '_', e.g. "CR LF lines" gives "CR_LF_lines"; two descriptions must not
        // map to the same name.
        std::string name;
        for (char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(JobListScan, NulEndsTheStoredValueButNotTheToken) {
    // The length is given explicitly so the string keeps the bytes after each embedded NUL.
    // "a\0b.bmp" and "x\0.bin" are each read as one token, but the stored values stop at the NUL,
    // giving "a" and "x" and a single record of six fields.
    std::vector<Scan> scans = scan_all(std::string("a\0b.bmp 1 2 3 4 x\0.bin", 23));
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].converted, 6);
    EXPECT_EQ(scans[0].record.bitmap_name, "a");
    EXPECT_EQ(scans[0].record.name, "x");
}

}  // namespace
}  // namespace tileconv
