// The search for patterns that nearly match: the lines it prints for a table
// worked out by hand, and the fast search against the plain all-pairs
// definition on random tables full of the cases that trip it up; then the
// groups the page makes of the pairs, and where each pattern is used.
#include "similar.h"
#include "similar_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "similar_blocks.h"
#include "tileconv/pattern.h"
#include "tileconv/pattern_lanes.h"

namespace {

using tileview::Pattern;
using tileview::SimilarPair;
namespace pattern = tileconv::pattern;
using pattern::Orientation;

using Grid = std::array<std::array<int, 8>, 8>;  // [y][x], colours 0-15

Pattern pattern_of(const Grid& grid) {
    Pattern p{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            pattern::set_pixel(p, x, y, grid[y][x]);
        }
    }
    return p;
}

Grid grid_of(const Pattern& p) {
    Grid grid{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            grid[y][x] = pattern::pixel(p, x, y);
        }
    }
    return grid;
}

// The grid turned as a map word's flags would draw it.
Grid turned(const Grid& grid, int orientation) {
    return grid_of(pattern::turned(pattern_of(grid), static_cast<Orientation>(orientation)));
}

// The pixels in which a and b turned each of the four ways differ.
std::array<int, 4> distances(const Pattern& a, const Pattern& b) {
    std::array<int, 4> d{};
    Grid ga = grid_of(a);
    for (int o = 0; o < 4; ++o) {
        Grid gb = turned(grid_of(b), o);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                d[static_cast<std::size_t>(o)] += ga[y][x] != gb[y][x];
            }
        }
    }
    return d;
}

// A pattern with no symmetry: a diagonal stroke and a corner dot.
Grid face_grid() {
    Grid face{};
    for (int i = 0; i < 8; ++i) {
        face[i][i] = 3;
        face[i][(i + 3) % 8] = 5;
    }
    face[0][7] = 9;
    return face;
}

TEST(Similar, LinesForATableWorkedOutByHand) {
    const Grid face = face_grid();
    Grid stray = turned(face, 1);  // face mirrored left-right, then a stray dot
    stray[4][1] = 12;
    Grid shadow = face;  // face with a shadow three pixels long
    shadow[6][0] = shadow[6][1] = shadow[6][2] = 1;
    Grid far = face;  // nine pixels off: past the largest K
    for (int x = 0; x < 8; ++x) {
        far[2][x] = 14;
    }
    far[3][0] = 14;
    Grid speck{};
    speck[7][6] = 2;
    Grid twin{};  // left-right symmetric: as-is and left-right tie
    twin[0][0] = twin[0][7] = 4;
    twin[1][3] = twin[1][4] = 4;

    const std::vector<Pattern> patterns = {Pattern{},          pattern_of(face), pattern_of(stray),
                                           pattern_of(shadow), pattern_of(far),  pattern_of(speck),
                                           pattern_of(twin)};
    const std::pair<int, const char*> cases[] = {
        {1,
         "0 5 as-is 1\n"
         "1 2 left-right 1\n"},
        {2,
         "0 5 as-is 1\n"
         "1 2 left-right 1\n"},
        {4,
         "0 5 as-is 1\n"
         "1 2 left-right 1\n"
         "1 3 as-is 3\n"
         "0 6 as-is 4\n"
         "2 3 left-right 4\n"},
        // face and far stay apart; the twin is 5 pixels from the speck
        // in all four orientations, and as-is wins the tie.
        {8,
         "0 5 as-is 1\n"
         "1 2 left-right 1\n"
         "1 3 as-is 3\n"
         "0 6 as-is 4\n"
         "2 3 left-right 4\n"
         "5 6 as-is 5\n"},
    };
    for (const auto& [k, lines] : cases) {
        EXPECT_EQ(tileview::similar_lines(tileview::similar_pairs(patterns, k)), lines) << "K = " << k;
        EXPECT_EQ(tileview::similar_lines(tileview::similar_pairs_plain(patterns, k)), lines) << "K = " << k;
    }
}

// Each orientation by its name: the face mirrored top-bottom with a stray
// dot, and turned with two.
TEST(Similar, TopBottomAndTurnedPairsAreNamedSo) {
    const Grid face = face_grid();
    Grid upside_down = turned(face, 2);
    upside_down[4][1] = 12;
    Grid turned_face = turned(face, 3);
    turned_face[1][5] = 12;
    turned_face[6][7] = 12;
    const std::vector<Pattern> patterns = {Pattern{}, pattern_of(face), pattern_of(upside_down),
                                           pattern_of(turned_face)};
    const char* lines =
        "1 2 top-bottom 1\n"
        "1 3 turned 2\n";
    EXPECT_EQ(tileview::similar_lines(tileview::similar_pairs(patterns, 2)), lines);
    EXPECT_EQ(tileview::similar_lines(tileview::similar_pairs_plain(patterns, 2)), lines);
}

// The fast form of a pattern (its lanes) against the plain definitions: the
// pixels' places, each orientation's turn, and the count of differing pixels, on
// random patterns and on copies touched in up to 160 random places, so that every
// count from none to all is met.
TEST(SimilarBlocks, FastFormsEqualThePlainDefinitions) {
    std::mt19937 random(20);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    std::array<bool, 65> counts_met{};
    for (int round = 0; round < 3000; ++round) {
        Pattern a{};
        for (std::uint16_t& word : a) {
            word = static_cast<std::uint16_t>(random());
        }
        Pattern b = a;
        int touches = round % 160;
        for (int i = 0; i < touches; ++i) {
            pattern::set_pixel(b, below(8), below(8), below(16));
        }
        if (round % 7 == 0) {
            for (std::uint16_t& word : b) {
                word = static_cast<std::uint16_t>(~word);  // every pixel differs
            }
        }
        const tileconv::Lanes pa = tileconv::to_lanes(a);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                namespace lanes = tileconv::lanes;
                ASSERT_EQ(static_cast<int>(pa[lanes::lane_of_pixel(y)] >> lanes::lane_shift(x, y) & 0xF),
                          pattern::pixel(a, x, y))
                    << "(" << x << ", " << y << ")";
            }
        }
        for (int o = 0; o < pattern::kOrientations; ++o) {
            const auto orientation = static_cast<Orientation>(o);
            SCOPED_TRACE(std::string(pattern::name_of(orientation)) + ", round " + std::to_string(round));
            const tileconv::Lanes turned_b = tileconv::orientation(tileconv::to_lanes(b), orientation);
            ASSERT_EQ(turned_b, tileconv::to_lanes(pattern::turned(b, orientation)));
            int plain = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    plain += pattern::pixel(a, x, y) != pattern::turned_pixel(b, orientation, x, y);
                }
            }
            ASSERT_EQ(tileview::differing_pixels(pa, turned_b), plain);
            counts_met[static_cast<std::size_t>(plain)] = true;
        }
    }
    EXPECT_EQ(std::count(counts_met.begin(), counts_met.end(), true), 65);
}

// Random tables built to hold what the block index could get wrong: variants
// of earlier patterns turned and touched in 1 to 10 pixels (some touched in
// none, so exact copies and mirrors, which no pair may name at 0 pixels),
// patterns that are their own mirrors under each orientation and variants of
// them (ties between orientations), sparse patterns near the blank one, and
// patterns of few colours, whose blocks often agree by chance.
std::vector<Pattern> random_table(std::mt19937& random, std::size_t size) {
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    std::vector<Grid> grids = {Grid{}};
    while (grids.size() < size) {
        Grid grid{};
        int kind = below(6);
        if (kind <= 1 && grids.size() > 1) {
            grid = turned(grids[static_cast<std::size_t>(below(static_cast<int>(grids.size())))], below(4));
            for (int touches = below(11); touches > 0; --touches) {
                grid[below(8)][below(8)] = below(16);
            }
        } else if (kind == 2) {
            // Each pixel whose image under the symmetry comes earlier copies it.
            int symmetry = 1 + below(3);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    int my = (symmetry & 2) != 0 ? 7 - y : y;
                    int mx = (symmetry & 1) != 0 ? 7 - x : x;
                    grid[y][x] = 8 * my + mx < 8 * y + x ? grid[my][mx] : below(3) * 5;
                }
            }
        } else if (kind == 3) {
            for (int dots = 1 + below(6); dots > 0; --dots) {
                grid[below(8)][below(8)] = 1 + below(15);
            }
        } else {
            for (auto& row : grid) {
                for (int& pixel : row) {
                    pixel = below(2) * 7;
                }
            }
        }
        grids.push_back(grid);
    }
    std::vector<Pattern> patterns;
    for (const Grid& grid : grids) {
        patterns.push_back(pattern_of(grid));
    }
    return patterns;
}

std::string describe(const std::vector<SimilarPair>& pairs) {
    std::string text = tileview::similar_lines(pairs);
    return text.size() > 2000 ? text.substr(0, 2000) + "..." : text;
}

TEST(Similar, FastSearchEqualsTheDefinitionOnRandomTables) {
    int self_mirrors = 0;  // patterns equal to one of their own mirrors
    int one_way = 0;       // pairs within K under a single orientation
    int ties = 0;          // pairs whose fewest pixels two orientations share
    int not_as_is = 0;     // pairs that meet turned
    int copies = 0;        // patterns equal to an earlier one under some orientation
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::vector<Pattern> patterns = random_table(random, 250);
        for (std::size_t b = 0; b < patterns.size(); ++b) {
            std::array<int, 4> d = distances(patterns[b], patterns[b]);
            self_mirrors += std::count(d.begin() + 1, d.end(), 0) > 0;
            for (std::size_t a = 0; a < b; ++a) {
                d = distances(patterns[a], patterns[b]);
                copies += std::count(d.begin(), d.end(), 0) > 0;
            }
        }
        for (int k = 1; k <= tileview::kMostSimilarPixels; ++k) {
            std::vector<SimilarPair> fast = tileview::similar_pairs(patterns, k);
            std::vector<SimilarPair> plain = tileview::similar_pairs_plain(patterns, k);
            ASSERT_EQ(tileview::similar_lines(fast), tileview::similar_lines(plain))
                << "seed " << seed << ", K = " << k << "\nfast:\n"
                << describe(fast) << "plain:\n"
                << describe(plain);
            for (const SimilarPair& pair : plain) {
                std::array<int, 4> d = distances(patterns[pair.a], patterns[pair.b]);
                int within = 0;
                int fewest = 0;
                for (int value : d) {
                    within += value >= 1 && value <= k;
                    fewest += value == pair.pixels;
                }
                one_way += within == 1;
                ties += fewest > 1;
                not_as_is += pair.orientation != Orientation::kAsIs;
            }
        }
    }
    // The tables held every case the search could miss.
    EXPECT_GT(self_mirrors, 20);
    EXPECT_GT(one_way, 100);
    EXPECT_GT(ties, 100);
    EXPECT_GT(not_as_is, 100);
    EXPECT_GT(copies, 10);
    std::printf("self-mirrors %d, copies %d; pairs within K one way only %d, ties %d, turned %d\n", self_mirrors,
                copies, one_way, ties, not_as_is);
}

}  // namespace

namespace {

SimilarPair pair_of(int a, int b, int orientation, int pixels) {
    return {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<Orientation>(orientation),
            static_cast<std::uint8_t>(pixels)};
}

std::string numbers(const std::vector<std::uint16_t>& patterns) {
    std::string text;
    for (std::uint16_t p : patterns) {
        text += text.empty() ? "" : " ";
        text += std::to_string(p);
    }
    return text;
}

// Groups join chains of pairs; each keeps the closest pairs that join it
// (a pair closing a loop is counted, not drawn), and they come the one
// saving the most first, then the closest, then the lowest pattern.
TEST(SimilarGroups, ChainsJoinedClosestFirstAndSorted) {
    const std::vector<SimilarPair> pairs = {
        pair_of(0, 9, 0, 1), pair_of(1, 2, 0, 1), pair_of(4, 5, 1, 1), pair_of(1, 3, 0, 2),
        pair_of(2, 3, 2, 2), pair_of(6, 7, 0, 3), pair_of(7, 8, 0, 3), pair_of(6, 8, 3, 4),
    };
    std::vector<tileview::SimilarGroup> groups = tileview::similar_groups(pairs, 12);
    struct Want {
        const char* patterns;
        const char* links;
        std::int64_t pairs;
        int fewest;
    };
    const Want want[] = {
        {"1 2 3", "1 2 as-is 1\n1 3 as-is 2\n", 3, 1},
        {"6 7 8", "6 7 as-is 3\n7 8 as-is 3\n", 3, 3},
        {"0 9", "0 9 as-is 1\n", 1, 1},
        {"4 5", "4 5 left-right 1\n", 1, 1},
    };
    ASSERT_EQ(groups.size(), std::size(want));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(numbers(groups[i].patterns), want[i].patterns) << i;
        EXPECT_EQ(tileview::similar_lines(groups[i].links), want[i].links) << i;
        EXPECT_EQ(groups[i].pairs, want[i].pairs) << i;
        EXPECT_EQ(groups[i].fewest_pixels, want[i].fewest) << i;
        EXPECT_EQ(groups[i].saves(), static_cast<std::int64_t>(groups[i].patterns.size()) - 1) << i;
    }
    EXPECT_TRUE(tileview::similar_groups({}, 12).empty());
}

// Every cell naming a pattern counts, whatever its flags; the first few
// cells of each record are kept, in map order.
TEST(SimilarGroups, UsesListRecordsAndTheirFirstCells) {
    tileview::ViewDocument document;
    document.patterns.resize(4);
    tileview::ViewRecord first;
    first.columns = 3;
    first.rows = 2;
    first.map = {0x0001, 0x4001, 0x0002, 0x8001, 0xC001, 0x0001};
    tileview::ViewRecord second;
    second.columns = 2;
    second.rows = 1;
    second.map = {0x0003, 0x4002};
    document.records = {first, second};

    std::vector<std::vector<tileview::PatternUse>> uses =
        tileview::pattern_uses(document, {false, true, true, false});
    ASSERT_EQ(uses.size(), 4u);
    EXPECT_TRUE(uses[0].empty());
    EXPECT_TRUE(uses[3].empty());  // used, but not wanted
    ASSERT_EQ(uses[1].size(), 1u);
    EXPECT_EQ(uses[1][0].record, 0u);
    EXPECT_EQ(uses[1][0].cells, 5);
    EXPECT_EQ(uses[1][0].first_cells, (std::vector<std::int64_t>{0, 1, 3, 4}));
    ASSERT_EQ(uses[2].size(), 2u);
    EXPECT_EQ(uses[2][0].record, 0u);
    EXPECT_EQ(uses[2][0].first_cells, std::vector<std::int64_t>{2});
    EXPECT_EQ(uses[2][1].record, 1u);
    EXPECT_EQ(uses[2][1].cells, 1);
    EXPECT_EQ(uses[2][1].first_cells, std::vector<std::int64_t>{1});
}

}  // namespace
