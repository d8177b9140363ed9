#include "draw.h"
#include "bmp_write.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/run_tool.h"
#include "tileconv/pattern.h"
#include "view_kit.h"

namespace {

using tileview::Pattern;
using tileview::ViewRecord;

// The pattern of the hex rows given, top row first, encoded by hand: pixels
// p0 p1 p2 p3 make the word (p2 * 16 + p3) * 256 + p0 * 16 + p1.
Pattern pattern_of(const std::vector<std::string>& rows) {
    Pattern pattern{};
    for (int r = 0; r < 8; ++r) {
        for (int h = 0; h < 2; ++h) {
            int p[4];
            for (int i = 0; i < 4; ++i) {
                p[i] = std::stoi(rows[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(4 * h + i), 1),
                                 nullptr, 16);
            }
            pattern[static_cast<std::size_t>(2 * r + h)] =
                static_cast<std::uint16_t>((p[2] * 16 + p[3]) * 256 + p[0] * 16 + p[1]);
        }
    }
    return pattern;
}

// The drawn record as hex rows, for comparing with a picture written out.
std::vector<std::string> drawn_rows(const ViewRecord& record, const std::vector<Pattern>& patterns) {
    std::vector<std::string> rows;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(record.columns * 8));
    for (std::int64_t y = 0; y < record.rows * 8; ++y) {
        tileview::draw_record_row(record, patterns, y, row.data());
        std::string text;
        for (std::uint8_t index : row) {
            text += "0123456789ABCDEF"[index & 0xF];
        }
        rows.push_back(text);
    }
    return rows;
}

TEST(Draw, PatternPixelsFollowTheWordLayout) {
    Pattern pattern{};
    pattern[0] = 0x3412;   // row 0, pixels 0-3: 1 2 3 4
    pattern[1] = 0x7856;   // row 0, pixels 4-7: 5 6 7 8
    pattern[15] = 0xF000;  // row 7, pixel 6
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(tileconv::pattern::pixel(pattern, x, 0), x + 1) << x;
    }
    EXPECT_EQ(tileconv::pattern::pixel(pattern, 6, 7), 15);
    EXPECT_EQ(tileconv::pattern::pixel(pattern, 7, 7), 0);
}

// One asymmetric pattern under each of the four map words: the flags turn it
// left-right, top-bottom and turned; index 0 is the blank pattern.
TEST(Draw, MapWordsApplyTheirMirrorFlags) {
    std::vector<Pattern> patterns = {Pattern{}, pattern_of({"12000000", "30000000", "00000000", "00000000",
                                                            "00000000", "00000000", "00000000", "0000000F"})};
    ViewRecord record;
    record.columns = 5;
    record.rows = 1;
    record.map = {0x0001, 0x4001, 0x8001, 0xC001, 0x0000};
    // The blanks only set the five cells apart.
    std::vector<std::string> expected = {
        "12000000 00000021 0000000F F0000000 00000000", "30000000 00000003 00000000 00000000 00000000",
        "00000000 00000000 00000000 00000000 00000000", "00000000 00000000 00000000 00000000 00000000",
        "00000000 00000000 00000000 00000000 00000000", "00000000 00000000 00000000 00000000 00000000",
        "00000000 00000000 30000000 00000003 00000000", "0000000F F0000000 12000000 00000021 00000000",
    };
    std::vector<std::string> drawn = drawn_rows(record, patterns);
    for (std::string& row : drawn) {
        for (std::size_t at = 8; at < row.size(); at += 9) {
            row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), ' ');
        }
    }
    EXPECT_EQ(drawn, expected);
}

TEST(Draw, SheetPutsSixteenPatternsToARow) {
    std::vector<Pattern> patterns(17, Pattern{});
    patterns[15][0] = 0x0010;   // pixel (0, 0) = 1
    patterns[16][15] = 0x0F00;  // pixel (7, 7) = 15
    ASSERT_EQ(tileview::sheet_height(patterns), 16);
    EXPECT_EQ(tileview::sheet_height(std::vector<Pattern>(16)), 8);

    std::vector<std::uint8_t> row(128, 0xEE);
    tileview::draw_sheet_row(patterns, 0, row.data());
    EXPECT_EQ(row[15 * 8], 1);
    tileview::draw_sheet_row(patterns, 15, row.data());
    EXPECT_EQ(row[7], 15);
    // The slots after the last pattern are index 0, not left as they were.
    EXPECT_EQ(std::count(row.begin() + 8, row.end(), 0), 120);
}

TEST(Draw, BmpLimitsAndColourWidening) {
    struct Size {
        std::int64_t width;
        std::int64_t height;
        bool fits;
    };
    const Size sizes[] = {
        {8, 8, true},           {0, 8, false},        {8, 0, false},         {0x7FFFFFFF, 1, true},
        {0x80000000, 1, false}, {65536, 65535, true}, {65536, 65536, false},  // 4 GiB of pixels: past the 32-bit file size
    };
    for (const Size& size : sizes) {
        EXPECT_EQ(tileview::bmp_size_fits(size.width, size.height), size.fits)
            << size.width << " x " << size.height;
    }
    EXPECT_EQ(tileview::bmp_colour_entry(0x0F80), (std::array<std::uint8_t, 4>{0x00, 0x88, 0xFF, 0x00}));
    EXPECT_EQ(tileview::bmp_colour_entry(0x031F), (std::array<std::uint8_t, 4>{0xFF, 0x11, 0x33, 0x00}));
}

TEST(Draw, WritesABottomUpSixteenColourBmp) {
    testkit::ScratchDir dir;
    std::vector<Pattern> patterns = {Pattern{}, pattern_of({"12345678", "00000000", "00000000", "00000000",
                                                            "00000000", "00000000", "00000000", "9ABCDEF0"})};
    ViewRecord record;
    record.columns = 1;
    record.rows = 2;
    record.map = {0x0001, 0x8001};
    for (std::size_t i = 0; i < 16; ++i) {
        record.colours[i] = static_cast<std::uint16_t>(i << 8 | (15 - i));
    }
    std::string path = (dir.path / "hero.bmp").string();
    tileview::Failure written = tileview::write_record_bmp(path, record, patterns);
    ASSERT_FALSE(written.failed()) << written.detail;

    testkit::DrawnPicture picture = testkit::read_drawn_bmp(dir.read("hero.bmp"));
    ASSERT_EQ(picture.problem, "");
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 16);
    EXPECT_EQ(picture.colours[0], 0x00000Fu * 17);
    EXPECT_EQ(picture.colours[15], 0x0F0000u * 17);
    // Row 0 is the top: the plain cell's first row, then at the bottom of the
    // top-bottom mirror, the same row again.
    EXPECT_EQ(picture.at(0, 0), 1);
    EXPECT_EQ(picture.at(7, 0), 8);
    EXPECT_EQ(picture.at(0, 7), 9);
    EXPECT_EQ(picture.at(0, 8), 9);
    EXPECT_EQ(picture.at(6, 8), 15);
    EXPECT_EQ(picture.at(0, 15), 1);
    EXPECT_EQ(picture.at(7, 15), 8);

    written = tileview::write_record_bmp((dir.path / "no-such-dir" / "x.bmp").string(), record, patterns);
    EXPECT_EQ(written.problem, tileview::Problem::kCannotCreate);
    EXPECT_NE(tileview::failure_text(written).find("cannot create"), std::string::npos) << written.detail;
}

}  // namespace
