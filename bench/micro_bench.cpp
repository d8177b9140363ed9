// Micro benchmarks: the pattern lookup, indexed against the reference scan;
// cell encoding; the text writer's map words and pattern block.
//
//   cmake --build build --target micro_bench && build/bench/micro_bench
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "cell_encoding.h"
#include "convert/convert.h"
#include "output/binary_stream.h"
#include "output/out_stream.h"
#include "output/source_text.h"
#include "pool/pattern_pool.h"
#include "pool/pool_kit.h"
#include "tileconv/format.h"
#include "tileconv/pattern.h"

namespace {

using tileconv::Pattern;
using tileconv::PatternPool;

// Random dense cells: new to the pool almost surely, and a scan's tests fail
// at the first word.
std::vector<Pattern> random_cells(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Pattern> cells(count);
    for (Pattern& cell : cells) {
        for (std::uint16_t& word : cell) {
            word = static_cast<std::uint16_t>(random());
        }
    }
    return cells;
}

// The lookup a benchmark times: the index, or the reference scan.
enum class LookUp { kIndex, kScan };

PatternPool empty_pool(LookUp look_up) {
    return look_up == LookUp::kScan ? tileconv::reference_pool() : tileconv::indexed_pool();
}

// Looks up cells already stored, spread over the whole pool, so every lookup
// finds its pattern; the pool has range(0) patterns besides the blank one.
PatternPool pool_of(const std::vector<Pattern>& cells, LookUp look_up) {
    PatternPool pool = empty_pool(look_up);
    for (const Pattern& cell : cells) {
        tileconv::word_of(pool, cell);
    }
    return pool;
}

// Times lookups of `cells` in a fixed random order.
void time_lookups(benchmark::State& state, PatternPool& pool, const std::vector<Pattern>& cells) {
    std::mt19937 random(2);
    std::vector<std::size_t> order(4096);
    for (std::size_t& i : order) {
        i = random() % cells.size();
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tileconv::word_of(pool, cells[order[next]]));
        next = (next + 1) % order.size();
    }
    state.SetItemsProcessed(state.iterations());
}

template <LookUp kLookUp>
void BM_LookUpStoredCell(benchmark::State& state) {
    std::vector<Pattern> cells = random_cells(static_cast<std::size_t>(state.range(0)), 1);
    PatternPool pool = pool_of(cells, kLookUp);
    time_lookups(state, pool, cells);
}
BENCHMARK_TEMPLATE(BM_LookUpStoredCell, LookUp::kIndex)->Arg(100)->Arg(2000)->Arg(16000);
BENCHMARK_TEMPLATE(BM_LookUpStoredCell, LookUp::kScan)->Arg(100)->Arg(2000)->Arg(16000);

// The same lookups in runs of 256 cells, as record conversion makes them.
void BM_LookUpRunsOfStoredCells(benchmark::State& state) {
    std::vector<Pattern> cells = random_cells(static_cast<std::size_t>(state.range(0)), 1);
    PatternPool pool = pool_of(cells, LookUp::kIndex);
    std::mt19937 random(2);
    std::vector<Pattern> run(256);
    std::vector<std::int32_t> words(run.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (Pattern& cell : run) {
            cell = cells[random() % cells.size()];
        }
        state.ResumeTiming();
        std::size_t looked_up = 0;
        benchmark::DoNotOptimize(tileconv::pool_look_up(pool, run.data(), run.size(), words.data(), looked_up));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.size()));
}
BENCHMARK(BM_LookUpRunsOfStoredCells)->Arg(100)->Arg(2000)->Arg(16000);

// Looks up the 180-degree turns of cells already stored: the last of the
// four tests is the one that holds.
template <LookUp kLookUp>
void BM_LookUpTurnedCell(benchmark::State& state) {
    std::vector<Pattern> cells = random_cells(static_cast<std::size_t>(state.range(0)), 1);
    PatternPool pool = pool_of(cells, kLookUp);
    for (Pattern& cell : cells) {
        cell = tileconv::pattern::turned(cell, tileconv::pattern::Orientation::kTurned);
    }
    time_lookups(state, pool, cells);
}
BENCHMARK_TEMPLATE(BM_LookUpTurnedCell, LookUp::kIndex)->Arg(2000)->Arg(16000);
BENCHMARK_TEMPLATE(BM_LookUpTurnedCell, LookUp::kScan)->Arg(2000);

// Fills a fresh pool with range(0) new cells: the cost of building a pool.
template <LookUp kLookUp>
void BM_FillPool(benchmark::State& state) {
    std::vector<Pattern> cells = random_cells(static_cast<std::size_t>(state.range(0)), 3);
    for (auto _ : state) {
        PatternPool pool = empty_pool(kLookUp);
        for (const Pattern& cell : cells) {
            benchmark::DoNotOptimize(tileconv::word_of(pool, cell));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_FillPool, LookUp::kIndex)->Arg(2000)->Arg(16000);
BENCHMARK_TEMPLATE(BM_FillPool, LookUp::kScan)->Arg(2000)->Unit(benchmark::kMillisecond);

// Encodes the cells of a 512 x 64 picture of indices 0-15, row by row.
void BM_EncodeCells(benchmark::State& state) {
    constexpr int kWidth = 512;
    std::mt19937 random(5);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * 64);
    for (std::uint8_t& p : pixels) {
        p = static_cast<std::uint8_t>(random() % 16);
    }
    for (auto _ : state) {
        for (int row = 0; row < 8; ++row) {
            const std::uint8_t* rows[8];
            for (int r = 0; r < 8; ++r) {
                rows[r] = pixels.data() + static_cast<std::size_t>(8 * row + r) * kWidth;
            }
            for (int column = 0; column < kWidth / 8; ++column) {
                benchmark::DoNotOptimize(tileconv::encode_cell_rows(rows));
                for (const std::uint8_t*& at : rows) {
                    at += 8;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * (kWidth / 8) * 8);
}
BENCHMARK(BM_EncodeCells);

// Map rows of 512 words as record conversion writes them, to /dev/null.
void BM_WriteMapWords(benchmark::State& state) {
    tileconv::OutStream out;
    if (tileconv::out_open(out, "/dev/null", tileconv::StreamMode::kText) != tileconv::Reason::kNone) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    std::vector<std::int32_t> words(512);
    std::uint16_t word = 0;
    for (std::int32_t& w : words) {
        w = word;
        word = static_cast<std::uint16_t>(word + 0x1235);
    }
    for (auto _ : state) {
        tileconv::write_map_row_begin(out);
        tileconv::write_map_words(out, words.data(), words.size());
        tileconv::write_map_row_end(out);
    }
    tileconv::out_close(out);
    state.SetBytesProcessed(state.iterations() * (1 + 512 * 8 + 2));
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_WriteMapWords);

// The pattern block of a pool of 16384 patterns, text only.
void BM_WritePatternBlock(benchmark::State& state) {
    PatternPool pool = tileconv::pool_init();
    for (const Pattern& cell : random_cells(tileconv::format::kMaxPatterns - 1, 4)) {
        tileconv::word_of(pool, cell);
    }
    tileconv::OutStream out;
    if (tileconv::out_open(out, "/dev/null", tileconv::StreamMode::kText) != tileconv::Reason::kNone) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        tileconv::write_pattern_block(out, tileconv::pool_patterns(pool));
    }
    tileconv::out_close(out);
    state.SetItemsProcessed(state.iterations() * tileconv::pool_count(pool) * 16);
}
BENCHMARK(BM_WritePatternBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
