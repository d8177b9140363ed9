// tileview --similar's search over full tables of 16384 patterns, for K = 2
// and K = 8, against the plain all-pairs definition on a smaller table.
//
//   cmake --build build --target similar_bench && build/bench/similar_bench
//
// Three kinds of table, each distinct under the four orientations as the
// converter writes them:
//   random    every pixel any of 16 colours (job a's kind of picture)
//   variants  1024 drawings, each in 16 versions turned and touched in 1 to 4
//             pixels: the near pairs an artist makes
//   sprites   a blob of 3 colours on colour 0, as sprite cells are: many
//             blocks of pixels are all 0, so the block index finds many
//             candidates
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "similar.h"

namespace {

using tileview::Pattern;
using Grid = std::array<std::array<int, 8>, 8>;  // [y][x]

Pattern pattern_of(const Grid& grid) {
    static constexpr int kShift[4] = {4, 0, 12, 8};
    Pattern pattern{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            pattern[static_cast<std::size_t>(2 * y + x / 4)] |=
                static_cast<std::uint16_t>(grid[y][x] << kShift[x % 4]);
        }
    }
    return pattern;
}

Grid turned(const Grid& grid, int orientation) {
    Grid out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            out[y][x] = grid[(orientation & 2) != 0 ? 7 - y : y][(orientation & 1) != 0 ? 7 - x : x];
        }
    }
    return out;
}

enum class Kind { kRandom, kVariants, kSprites };

std::vector<Pattern> table(Kind kind, std::size_t size) {
    std::mt19937 random(7);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    std::set<Grid> seen;  // every orientation of every pattern taken
    std::vector<Pattern> patterns;
    auto take = [&](const Grid& grid) {
        if (seen.count(grid) != 0) {
            return;
        }
        for (int o = 0; o < 4; ++o) {
            seen.insert(turned(grid, o));
        }
        patterns.push_back(pattern_of(grid));
    };
    take(Grid{});
    Grid drawing{};
    while (patterns.size() < size) {
        Grid grid{};
        if (kind == Kind::kRandom) {
            for (auto& row : grid) {
                for (int& pixel : row) {
                    pixel = below(16);
                }
            }
        } else if (kind == Kind::kVariants) {
            if (patterns.size() % 16 == 1) {
                for (auto& row : drawing) {
                    for (int& pixel : row) {
                        pixel = below(4) * 3;
                    }
                }
            }
            grid = turned(drawing, below(4));
            for (int touches = 1 + below(4); touches > 0; --touches) {
                grid[below(8)][below(8)] = below(16);
            }
        } else {
            int cx = 2 + below(4), cy = 2 + below(4), radius = 2 + below(3);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    int dx = x - cx, dy = y - cy;
                    grid[y][x] = dx * dx + dy * dy <= radius * radius ? 1 + below(3) : 0;
                }
            }
        }
        take(grid);
    }
    return patterns;
}

void BM_Similar(benchmark::State& state, Kind kind) {
    const std::vector<Pattern> patterns = table(kind, 16384);
    const int k = static_cast<int>(state.range(0));
    std::size_t pairs = 0;
    for (auto _ : state) {
        std::vector<tileview::SimilarPair> found = tileview::similar_pairs(patterns, k);
        pairs = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(patterns.size()));
}
BENCHMARK_CAPTURE(BM_Similar, random, Kind::kRandom)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Similar, variants, Kind::kVariants)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Similar, sprites, Kind::kSprites)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// The definition on 1024 random patterns: it grows with the square of the
// table, so a full one takes 256 times as long.
void BM_SimilarPlain(benchmark::State& state) {
    const std::vector<Pattern> patterns = table(Kind::kRandom, 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tileview::similar_pairs_plain(patterns, static_cast<int>(state.range(0))).data());
    }
}
BENCHMARK(BM_SimilarPlain)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
