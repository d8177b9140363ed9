// The plain definitions of a pattern's pixels and orientations, against
// patterns worked out by hand.
#include <gtest/gtest.h>

#include "tileconv/pattern.h"

namespace {

using tileconv::Pattern;
namespace pattern = tileconv::pattern;
using pattern::Orientation;

// Row y of a pattern from eight hex digits, left pixel first.
Pattern from_rows(const char* const rows[8]) {
    Pattern p{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            char c = rows[y][x];
            // Digits map through c - '0' and capital letters through c - 'A' + 10, so 'C' gives
            // 12; each row string must hold at least eight characters.
            pattern::set_pixel(p, x, y, c <= '9' ? c - '0' : c - 'A' + 10);
        }
    }
    return p;
}

TEST(Pattern, PixelsLieWhereTheStoredBytesPutThem) {
    // Row 0 "12345678" stored little-endian is the bytes 12 34 56 78: words
    // 0x3412 and 0x7856.
    const char* const rows[8] = {"12345678", "00000000", "00000000", "00000000",
                                 "00000000", "00000000", "00000000", "9ABCDEF0"};
    Pattern p = from_rows(rows);
    // Each row takes two 16-bit words, so row y is p[2y] and p[2y+1]. The first pixel of a pair is
    // the high nibble of its byte, so pixel (0,0) = 1 comes from 0x12, the low byte of 0x3412.
    EXPECT_EQ(p[0], 0x3412);
    EXPECT_EQ(p[1], 0x7856);
    // Row 7 "9ABCDEF0" is the bytes 9A BC DE F0, which gives p[14] = 0xBC9A and p[15] = 0xF0DE.
    EXPECT_EQ(p[14], 0xBC9A);
    EXPECT_EQ(p[15], 0xF0DE);
    EXPECT_EQ(pattern::pixel(p, 0, 0), 1);
    EXPECT_EQ(pattern::pixel(p, 3, 0), 4);
    // Pixel (7,7) is the final '0' of row 7 and pixel (6,7) is its 'F', so the last word's low
    // byte 0xDE does not hold them.
    EXPECT_EQ(pattern::pixel(p, 7, 7), 0);
    EXPECT_EQ(pattern::pixel(p, 6, 7), 0xF);
}

// The expected patterns are made by hand from plain. Left-right mirrors each row, top-bottom
// reverses the order of the rows, and turned does both.
TEST(Pattern, EachOrientationHasItsFlagsNameAndTurn) {
    const char* const plain[8] = {"12000000", "30000000", "00000000", "00000000",
                                  "00000000", "00000000", "00000000", "0000000F"};
    const char* const left_right[8] = {"00000021", "00000003", "00000000", "00000000",
                                       "00000000", "00000000", "00000000", "F0000000"};
    const char* const top_bottom[8] = {"0000000F", "00000000", "00000000", "00000000",
                                       "00000000", "00000000", "30000000", "12000000"};
    const char* const turned[8] = {"F0000000", "00000000", "00000000", "00000000",
                                   "00000000", "00000000", "00000003", "00000021"};
    struct Case {
        Orientation orientation;
        const char* const* rows;
        std::uint16_t flags;
        const char* name;
    };
    // The flags are bit 14 for left-right and bit 15 for top-bottom, and turned sets both; the
    // check on order expects the enum values 0 to 3 in this listed order.
    const Case cases[] = {
        {Orientation::kAsIs, plain, 0x0000, "as-is"},
        {Orientation::kLeftRight, left_right, 0x4000, "left-right"},
        {Orientation::kTopBottom, top_bottom, 0x8000, "top-bottom"},
        {Orientation::kTurned, turned, 0xC000, "turned"},
    };
    Pattern p = from_rows(plain);
    int order = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.orientation), order++);
        EXPECT_EQ(pattern::turned(p, c.orientation), from_rows(c.rows));
        EXPECT_EQ(pattern::flags_of(c.orientation), c.flags);
        EXPECT_EQ(pattern::name_of(c.orientation), c.name);
        // The index 0x2ABC stays below 0x4000, so it shares no bit with the flags; for kTurned the
        // word is 0x2ABC | 0xC000 = 0xEABC, and both the index and the orientation must be read
        // back from it.
        tileconv::MapWord word = pattern::map_word(0x2ABC, c.orientation);
        EXPECT_EQ(word, 0x2ABC | c.flags);
        EXPECT_EQ(pattern::orientation_of(word), c.orientation);
        EXPECT_EQ(pattern::index_of(word), 0x2ABC);
        // Turning twice the same way gives the pattern back.
        EXPECT_EQ(pattern::turned(pattern::turned(p, c.orientation), c.orientation), p);
    }
}

}  // namespace
