// The indexed pool against the reference scan: random cell streams full of
// repeats, mirrored forms, symmetric patterns and near misses must give the
// same map word for every cell and leave the same pool behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "pool/pattern_pool.h"
#include "pool/pool_kit.h"
#include "tileconv/format.h"

namespace tileconv {
namespace {

// The reference scan costs cells x patterns; unoptimized (the sanitizer
// build) it needs minutes to fill the pool, so such builds run less of it.
#ifdef __OPTIMIZE__
constexpr bool kOptimized = true;
#else
constexpr bool kOptimized = false;
#endif

// Pixels of a pattern, [row][column], worked out from the word layout alone
// so the mirrors here do not share code with the pool.
using Grid = std::array<std::array<std::uint8_t, 8>, 8>;

// Bit position of pixels 0-3 within a pattern word.
constexpr int kPixelShift[4] = {4, 0, 12, 8};

Grid to_grid(const Pattern& p) {
    Grid g{};
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            g[r][x] = static_cast<std::uint8_t>((p[2 * r + x / 4] >> kPixelShift[x % 4]) & 0xF);
        }
    }
    return g;
}

Pattern to_pattern(const Grid& g) {
    Pattern p{};
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            p[2 * r + x / 4] = static_cast<std::uint16_t>(p[2 * r + x / 4] | g[r][x] << kPixelShift[x % 4]);
        }
    }
    return p;
}

enum class Turn { kLeftRight, kTopBottom, kBoth };

Pattern turned(const Pattern& p, Turn turn) {
    Grid g = to_grid(p);
    Grid t{};
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            int from_r = turn == Turn::kLeftRight ? r : 7 - r;
            int from_x = turn == Turn::kTopBottom ? x : 7 - x;
            t[r][x] = g[from_r][from_x];
        }
    }
    return to_pattern(t);
}

// Makes cells the way pictures repeat them: few colours, many repeats and
// mirrored copies, symmetric shapes, and cells one pixel away from earlier
// ones so that the tests fail late.
struct CellSource {
    std::mt19937_64 random;
    int colours;
    std::vector<Pattern> earlier;

    int below(int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); }

    Pattern fresh() {
        Grid g{};
        bool sparse = below(2) == 0;
        for (auto& row : g) {
            for (auto& pixel : row) {
                pixel = sparse && below(4) != 0 ? 0 : static_cast<std::uint8_t>(below(colours));
            }
        }
        // Symmetric in one way, both ways, under the half turn only, or not.
        switch (below(5)) {
            case 0:
                for (int r = 0; r < 8; ++r)
                    for (int x = 4; x < 8; ++x) g[r][x] = g[r][7 - x];
                break;
            case 1:
                for (int r = 4; r < 8; ++r) g[r] = g[7 - r];
                break;
            case 2:
                for (int r = 0; r < 8; ++r)
                    for (int x = 4; x < 8; ++x) g[r][x] = g[r][7 - x];
                for (int r = 4; r < 8; ++r) g[r] = g[7 - r];
                break;
            case 3:
                for (int r = 4; r < 8; ++r)
                    for (int x = 0; x < 8; ++x) g[r][x] = g[7 - r][7 - x];
                break;
            default:
                break;
        }
        return to_pattern(g);
    }

    Pattern remember(const Pattern& cell) {
        earlier.push_back(cell);
        return cell;
    }

    Pattern next() {
        Pattern cell{};
        int kind = earlier.empty() ? 0 : below(10);
        if (kind <= 2) {
            cell = fresh();
        } else if (kind <= 4) {
            cell = earlier[static_cast<std::size_t>(below(static_cast<int>(earlier.size())))];
        } else if (kind <= 7) {
            cell = turned(earlier[static_cast<std::size_t>(below(static_cast<int>(earlier.size())))],
                          static_cast<Turn>(below(3)));
        } else if (kind == 8) {
            Grid g = to_grid(earlier[static_cast<std::size_t>(below(static_cast<int>(earlier.size())))]);
            g[static_cast<std::size_t>(below(8))][static_cast<std::size_t>(below(8))] ^= 1;
            cell = to_pattern(g);
        }  // else the blank cell
        return remember(cell);
    }
};

// Feeds the same cell to both pools; true when the answers agree.
::testing::AssertionResult same_answer(PatternPool& indexed, PatternPool& reference, const Pattern& cell,
                                       std::size_t step) {
    std::optional<std::int32_t> got = word_of(indexed, cell);
    std::optional<std::int32_t> want = word_of(reference, cell);
    if (got == want) {
        return ::testing::AssertionSuccess();
    }
    auto shown = [](std::optional<std::int32_t> word) {
        std::ostringstream text;
        if (word) {
            text << "0x" << std::hex << *word;
        } else {
            text << "full";
        }
        return text.str();
    };
    return ::testing::AssertionFailure()
           << "cell " << step << ": indexed " << shown(got) << ", scan " << shown(want);
}

void expect_same_pools(const PatternPool& indexed, const PatternPool& reference) {
    ASSERT_EQ(pool_count(indexed), pool_count(reference));
    ASSERT_EQ(pool_patterns(indexed).size(), pool_patterns(reference).size());
    for (std::size_t k = 0; k < pool_patterns(reference).size(); ++k) {
        ASSERT_EQ(pool_patterns(indexed)[k], pool_patterns(reference)[k]) << "pattern " << k;
    }
}

// Patterns that differ only in the right half of their bottom row, the part
// of a pattern the low bits of its hash do not see: their slots must still
// be told apart, and every orientation of each found, before and after the
// pool moves to its large memory.
TEST(PoolEquivalence, PatternsDifferingOnlyAtTheEndOfTheirLastRow) {
    PatternPool indexed = indexed_pool();
    PatternPool reference = reference_pool();
    std::vector<Pattern> cells;
    for (int k = 1; k <= 3000; ++k) {
        Pattern cell{};
        cell[15] = static_cast<std::uint16_t>(k);
        cells.push_back(cell);
    }
    std::size_t step = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Pattern& cell : cells) {
            for (const Pattern& form : {cell, turned(cell, Turn::kLeftRight), turned(cell, Turn::kTopBottom),
                                        turned(cell, Turn::kBoth)}) {
                ASSERT_TRUE(same_answer(indexed, reference, form, step++));
            }
        }
    }
    expect_same_pools(indexed, reference);
}

TEST(PoolEquivalence, RandomStreamsGiveTheScansWordsAndPool) {
    const int streams = kOptimized ? 200 : 30;
    for (int stream = 0; stream < streams; ++stream) {
        SCOPED_TRACE(::testing::Message() << "stream " << stream);
        CellSource source{std::mt19937_64(1000 + stream), 2 + stream % 15, {}};
        PatternPool indexed = indexed_pool();
        PatternPool reference = reference_pool();
        for (std::size_t step = 0; step < 1500; ++step) {
            ASSERT_TRUE(same_answer(indexed, reference, source.next(), step));
        }
        expect_same_pools(indexed, reference);
    }
}

TEST(PoolEquivalence, FillsToTheLimitAndRefusesPastItLikeTheScan) {
    if (!kOptimized) {
        GTEST_SKIP() << "the scan needs minutes to fill the pool in an unoptimized build";
    }
    CellSource source{std::mt19937_64(7), 16, {}};
    PatternPool indexed = indexed_pool();
    PatternPool reference = reference_pool();
    std::size_t step = 0;
    // Dense random cells are new almost always; every fourth cell is a repeat
    // or mirrored copy, which must keep finding its pattern once the pool is full.
    while (pool_count(reference) < format::kMaxPatterns) {
        Pattern cell = step % 4 == 3 ? source.next() : source.remember(source.fresh());
        ASSERT_TRUE(same_answer(indexed, reference, cell, step++));
    }
    expect_same_pools(indexed, reference);
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        Pattern cell = i % 2 == 0 ? source.fresh() : source.next();
        std::optional<std::int32_t> want = word_of(reference, cell);
        refused += want ? 0 : 1;
        ASSERT_EQ(word_of(indexed, cell), want) << "past the limit, cell " << i;
    }
    EXPECT_GT(refused, 100);
    expect_same_pools(indexed, reference);
    EXPECT_EQ(pool_count(indexed), format::kMaxPatterns);
}

// Cells looked up in runs, as record conversion does, must get the scan's
// words one by one, and a run must stop at the first cell that finds the pool
// full.
TEST(PoolEquivalence, RunsOfCellsGiveTheScansWordsAndStopWhereThePoolIsFull) {
    const int streams = kOptimized ? 40 : 6;
    for (int stream = 0; stream < streams; ++stream) {
        SCOPED_TRACE(::testing::Message() << "stream " << stream);
        CellSource source{std::mt19937_64(5000 + stream), 2 + stream % 15, {}};
        // The last streams run past the limit, in an optimized build.
        bool to_the_limit = kOptimized && stream >= streams - 2;
        std::size_t cells_in_stream = to_the_limit ? 20000 : 1500;
        std::vector<Pattern> cells;
        for (std::size_t i = 0; i < cells_in_stream; ++i) {
            cells.push_back(to_the_limit && i % 4 != 3 ? source.remember(source.fresh()) : source.next());
        }
        PatternPool indexed = indexed_pool();
        PatternPool reference = reference_pool();
        std::vector<std::int32_t> words(cells.size());
        int stops = 0;
        for (std::size_t at = 0; at < cells.size();) {
            std::size_t run = std::min<std::size_t>(1 + source.random() % 300, cells.size() - at);
            std::size_t done = 0;
            Reason looked_up = pool_look_up(indexed, cells.data() + at, run, words.data() + at, done);
            ASSERT_LE(done, run);
            ASSERT_EQ(looked_up == Reason::kNone, done == run);
            for (std::size_t i = 0; i < done; ++i) {
                ASSERT_EQ(words[at + i], word_of(reference, cells[at + i])) << "cell " << at + i;
            }
            if (done < run) {
                ASSERT_EQ(looked_up, Reason::kTooManyPatterns);
                ASSERT_EQ(word_of(reference, cells[at + done]), std::nullopt);
                ++stops;
                ++done;  // the caller stops; the test goes on after the cell
            }
            at += done;
        }
        expect_same_pools(indexed, reference);
        if (to_the_limit) {
            EXPECT_EQ(pool_count(indexed), format::kMaxPatterns);
            EXPECT_GT(stops, 0);
        }
    }
}

// A pool grown by the reference scan, which appends without indexing, is
// indexed afresh by the next lookup and still answers like the scan.
TEST(PoolEquivalence, APoolGrownByTheScanIsIndexedAfresh) {
    CellSource source{std::mt19937_64(99), 3, {}};
    PatternPool indexed = reference_pool();
    PatternPool reference = reference_pool();
    for (int i = 0; i < 300; ++i) {
        Pattern cell = source.next();
        for (PatternPool* pool : {&indexed, &reference}) {
            word_of(*pool, cell);
        }
    }
    use_reference_scan(indexed, false);
    for (std::size_t step = 0; step < 1500; ++step) {
        ASSERT_TRUE(same_answer(indexed, reference, source.next(), step));
    }
    expect_same_pools(indexed, reference);
}

}  // namespace
}  // namespace tileconv
