// Round trip through both real executables: random pictures are converted by
// tileconv and drawn back by tileview, then the drawings (BMP and PNG) are
// converted again.
//
// For every seed:
// 1. each drawn record equals the cells of its source rectangle pixel for
//    pixel, in the record's colours widened from 4 to 8 bits per component;
// 2. converting the drawn pictures again, in the same order, writes the same
//    output.txt byte for byte: the same palettes, map words and pattern table;
// 3. converting the pattern sheet in a fresh run maps sheet slot k to pattern
//    k (slots after the last pattern are blank) and writes the same table; the
//    sheet is in the first record's colours.
//
// The seeds are 0 to 17 (kFirstSeed, kSeeds); TILEVIEW_ROUND_TRIP_SEEDS=FIRST,COUNT
// runs others, for a longer search. Each job has 1 to 4 pictures of 1 to 12 x
// 1 to 10 cells, placed at a random offset in random pixels, and 1 to 3
// rectangles per picture: the first over the picture's whole cell grid, the
// others random, on the grid or anywhere the cells fit; the width and height
// are not always multiples of 8. Cells are blank, new (random, two-coloured,
// or symmetric left-right, top-bottom, both ways, or under the turn), or a
// repeat or mirror of any cell placed before in the job, so records share
// patterns. Pictures are stored bottom-up, top-down or RLE8. Each process
// start costs most of the time (four per seed), so the jobs are made large
// rather than many.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"
#include "parse_output.h"
#include "tileconv/pattern.h"
#include "view_kit.h"

namespace {

constexpr std::uint32_t kFirstSeed = 0;
constexpr std::uint32_t kSeeds = 18;

using Cell = std::array<std::uint8_t, 64>;  // row-major, 8 x 8

// std::mt19937 is the same everywhere; the standard distributions are not,
// so values are taken by remainder.
struct Rng {
    std::mt19937 engine;
    int below(int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); }
};

Cell turned(const Cell& cell, bool left_right, bool top_bottom) {
    Cell out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            out[static_cast<std::size_t>(8 * y + x)] =
                cell[static_cast<std::size_t>(8 * (top_bottom ? 7 - y : y) + (left_right ? 7 - x : x))];
        }
    }
    return out;
}

// Half of the new cells are asymmetric (random, or two-coloured random). The
// other half are symmetric left-right, top-bottom, both ways, or under the
// turn: for those several map words fit, and the converter must pick one
// (as-is, left-right, top-bottom, turned, in that order) that draws right.
enum CellKind { kRandom, kTwoColour, kLeftRight, kTopBottom, kLeftRightAndTopBottom, kUnderTheTurn };

Cell new_cell(Rng& rng) {
    static constexpr CellKind kKinds[8] = {
        kRandom, kRandom, kRandom, kTwoColour, kLeftRight, kTopBottom, kLeftRightAndTopBottom, kUnderTheTurn};
    CellKind kind = kKinds[rng.below(8)];
    Cell cell{};
    int a = rng.below(16);
    int b = rng.below(16);
    for (std::uint8_t& pixel : cell) {
        pixel = static_cast<std::uint8_t>(kind == kTwoColour ? (rng.below(2) != 0 ? a : b) : rng.below(16));
    }
    auto at = [&cell](int x, int y) -> std::uint8_t& { return cell[static_cast<std::size_t>(8 * y + x)]; };
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) {
            if (kind == kLeftRight || kind == kLeftRightAndTopBottom) {
                at(x, y) = at(7 - x, y);
            }
        }
    }
    for (int y = 4; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (kind == kTopBottom || kind == kLeftRightAndTopBottom) {
                at(x, y) = at(x, 7 - y);
            } else if (kind == kUnderTheTurn) {
                at(x, y) = at(7 - x, 7 - y);
            }
        }
    }
    return cell;
}

struct Record {
    std::string name;
    int picture = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int columns() const { return (width + 7) / 8; }
    int rows() const { return (height + 7) / 8; }
};

struct Job {
    std::vector<testkit::Picture> pictures;
    std::vector<testkit::BmpOptions> bmp_options;  // colours 0xRRGGBB, storage
    std::vector<Record> records;
};

// A rectangle side over `cells` cells; its last cell may reach past its end.
int side_for(Rng& rng, int cells) { return 8 * (cells - 1) + 1 + rng.below(8); }

Job make_job(std::uint32_t seed) {
    Rng rng{std::mt19937(seed)};
    Job job;
    std::vector<Cell> placed;
    int picture_count = 1 + rng.below(4);
    for (int p = 0; p < picture_count; ++p) {
        int cells_wide = 1 + rng.below(12);
        int cells_high = 1 + rng.below(10);
        int grid_x = rng.below(8);
        int grid_y = rng.below(8);
        // One draw to a statement: the order in which a call's arguments are
        // worked out differs between compilers and processors.
        int width = grid_x + 8 * cells_wide + rng.below(8);
        int height = grid_y + 8 * cells_high + rng.below(8);
        testkit::Picture picture = testkit::blank_picture(width, height);
        for (std::uint8_t& pixel : picture.index) {
            pixel = static_cast<std::uint8_t>(rng.below(16));
        }
        for (int cy = 0; cy < cells_high; ++cy) {
            for (int cx = 0; cx < cells_wide; ++cx) {
                // 10 in 100 blank, 25 new, 65 a repeat or mirror; new while
                // there is nothing to repeat yet.
                int roll = rng.below(100);
                Cell cell{};
                if (roll < 10) {
                    // blank
                } else if (roll < 35 || placed.empty()) {
                    cell = new_cell(rng);
                    placed.push_back(cell);
                } else {
                    int turn = rng.below(4);
                    cell = turned(placed[static_cast<std::size_t>(rng.below(static_cast<int>(placed.size())))],
                                  (turn & 1) != 0, (turn & 2) != 0);
                }
                for (int i = 0; i < 64; ++i) {
                    picture.at(grid_x + 8 * cx + i % 8, grid_y + 8 * cy + i / 8) =
                        cell[static_cast<std::size_t>(i)];
                }
            }
        }
        std::vector<std::uint32_t> colours;
        for (int i = 0; i < 16; ++i) {
            colours.push_back(static_cast<std::uint32_t>(rng.engine() & 0xFFFFFF));
        }
        testkit::BmpOptions options;
        options.colours = colours;
        int storage = rng.below(3);
        options.top_down = storage == 1;
        options.rle8 = storage == 2;

        int record_count = 1 + rng.below(3);
        for (int r = 0; r < record_count; ++r) {
            Record record;
            record.name = std::string(1, 'p') + std::to_string(p);
            record.name += 'r';
            record.name += std::to_string(r);
            record.picture = p;
            if (r == 0) {  // the whole grid, where the repeats are
                record.x = grid_x;
                record.y = grid_y;
                record.width = side_for(rng, cells_wide);
                record.height = side_for(rng, cells_high);
            } else if (rng.below(10) < 6) {  // a part of the grid
                int column = rng.below(cells_wide);
                int row = rng.below(cells_high);
                record.x = grid_x + 8 * column;
                record.y = grid_y + 8 * row;
                record.width = side_for(rng, 1 + rng.below(cells_wide - column));
                record.height = side_for(rng, 1 + rng.below(cells_high - row));
            } else {  // anywhere the cells fit
                record.x = rng.below(picture.width - 7);
                record.y = rng.below(picture.height - 7);
                record.width = side_for(rng, 1 + rng.below((picture.width - record.x) / 8));
                record.height = side_for(rng, 1 + rng.below((picture.height - record.y) / 8));
            }
            job.records.push_back(record);
        }
        job.pictures.push_back(std::move(picture));
        job.bmp_options.push_back(std::move(options));
    }
    return job;
}

std::uint32_t widened(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        out |= ((rgb >> (shift + 4)) & 0xF) * 17 << shift;
    }
    return out;
}

std::string job_line(const std::string& bitmap, int x, int y, int width, int height, const std::string& name) {
    return bitmap + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height) + " " + name + "\r\n";
}

void convert(const testkit::ScratchDir& dir, const std::string& job_text) {
    dir.write("tilejob.txt", job_text);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.output, "");
}

struct Totals {
    int pictures = 0;
    int records = 0;
    int map_words[4] = {};  // as-is, left-right, top-bottom, turned
    std::size_t largest_table = 0;
};

std::vector<std::uint32_t> widened_colours(const std::vector<std::uint32_t>& colours) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t colour : colours) {
        out.push_back(widened(colour));
    }
    return out;
}

void round_trip(std::uint32_t seed, Totals& totals) {
    Job job = make_job(seed);

    testkit::ScratchDir first;
    std::string job_text;
    for (std::size_t p = 0; p < job.pictures.size(); ++p) {
        first.write("pic" + std::to_string(p) + ".bmp", testkit::bmp_bytes(job.pictures[p], job.bmp_options[p]));
    }
    for (const Record& r : job.records) {
        job_text += job_line("pic" + std::to_string(r.picture) + ".bmp", r.x, r.y, r.width, r.height, r.name);
    }
    ASSERT_NO_FATAL_FAILURE(convert(first, job_text));
    std::string output = first.read("output.txt");

    testkit::ViewRun view = testkit::run_tileview(first, {"--out", "drawn"});
    ASSERT_EQ(view.status, 0) << view.err;
    ASSERT_EQ(view.err, "");

    // 1. Every drawn record is its rectangle's cells.
    for (const Record& r : job.records) {
        SCOPED_TRACE(r.name);
        testkit::DrawnPicture drawn = testkit::read_drawn_bmp(first.read("drawn/" + r.name + ".bmp"));
        ASSERT_EQ(drawn.problem, "");
        ASSERT_EQ(drawn.width, 8 * r.columns());
        ASSERT_EQ(drawn.height, 8 * r.rows());
        std::vector<std::uint32_t> colours(drawn.colours.begin(), drawn.colours.end());
        EXPECT_EQ(colours, widened_colours(job.bmp_options[static_cast<std::size_t>(r.picture)].colours));
        testkit::Picture& source = job.pictures[static_cast<std::size_t>(r.picture)];
        int mismatches = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                mismatches += drawn.at(x, y) != source.at(r.x + x, r.y + y) ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // 2. The drawings, BMP and PNG files, convert to the same text.
    testkit::ViewRun png_view = testkit::run_tileview(first, {"--png", "--out", "drawn_png"});
    ASSERT_EQ(png_view.status, 0) << png_view.err;
    for (const char* drawn : {"drawn/%.bmp", "drawn_png/%.png"}) {
        SCOPED_TRACE(drawn);
        testkit::ScratchDir second;
        std::string redraw_job;
        for (const Record& r : job.records) {
            std::string path(drawn);
            path.replace(path.find('%'), 1, r.name);
            std::string file = path.substr(path.find('/') + 1);
            second.write(file, first.read(path));
            redraw_job += job_line(file, 0, 0, 8 * r.columns(), 8 * r.rows(), r.name);
        }
        ASSERT_NO_FATAL_FAILURE(convert(second, redraw_job));
        EXPECT_EQ(second.read("output.txt"), output);
    }

    // 3. The sheet holds the table in order, in the first record's colours.
    tileview::ViewDocument document;
    tileview::Failure error = tileview::parse_output_text(output, document);
    ASSERT_FALSE(error.failed()) << error.line << ": " << error.detail;
    testkit::DrawnPicture sheet_picture = testkit::read_drawn_bmp(first.read("drawn/patterns.bmp"));
    ASSERT_EQ(sheet_picture.problem, "");
    std::vector<std::uint32_t> sheet_colours(sheet_picture.colours.begin(), sheet_picture.colours.end());
    EXPECT_EQ(sheet_colours, widened_colours(job.bmp_options[0].colours));
    testkit::ScratchDir third;
    third.write("patterns.bmp", first.read("drawn/patterns.bmp"));
    int sheet_rows = static_cast<int>((document.patterns.size() + 15) / 16);
    ASSERT_NO_FATAL_FAILURE(convert(third, job_line("patterns.bmp", 0, 0, 128, 8 * sheet_rows, "sheet")));
    tileview::ViewDocument sheet;
    error = tileview::parse_output_text(third.read("output.txt"), sheet);
    ASSERT_FALSE(error.failed()) << error.detail;
    EXPECT_EQ(sheet.patterns, document.patterns);
    ASSERT_EQ(sheet.records.size(), 1u);
    for (std::size_t k = 0; k < sheet.records[0].map.size(); ++k) {
        EXPECT_EQ(sheet.records[0].map[k], k < document.patterns.size() ? k : 0) << "slot " << k;
    }

    totals.pictures += static_cast<int>(job.pictures.size());
    totals.records += static_cast<int>(job.records.size());
    totals.largest_table = std::max(totals.largest_table, document.patterns.size());
    for (const tileview::ViewRecord& record : document.records) {
        for (std::uint16_t word : record.map) {
            ++totals.map_words[static_cast<int>(tileconv::pattern::orientation_of(word))];
        }
    }
}

// kFirstSeed and kSeeds, or FIRST,COUNT from TILEVIEW_ROUND_TRIP_SEEDS.
void seed_range(std::uint32_t& first, std::uint32_t& count) {
    first = kFirstSeed;
    count = kSeeds;
    if (const char* wanted = std::getenv("TILEVIEW_ROUND_TRIP_SEEDS")) {
        unsigned long a = 0;
        unsigned long b = 0;
        if (std::sscanf(wanted, "%lu,%lu", &a, &b) == 2 && b > 0) {
            first = static_cast<std::uint32_t>(a);
            count = static_cast<std::uint32_t>(b);
        } else {
            ADD_FAILURE() << "TILEVIEW_ROUND_TRIP_SEEDS is FIRST,COUNT, not " << wanted;
        }
    }
}

TEST(RoundTrip, ConvertDrawConvertAgain) {
    std::uint32_t first_seed = 0;
    std::uint32_t seed_count = 0;
    seed_range(first_seed, seed_count);
    std::printf("round trip: seeds %u to %u\n", first_seed, first_seed + seed_count - 1);
    Totals totals;
    for (std::uint32_t seed = first_seed; seed - first_seed < seed_count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        round_trip(seed, totals);
        if (HasFailure()) {
            std::printf("round trip: seed %u failed\n", seed);
            return;
        }
    }
    std::printf(
        "round trip: %u jobs, %d pictures, %d records; map words: %d plain, %d left-right, "
        "%d top-bottom, %d turned; largest pattern table %zu\n",
        seed_count, totals.pictures, totals.records, totals.map_words[0], totals.map_words[1], totals.map_words[2],
        totals.map_words[3], totals.largest_table);
    // The jobs must really exercise every mirror flag, or the test proves
    // little about them.
    if (seed_count >= kSeeds) {
        EXPECT_GT(totals.map_words[1], 100);
        EXPECT_GT(totals.map_words[2], 100);
        EXPECT_GT(totals.map_words[3], 100);
    }
}

}  // namespace
