/*
 * Checks parse_output_text against the converter's exact text. Each record is a palette block of
 * 16 colour words, a map block of rows and width and height defines; after them come an empty
 * line, MAX_PCG and the pattern table. A hand-made 2 x 2 record over two patterns is read back
 * whole with either line end. Single lines are then altered, or the text is cut or extended, to
 * check that each deviation fails as kMalformed at the expected line with a telling message.
 */
#include "parse_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tileview::Failure;
using tileview::ViewDocument;

// One record "hero" of 2 x 2 cells over a two-pattern table, as the converter
// writes it. Line numbers are those the cases below refer to.
std::vector<std::string> hero_lines() {
    // The map holds pattern 1 four times, with the two top bits of each word as mirror flags.
    // Every value line ends in ", ", and the two patterns of 16 words take two table rows each.
    return {
        "short pal_hero[]={",                                                  // 1
        "\t0x0000, 0x0111, 0x0222, 0x0333, 0x0444, 0x0555, 0x0666, 0x0777, ",  // 2
        "\t0x0888, 0x0999, 0x0AAA, 0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0F80, ",  // 3
        "};",                                                                  // 4
        "unsigned short hero[]={",                                             // 5
        "\t0x0001, 0x4001, ",                                                  // 6
        "\t0x8001, 0xC001, ",                                                  // 7
        "};",                                                                  // 8
        "#define W_hero 2",                                                    // 9
        "#define H_hero 2",                                                    // 10
        "",                                                                    // 11
        "#define MAX_PCG 2",                                                   // 12
        "unsigned short PCG_DAT[]={",                                          // 13
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, ",  // 14
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, ",  // 15
        "\t0x3412, 0x7856, 0x0010, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, ",  // 16
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x000F, ",  // 17
        "};",                                                                  // 18
    };
}

// line_end follows every line, the last one too, as the converter writes it.
std::string join(const std::vector<std::string>& lines, const std::string& line_end) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + line_end;
    }
    return text;
}

TEST(ParseOutput, ReadsRecordAndTableWithEitherLineEnd) {
    // Both line ends must give the same document; SCOPED_TRACE names which one failed.
    for (const char* line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end[0] == '\r' ? "CR LF" : "LF");
        ViewDocument document;
        Failure error = tileview::parse_output_text(join(hero_lines(), line_end), document);
        ASSERT_FALSE(error.failed()) << error.line << ": " << error.detail;
        ASSERT_EQ(document.records.size(), 1u);
        const tileview::ViewRecord& hero = document.records[0];
        EXPECT_EQ(hero.name, "hero");
        // Lines count from 1: line is the palette header's line and first_map_line the first map
        // row's.
        EXPECT_EQ(hero.line, 1);
        EXPECT_EQ(hero.colours[1], 0x0111);
        EXPECT_EQ(hero.colours[15], 0x0F80);
        EXPECT_EQ(hero.columns, 2);
        EXPECT_EQ(hero.rows, 2);
        EXPECT_EQ(hero.first_map_line, 6);
        EXPECT_EQ(hero.map, (std::vector<std::uint16_t>{0x0001, 0x4001, 0x8001, 0xC001}));
        ASSERT_EQ(document.patterns.size(), 2u);
        // Pattern 0 comes from rows 14 and 15 and must be all zero.
        EXPECT_EQ(document.patterns[0], tileview::Pattern{});
        EXPECT_EQ(document.patterns[1][0], 0x3412);
        EXPECT_EQ(document.patterns[1][2], 0x0010);
        EXPECT_EQ(document.patterns[1][15], 0x000F);
    }
}

// Records without cells, as the converter writes them for a width or height
// of zero or less, and a last line without its line end.
TEST(ParseOutput, ReadsRecordsWithoutCells) {
    // flat has a height of 0 and no map rows. thin has a width of -1 and two rows holding only a
    // tab, which read as two rows of zero columns. The text stops right after its last "};".
    std::string text =
        "short pal_flat[]={\n"
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \n"
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \n"
        "};\n"
        "unsigned short flat[]={\n"
        "};\n"
        "#define W_flat 3\n"
        "#define H_flat 0\n"
        "short pal_thin[]={\n"
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \n"
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \n"
        "};\n"
        "unsigned short thin[]={\n"
        "\t\n"
        "\t\n"
        "};\n"
        "#define W_thin -1\n"
        "#define H_thin 2\n"
        "\n"
        "#define MAX_PCG 1\n"
        "unsigned short PCG_DAT[]={\n"
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \n"
        "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \n"
        "};";
    ViewDocument document;
    Failure error = tileview::parse_output_text(text, document);
    ASSERT_FALSE(error.failed()) << error.line << ": " << error.detail;
    ASSERT_EQ(document.records.size(), 2u);
    EXPECT_EQ(document.records[0].rows, 0);
    EXPECT_EQ(document.records[1].rows, 2);
    EXPECT_EQ(document.records[1].columns, 0);
    EXPECT_TRUE(document.records[1].map.empty());
}

// One fixture line replaced or removed, the line the error must name, and a piece of its message.
struct LineFault {
    const char* what;
    int line;                 // the fixture line replaced
    const char* replacement;  // nullptr: the line is removed
    int reported_line;
    const char* fragment;  // expected in the message
};

TEST(ParseOutput, RejectsLinesTheConverterDoesNotWrite) {
    const LineFault faults[] = {
        {"palette header", 1, "short pal_hero[]= {", 1, "palette header"},
        {"name with a blank", 1, "short pal_he ro[]={", 1, "blank"},
        {"seven colours", 2, "\t0x0000, 0x0111, 0x0222, 0x0333, 0x0444, 0x0555, 0x0666, ", 2,
         "expected 8 values, found 7"},
        {"lower-case hex", 3, "\t0x0888, 0x0999, 0x0aaa, 0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0F80, ", 3,
         "column 18"},
        {"no blank after the last value", 3, "\t0x0888, 0x0999, 0x0AAA, 0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0F80,",
         3, "column 58"},
        {"colour word past 12 bits", 2, "\t0x1000, 0x0111, 0x0222, 0x0333, 0x0444, 0x0555, 0x0666, 0x0777, ", 2,
         "0x0FFF"},
        {"stray CR", 4, "};\r\r", 4, "expected \"};\""},
        {"map of another name", 5, "unsigned short villain[]={", 5, "unsigned short hero[]={"},
        {"map row without tab", 6, "0x0001, 0x4001, ", 6, "map row"},
        {"ragged map", 7, "\t0x8001, 0xC001, 0x0000, ", 7, "holds 3 words, the first holds 2"},
        {"map word past the table", 7, "\t0x8001, 0xC005, ", 7, "word 2 points at pattern 5"},
        {"width define disagrees", 9, "#define W_hero 3", 9, "W_hero is 3"},
        {"height define disagrees", 10, "#define H_hero 1", 10, "H_hero is 1"},
        {"leading zero", 9, "#define W_hero 02", 9, "#define W_hero n"},
        {"define of another name", 10, "#define H_villain 2", 10, "#define H_hero n"},
        {"no empty line", 11, nullptr, 11, "palette header"},
        {"no patterns", 12, "#define MAX_PCG 0", 12, "1 to 16384"},
        {"more patterns announced", 12, "#define MAX_PCG 3", 18, "ends before the 3 patterns"},
        {"fewer patterns announced", 12, "#define MAX_PCG 1", 16, "expected \"};\""},
        {"pattern 0 not blank", 14, "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0100, ", 14,
         "pattern 0 is not blank"},
        {"nine pattern words", 15, "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, ",
         15, "expected 8 values, found 9"},
    };
    // Each fault starts from a fresh fixture joined with CR LF, so only the altered line differs.
    // Fixture lines count from 1, hence the minus one.
    for (const LineFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        std::vector<std::string> lines = hero_lines();
        if (fault.replacement == nullptr) {
            lines.erase(lines.begin() + (fault.line - 1));
        } else {
            lines[static_cast<std::size_t>(fault.line - 1)] = fault.replacement;
        }
        ViewDocument document;
        Failure error = tileview::parse_output_text(join(lines, "\r\n"), document);
        EXPECT_EQ(error.problem, tileview::Problem::kMalformed);
        EXPECT_EQ(error.line, fault.reported_line) << error.detail;
        EXPECT_NE(error.detail.find(fault.fragment), std::string::npos) << error.detail;
    }
}

TEST(ParseOutput, RejectsCutOffOrExtendedFiles) {
    const std::vector<std::string> lines = hero_lines();
    std::string whole = join(lines, "\r\n");
    std::vector<std::string> first_ten(lines.begin(), lines.begin() + 10);
    std::vector<std::string> first_thirteen(lines.begin(), lines.begin() + 13);
    // Line 8 alone ends in LF; line 4 alone ends in CR LF.
    std::string lf_at_8 = join(first_thirteen, "\r\n");
    lf_at_8.replace(lf_at_8.find("};\r\n#define"), 4, "};\n");
    lf_at_8 += join(std::vector<std::string>(lines.begin() + 13, lines.end()), "\r\n");
    std::vector<std::string> cr_at_4 = lines;
    cr_at_4[3] += '\r';
    struct Case {
        const char* what;
        std::string text;
        int reported_line;
        const char* fragment;
    };
    const Case cases[] = {
        {"empty file", "", 1, "ends before the pattern table"},
        {"run that stopped early", join(first_ten, "\r\n"), 11, "ends before the pattern table"},
        {"cut in the table", join(first_thirteen, "\r\n"), 14, "pattern words"},
        {"cut in a value", whole.substr(0, whole.size() - 10), 17, "column"},
        {"end-of-file byte", whole + "\x1A", 19, "text after"},
        {"one more line", whole + "\r\n", 19, "text after"},
        {"an LF among CR LF", lf_at_8, 8, "ends in LF alone, the lines before it in CR LF"},
        {"a CR LF among LF", join(cr_at_4, "\n"), 4, "ends in CR LF, the lines before it in LF alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewDocument document;
        Failure error = tileview::parse_output_text(c.text, document);
        EXPECT_EQ(error.problem, tileview::Problem::kMalformed);
        EXPECT_EQ(error.line, c.reported_line) << error.detail;
        EXPECT_NE(error.detail.find(c.fragment), std::string::npos) << error.detail;
    }
}

// The converter ends every line; a file that lost only its last line end
// (CR LF, or the LF of it) still holds everything.
TEST(ParseOutput, AcceptsALastLineWithoutItsLineEnd) {
    std::string whole = join(hero_lines(), "\r\n");
    for (std::size_t cut : {1u, 2u}) {
        SCOPED_TRACE(cut);
        ViewDocument document;
        Failure error = tileview::parse_output_text(whole.substr(0, whole.size() - cut), document);
        EXPECT_FALSE(error.failed()) << error.line << ": " << error.detail;
    }
    // In a file of LF line ends a CR is no line end.
    std::string lf = join(hero_lines(), "\n");
    lf.back() = '\r';
    ViewDocument document;
    Failure error = tileview::parse_output_text(lf, document);
    EXPECT_EQ(error.problem, tileview::Problem::kMalformed);
    EXPECT_EQ(error.line, 18);
}

}  // namespace
