#include <gtest/gtest.h>

#include <random>

#include "pool/pattern_pool.h"
#include "pool_lanes.h"
#include "pool/pool_kit.h"
#include "tileconv/format.h"
#include "tileconv/pattern.h"

namespace tileconv {
namespace {

// Pattern with no symmetry: row 0 "12345678", row 7 "00000009".
const Pattern kPlain = {0x3412, 0x7856, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0000, 0x0900};
// Its left-right mirror: row 0 "87654321", row 7 "90000000".
const Pattern kLeftRight = {0x6587, 0x2143, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0090, 0x0000};
// Top-bottom: row 0 "00000009", row 7 "12345678".
const Pattern kTopBottom = {0x0000, 0x0900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3412, 0x7856};
// Turned: row 0 "90000000", row 7 "87654321".
const Pattern kTurned = {0x0090, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x6587, 0x2143};

// The left-right mirror reverses the four pixels of each word and swaps the
// two words of each row: a word w in the left half of a row comes back as
// the right half's, its pixels in reverse order.
TEST(PatternOrientations, LeftRightReversesTheFourPixelsOfAWord) {
    struct Case {
        std::uint16_t word, mirrored;
    } cases[] = {{0x3412, 0x2143}, {0x0000, 0x0000}, {0xF000, 0x000F}, {0x1234, 0x4321}};
    for (const Case& c : cases) {
        Pattern p{};
        p[0] = c.word;
        EXPECT_EQ(pattern::turned(p, pattern::Orientation::kLeftRight)[1], c.mirrored) << std::hex << c.word;
    }
}

// The lanes in which the index turns patterns give what the plain definition
// gives, for every orientation of random patterns, sparse ones among them.
TEST(PatternOrientations, TheLanesTurnAPatternAsThePlainDefinitionDoes) {
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 5000; ++trial) {
        Pattern p{};
        for (std::uint16_t& word : p) {
            word = static_cast<std::uint16_t>(trial % 3 == 0 ? random() & random() & random() : random());
        }
        for (int o = 0; o < pattern::kOrientations; ++o) {
            auto turn = static_cast<pattern::Orientation>(o);
            ASSERT_EQ(orientation(to_lanes(p), turn), to_lanes(pattern::turned(p, turn)))
                << "trial " << trial << ", " << pattern::name_of(turn);
        }
    }
}

TEST(PatternPool, StartsWithTheBlankPattern) {
    PatternPool pool = pool_init();
    ASSERT_EQ(pool_count(pool), 1);
    EXPECT_EQ(pool_patterns(pool).size(), 1u);
    EXPECT_EQ(pool_patterns(pool)[0], Pattern{});
    EXPECT_EQ(word_of(pool, Pattern{}), 0x0000);
    EXPECT_EQ(pool_count(pool), 1);
}

TEST(PatternPool, MirroredCellsShareTheStoredPatternWithFlags) {
    PatternPool pool = pool_init();
    EXPECT_EQ(word_of(pool, kPlain), 0x0001);
    EXPECT_EQ(pool_count(pool), 2);
    struct Case {
        const char* what;
        Pattern cell;
        std::int32_t word;
    } cases[] = {
        {"same", kPlain, 0x0001},
        {"left-right", kLeftRight, 0x4001},
        {"top-bottom", kTopBottom, 0x8001},
        {"turned", kTurned, 0xC001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_of(pool, c.cell), c.word) << c.what;
    }
    EXPECT_EQ(pool_count(pool), 2);
    EXPECT_EQ(pool_patterns(pool)[1], kPlain);
}

TEST(PatternPool, ANewPatternIsStoredAsTheCellItself) {
    PatternPool pool = pool_init();
    EXPECT_EQ(word_of(pool, kTurned), 0x0001);
    EXPECT_EQ(pool_patterns(pool)[1], kTurned);
    EXPECT_EQ(word_of(pool, kPlain), 0xC001);
}

TEST(PatternPool, TestOrderDecidesTheFlagsOfSymmetricPatterns) {
    // Row 3 "11111111": symmetric left-right, not top-bottom.
    Pattern bar{};
    bar[6] = bar[7] = 0x1111;
    // Rows 3 and 4 "12000000": symmetric top-bottom only. Its left-right mirror
    // is also its turn, and the left-right test comes first.
    Pattern band{};
    band[6] = band[8] = 0x0012;
    Pattern band_mirrored{};
    band_mirrored[7] = band_mirrored[9] = 0x2100;
    // Symmetric every way: the plain index wins.
    Pattern frame{};
    for (int j = 0; j < 16; ++j) {
        frame[j] = 0x5555;
    }

    PatternPool pool = pool_init();
    EXPECT_EQ(word_of(pool, bar), 0x0001);
    EXPECT_EQ(word_of(pool, band), 0x0002);
    EXPECT_EQ(word_of(pool, frame), 0x0003);

    Pattern bar_top_bottom{};
    bar_top_bottom[8] = bar_top_bottom[9] = 0x1111;  // row 4
    struct Case {
        const char* what;
        Pattern cell;
        std::int32_t word;
    } cases[] = {
        {"left-right symmetric, same", bar, 0x0001},  {"left-right symmetric, turned", bar_top_bottom, 0x8001},
        {"top-bottom symmetric, same", band, 0x0002}, {"top-bottom symmetric, mirrored", band_mirrored, 0x4002},
        {"fully symmetric", frame, 0x0003},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_of(pool, c.cell), c.word) << c.what;
    }
    EXPECT_EQ(pool_count(pool), 4);
}

// Cells whose every test fails at the first word: word 0 is the number,
// word 1 all pixels 15, the rest blank.
Pattern numbered_cell(int k) {
    Pattern cell{};
    cell[0] = static_cast<std::uint16_t>(k);
    cell[1] = 0xFFFF;
    return cell;
}

TEST(PatternPool, GrowsOnePatternPerAdditionUpToTheLimit) {
    PatternPool pool = pool_init();
    for (int k = 1; k < format::kMaxPatterns; ++k) {
        ASSERT_EQ(word_of(pool, numbered_cell(k)), k);
        ASSERT_EQ(pool_count(pool), k + 1);
        ASSERT_EQ(pool_patterns(pool).size(), static_cast<std::size_t>(k + 1));
    }
    EXPECT_EQ(pool_count(pool), 16384);
    // A full pool still finds what it holds, but takes nothing more.
    EXPECT_EQ(word_of(pool, numbered_cell(16383)), 16383);
    EXPECT_EQ(word_of(pool, numbered_cell(16384)), std::nullopt);
    EXPECT_EQ(pool_count(pool), 16384);
}

}  // namespace
}  // namespace tileconv
