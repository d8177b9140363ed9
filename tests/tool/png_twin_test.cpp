// PNG and BMP twins through the built tool: an indexed PNG and an 8-bit BMP
// with the same pixels and the same colour table, under the same file name,
// give byte-identical output.txt, binary files, standard output and exit
// status. A table of chosen cases, then twins from a seeded generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/expected_text.h"
#include "testkit/png_writer.h"
#include "testkit/message_bytes.h"
#include "faulty_record.h"
#include "testkit/random_job.h"
#include "testkit/run_tool.h"

namespace {

using testkit::Picture;

// One picture that both twins are written from. The BMP twin uses only file_name, picture and a
// colour table cut from palette, so bit_depth, interlaced and idat_piece can change nothing but
// the PNG's layout.
struct TwinPicture {
    std::string file_name;
    Picture picture;
    int bit_depth = 8;
    bool interlaced = false;
    // May hold more entries than bit_depth can index, such as 256 at depth 2, or fewer than the
    // indices used, such as 1 entry with indices up to 9; the chosen cases cover both.
    std::vector<std::uint32_t> palette;  // PLTE entries, 0xRRGGBB
    std::size_t idat_piece = 0;
};

// One run's input: each picture is written under its file_name and job_list as tilejob.txt.
// binary_names are the extra files whose bytes the two runs must also match.
struct TwinJob {
    std::string what;
    std::vector<TwinPicture> pictures;
    std::string job_list;
    std::vector<std::string> binary_names;  // files the run may write besides output.txt
};

// Everything one run is judged by. The defaulted == compares all four fields, so two results are
// equal only if status, both texts and every listed binary agree.
struct RunResult {
    int status = -1;
    std::string standard_output;
    std::string output_txt;
    std::map<std::string, std::string> binaries;  // name -> bytes, "(none)" when absent

    bool operator==(const RunResult&) const = default;
};

// The BMP twin's colour table: the entries the PNG's bit depth can index.
std::vector<std::uint32_t> bmp_colours(const TwinPicture& twin) {
    std::vector<std::uint32_t> colours = twin.palette;
    // Keeps the first 1 << bit_depth entries, or all of them if there are fewer. For example, 256
    // entries at depth 2 keep 4, 16 at depth 1 keep 2, and 3 at depth 8 keep all 3.
    colours.resize(std::min<std::size_t>(colours.size(), std::size_t{1} << twin.bit_depth));
    return colours;
}

std::string picture_bytes(const TwinPicture& twin, bool as_png) {
    if (as_png) {
        testkit::PngOptions options;
        options.bit_depth = twin.bit_depth;
        options.interlaced = twin.interlaced;
        // Off, so the PNG's PLTE is twin.palette itself, the same list the BMP's table is cut
        // from.
        options.use_default_palette = false;
        options.palette = twin.palette;
        options.idat_piece = twin.idat_piece;
        return testkit::png_bytes(twin.picture, options);
    }
    testkit::BmpOptions options;
    options.colours = bmp_colours(twin);
    return testkit::bmp_bytes(twin.picture, options);
}

RunResult run_job(const TwinJob& job, bool as_png) {
    // A fresh directory for each run, so files one twin's run writes can never be read back as the
    // other's.
    testkit::ScratchDir dir;
    for (const TwinPicture& twin : job.pictures) {
        dir.write(twin.file_name, picture_bytes(twin, as_png));
    }
    dir.write("tilejob.txt", job.job_list);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    RunResult result;
    result.status = run.status;
    result.standard_output = run.output;
    // A missing output.txt is recorded as "(none)" rather than read, so two runs that both write
    // nothing still compare equal.
    result.output_txt = dir.exists("output.txt") ? dir.read("output.txt") : "(none)";
    for (const std::string& name : job.binary_names) {
        // Each name the job lists is checked even when the run should not write it, so a file
        // written by only one twin shows as a difference.
        result.binaries[name] = dir.exists(name) ? dir.read(name) : "(none)";
    }
    return result;
}

// Both runs, compared; returns the BMP run for further checks.
RunResult expect_twins(const TwinJob& job) {
    // Every failure below carries the job's description and full job list. The BMP run goes first
    // and its result is returned for the caller's own checks.
    SCOPED_TRACE(job.what + "\njob list:\n" + job.job_list);
    RunResult bmp = run_job(job, false);
    RunResult png = run_job(job, true);
    EXPECT_EQ(png.status, bmp.status);
    EXPECT_EQ(png.standard_output, bmp.standard_output);
    EXPECT_EQ(png.output_txt, bmp.output_txt);
    EXPECT_EQ(png.binaries, bmp.binaries);
    return bmp;
}

using testkit::random_picture;

// Cells repeated and mirrored, so that the pattern table has shared entries.
Picture tiled_picture(int width, int height, int max_index, std::mt19937& random) {
    // Two 8 x 8 source tiles side by side. Each cell of the picture copies one of them, perhaps
    // flipped, so equal and mirrored cells recur.
    Picture tiles = random_picture(16, 8, max_index, random);
    Picture picture = testkit::blank_picture(width, height);
    std::uniform_int_distribution<int> pick(0, 7);
    // A cell row or column is started while its top-left pixel is inside the picture, and the
    // inner bounds clip edge cells. With width 37, cx runs 0 to 4 and the last cell fills only x
    // 32 to 36.
    for (int cy = 0; cy * 8 < height; ++cy) {
        for (int cx = 0; cx * 8 < width; ++cx) {
            // Bit 0 of choice picks the tile, bit 1 flips x and bit 2 flips y. Choice 6 gives tile
            // 0 flipped both ways, so the cell's pixel (0, 0) comes from tiles.at(7, 7).
            int choice = pick(random);
            int tile = choice & 1;
            bool flip_x = (choice & 2) != 0;
            bool flip_y = (choice & 4) != 0;
            for (int y = 0; y < 8 && cy * 8 + y < height; ++y) {
                for (int x = 0; x < 8 && cx * 8 + x < width; ++x) {
                    int sx = flip_x ? 7 - x : x;
                    int sy = flip_y ? 7 - y : y;
                    picture.at(cx * 8 + x, cy * 8 + y) = tiles.at(tile * 8 + sx, sy);
                }
            }
        }
    }
    return picture;
}

using testkit::job_record;

TEST(PngTwins, ChosenCasesGiveTheSameRun) {
    // A fixed seed, so the chosen cases draw the same pictures and palettes on every run.
    std::mt19937 random(4242);
    std::vector<TwinJob> jobs;
    for (int depth : {1, 2, 4, 8}) {
        for (bool interlaced : {false, true}) {
            int max_index = depth == 8 ? 255 : (1 << depth) - 1;
            // The palette has 1 << min(depth, 4) entries: 2, 4, 16 and 16. At depth 8 the indices
            // reach 255, far past the 16 entries.
            TwinPicture twin{"pic.bmp",
                             tiled_picture(37, 29, max_index, random),
                             depth,
                             interlaced,
                             testkit::random_colours(std::size_t{1} << std::min(depth, 4), random),
                             0};
            TwinJob job;
            job.what = "depth " + std::to_string(depth) + (interlaced ? ", Adam7" : "") + ", 37 x 29";
            job.pictures = {twin};
            // Against the 37 x 29 picture: "corner" ends exactly at x 37 and y 29. "outside_x"
            // ends at x 38 and "outside_y" at y 30, one pixel past. "odd" is 17 x 9, no multiple
            // of 8, and "empty" has no cells.
            job.job_list =
                job_record("pic.bmp", 0, 0, 32, 24, "whole") + job_record("pic.bmp", 3, 5, 17, 9, "odd") +
                job_record("pic.bmp", 29, 21, 8, 8, "corner") + job_record("pic.bmp", 30, 0, 8, 8, "outside_x") +
                job_record("pic.bmp", 0, 22, 8, 8, "outside_y") + job_record("pic.bmp", 0, 0, 0, 0, "empty");
            jobs.push_back(job);
        }
    }
    // Adds a job of one picture. binaries defaults to none, so only output.txt, standard output
    // and status are compared.
    auto one = [&](const std::string& what, TwinPicture twin, const std::string& job_list,
                   std::vector<std::string> binaries = {}) {
        TwinJob job;
        job.what = what;
        job.pictures = {std::move(twin)};
        job.job_list = job_list;
        job.binary_names = std::move(binaries);
        jobs.push_back(job);
    };
    one("a palette of 3 entries at depth 8",
        {"p.bmp", random_picture(16, 16, 2, random), 8, false, testkit::random_colours(3, random), 0},
        job_record("p.bmp", 0, 0, 16, 16, "short"));
    one("a palette of 1 entry, indices past it",
        {"p.bmp", random_picture(16, 8, 9, random), 8, true, testkit::random_colours(1, random), 0},
        job_record("p.bmp", 0, 0, 16, 8, "one"));
    // The BMP table keeps 4 of the 256 entries, the ones indices 0 to 3 reach at depth 2.
    one("a palette of 256 entries at depth 2: four used",
        {"p.bmp", random_picture(24, 8, 3, random), 2, false, testkit::random_colours(256, random), 0},
        job_record("p.bmp", 0, 0, 24, 8, "long"));
    one("16 entries at depth 1",
        {"p.bmp", random_picture(8, 16, 1, random), 1, true, testkit::random_colours(16, random), 0},
        job_record("p.bmp", 0, 0, 8, 16, "two"));
    one("indices above 15 at depth 8",
        {"p.bmp", random_picture(24, 24, 255, random), 8, false, testkit::random_colours(256, random), 0},
        job_record("p.bmp", 0, 0, 24, 24, "high") + job_record("p.bmp", 8, 8, 16, 16, "high2"));
    // Rectangle "last" starts at (33, 27) inside the 41 x 35 picture. "negative" has x = -1 and
    // "negative_width" has width -8, so the job list's handling of negative numbers is compared
    // too.
    one("odd sizes, rectangles reaching whole cells into the picture",
        {"p.bmp", tiled_picture(41, 35, 15, random), 4, true, testkit::random_colours(16, random), 9},
        job_record("p.bmp", 1, 2, 3, 4, "tiny") + job_record("p.bmp", 33, 27, 1, 1, "last") +
            job_record("p.bmp", 34, 0, 1, 1, "past") + job_record("p.bmp", -1, 0, 8, 8, "negative") +
            job_record("p.bmp", 0, 0, -8, 8, "negative_width"));
    // The three .bin names are listed so their bytes are compared. "outside.bin" starts at x 40,
    // past the 32-pixel width, and reads "(none)" in both runs if neither writes it.
    one("binary records",
        {"p.bmp", tiled_picture(32, 32, 15, random), 4, false, testkit::random_colours(16, random), 0},
        job_record("p.bmp", 0, 0, 16, 16, "first.bin") + job_record("p.bmp", 16, 16, 16, 16, "plain") +
            job_record("p.bmp", 8, 8, 16, 16, "second.bin") + job_record("p.bmp", 40, 0, 8, 8, "outside.bin"),
        {"first.bin", "second.bin", "outside.bin"});
    // Both twins are stored as tiles.png, so the name's extension is the same in both runs and
    // only the file contents differ.
    one("the same picture under a .png name",
        {"tiles.png", tiled_picture(16, 16, 15, random), 8, false, testkit::random_colours(16, random), 0},
        job_record("tiles.png", 0, 0, 16, 16, "named"));
    {
        TwinJob job;
        job.what = "two pictures, records alternating";
        // Two pictures of different depths. Only b.bmp is interlaced with idat_piece 5, so the
        // records alternate between two PNG layouts.
        job.pictures = {{"a.bmp", tiled_picture(24, 16, 15, random), 4, false, testkit::random_colours(16, random),
                         0},
                        {"b.bmp", tiled_picture(16, 24, 3, random), 2, true, testkit::random_colours(4, random),
                         5}};
        job.job_list = job_record("a.bmp", 0, 0, 24, 16, "a1") + job_record("b.bmp", 0, 0, 16, 24, "b1") +
                       job_record("a.bmp", 8, 0, 16, 16, "a2.bin") + job_record("b.bmp", 0, 8, 16, 16, "b2");
        job.binary_names = {"a2.bin"};
        jobs.push_back(job);
    }
    for (const TwinJob& job : jobs) {
        RunResult bmp = expect_twins(job);
        // Twin equality alone would pass if both runs failed the same way, so the BMP run must
        // also end with status 0 and emit PCG_DAT.
        EXPECT_EQ(bmp.status, 0) << job.what;
        EXPECT_NE(bmp.output_txt.find("PCG_DAT"), std::string::npos) << job.what;
    }
}

// Random twins: sizes, depths, interlacing, palettes and records from a seed.
// TILECONV_PNG_TWIN_SEEDS=first,count picks other seeds.
TEST(PngTwins, RandomTwinsGiveTheSameRun) {
    testkit::SeedRange seeds = testkit::seed_range("TILECONV_PNG_TWIN_SEEDS", 1, 24);
    unsigned first = seeds.first;
    unsigned count = seeds.count;
    // Summed over all seeds. The last check needs at least one record with cells inside its
    // picture per seed on average, so the random records cannot all miss.
    int inside_records = 0;
    for (unsigned seed = first; seed < first + count; ++seed) {
        std::mt19937 random(seed);
        // Both bounds are inclusive. Every job comes from the order of these draws, so moving or
        // adding a call changes the job of that seed and of every draw after it.
        auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        TwinJob job;
        job.what = "seed " + std::to_string(seed);
        int pictures = between(1, 2);
        for (int p = 0; p < pictures; ++p) {
            int depth = std::vector<int>{1, 2, 4, 8}[static_cast<std::size_t>(between(0, 3))];
            // At depth 8, half the pictures keep indices up to 15 and half use up to 255.
            int max_index = depth == 8 ? (between(0, 1) == 0 ? 15 : 255) : (1 << depth) - 1;
            // One draw in five gives a side of 1 to 12 pixels, often less than a cell or no
            // multiple of 8. The rest give 8 to 70.
            int width = between(0, 4) == 0 ? between(1, 12) : between(8, 70);
            int height = between(0, 4) == 0 ? between(1, 12) : between(8, 70);
            Picture picture = between(0, 1) == 0 ? tiled_picture(width, height, max_index, random)
                                                 : random_picture(width, height, max_index, random);
            // The entry count is drawn apart from the depth, so the BMP's table is sometimes cut
            // and sometimes shorter than the indices used.
            std::size_t entries = static_cast<std::size_t>(between(1, 256));
            // A braced list is evaluated left to right, so the draws for name, interlacing,
            // palette and idat_piece keep a fixed order for each seed.
            job.pictures.push_back({"pic" + std::to_string(p) + (between(0, 1) == 0 ? ".bmp" : ".png"), picture,
                                    depth, between(0, 1) == 1, testkit::random_colours(entries, random),
                                    static_cast<std::size_t>(between(0, 1) == 0 ? 0 : between(1, 64))});
        }
        int records = between(1, 6);
        for (int r = 0; r < records; ++r) {
            // The record is drawn against the chosen picture's own size and carries the chosen
            // twin's file name.
            const TwinPicture& twin = job.pictures[static_cast<std::size_t>(between(0, pictures - 1))];
            int width = twin.picture.width;
            int height = twin.picture.height;
            testkit::RandomRecord drawn = testkit::random_record(random, r, width, height);
            if (drawn.binary) {
                job.binary_names.push_back(drawn.name);
            }
            job.job_list += job_record(twin.file_name, drawn.x, drawn.y, drawn.width, drawn.height, drawn.name);
            inside_records += drawn.cells_inside;
        }
        expect_twins(job);
    }
    std::printf("random twins: seeds %u-%u, %d records with cells inside their picture\n", first,
                first + count - 1, inside_records);
    EXPECT_GE(inside_records, static_cast<int>(count));
}

}  // namespace

namespace {

// The messages' Shift_JIS bytes, after the file name.
using testkit::shift_jis::kBroken;
using testkit::shift_jis::kCutShort;
using testkit::shift_jis::kNot256Colours;
using testkit::shift_jis::kNotBmp;
using testkit::shift_jis::kOutsidePicture;

// Replaces the data of every chunk of that type, not only the first, then rebuilds the file from
// the chunk list.
std::string with_chunk_replaced(const std::string& png, const std::string& type, const std::string& data) {
    std::vector<testkit::PngChunk> chunks = testkit::png_chunks(png);
    for (testkit::PngChunk& chunk : chunks) {
        if (chunk.type == type) {
            chunk.data = data;
        }
    }
    return testkit::png_file(chunks);
}

// PNG records the tool skips, each with its message, in the order of the
// checks: header, kind of picture, rectangle, then image data. A good record
// after each one still converts.
// A picture whose pixels are more than the run may keep (64 MiB) is decoded
// for each record, keeping only the record's cells, as any picture once was.
TEST(PngRecords, APictureTooLargeToKeepIsDecodedForEachRecord) {
    constexpr std::uint32_t kWidth = 8192;
    // 8192 x 8200 is 67,174,400 bytes, 65,536 more than 64 MiB (67,108,864).
    constexpr std::uint32_t kHeight = 8200;  // 8192 x 8200 bytes: past 64 MiB
    testkit::PngOptions options;
    std::string png = testkit::png_bytes_of_rows(kWidth, kHeight, options, [](std::uint32_t y, std::uint8_t* row) {
        std::fill_n(row, kWidth, std::uint8_t{0});
        // Only row 8184, the top row of the cells at y 8184 to 8191, holds anything: bytes 16 to
        // 23 get indices 1 to 8.
        if (y == 8184) {
            for (int i = 0; i < 8; ++i) {
                row[16 + i] = static_cast<std::uint8_t>(i + 1);  // encodes as 0x3412, 0x7856
            }
        }
    });
    testkit::ScratchDir dir;
    dir.write("big.png", png);
    // "first" covers the one cell at x 16. "second" starts at x 8 and covers a blank cell and then
    // the same cell. Both maps therefore reuse two patterns, the blank one and the painted one.
    dir.write("tilejob.txt", "big.png 16 8184 8 8 first\nbig.png 8 8184 16 8 second\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    testkit::Words palette = testkit::expected_colour_words(testkit::written_palette(options), 8);
    std::array<std::uint16_t, 16> cell{};
    cell[0] = 0x3412;
    cell[1] = 0x7856;
    EXPECT_EQ(dir.read("output.txt"), testkit::record_text("first", palette, {{0x0001}}, 1, 1) +
                                          testkit::record_text("second", palette, {{0x0000, 0x0001}}, 2, 1) +
                                          testkit::pattern_block({{}, cell}));
}

// The good PNG is the picture at depth 4 with idat_piece 50. The faulty files are made from it,
// and each case is followed by a record on it that must convert.
TEST(PngRecords, EachFaultHasItsMessageInTheOrderOfTheChecks) {
    std::mt19937 random(5);
    Picture picture = tiled_picture(32, 16, 15, random);
    testkit::PngOptions options;
    options.bit_depth = 4;
    options.idat_piece = 50;
    const std::string good = testkit::png_bytes(picture, options);
    const std::size_t idat = testkit::png_chunk_offset(good, "IDAT");
    const std::size_t plte = testkit::png_chunk_offset(good, "PLTE");
    // The + 8 steps over the IDAT chunk's length and type fields, so the flipped byte is 50 bytes
    // past the start of that chunk's data.
    const std::string bad_idat_crc = testkit::flip_png_byte(good, idat + 8 + 50, 0x01, false);
    // An 8 x 8 indexed picture at depth 8 has 9-byte rows, one filter byte and 8 pixels, 72 bytes
    // in all. The stream holds row 0 as 9 zeros, then 7 as row 1's filter type, then 62 zeros. PNG
    // filter types run only from 0 to 4.
    const std::string bad_filter = testkit::png_file(
        {{"IHDR", testkit::ihdr_data(8, 8, 8, 3)},
         {"PLTE", std::string(3, '\0')},
         {"IDAT", testkit::zlib_stored(std::string(9, '\0') + std::string(1, '\7') + std::string(62, '\0'))},
         {"IEND", ""}});
    // Depth 3 is not one of the depths PNG allows for a palette picture (1, 2, 4, 8).
    const std::string depth_3 = with_chunk_replaced(good, "IHDR", testkit::ihdr_data(32, 16, 3, 3));
    const std::string rgb = with_chunk_replaced(good, "IHDR", testkit::ihdr_data(32, 16, 8, 2));
    // Cut 30 bytes into the IDAT chunk, leaving the image data short.
    const std::string data_cut = good.substr(0, idat + 30);
    // Cut 10 bytes into the PLTE chunk, before any image data.
    const std::string header_cut = good.substr(0, plte + 10);
    // The header claims 10^10 pixels while the data stays that of a 32 x 16 picture.
    const std::string bomb = with_chunk_replaced(good, "IHDR", testkit::ihdr_data(100000, 100000, 8, 3));

    const testkit::FaultyRecord cases[] = {
        {"image data with a wrong CRC", bad_idat_crc, "0 0 32 16", "p.png" + kBroken},
        {"an unknown filter type", bad_filter, "0 0 8 8", "p.png" + kBroken},
        {"broken data, rectangle outside: the rectangle first", bad_idat_crc, "8 8 32 16",
         "p.png" + kOutsidePicture},
        {"broken data, no cells: nothing is decoded", bad_idat_crc, "0 0 0 0", ""},
        {"an invalid IHDR, rectangle outside: the header first", depth_3, "8 8 32 16", "p.png" + kBroken},
        // True colour is read: an indexed file's data under an RGB header
        // is too short for its rows, found as the whole picture is indexed,
        // even for a record of no cells (its palette is the whole picture's).
        {"RGB, rectangle outside", rgb, "8 8 32 16", "p.png" + kOutsidePicture},
        {"RGB, no cells", rgb, "0 0 0 0", "p.png" + kBroken},
        {"cut in the image data", data_cut, "0 0 8 8", "p.png" + kCutShort},
        {"cut in the image data, rectangle outside", data_cut, "0 16 8 8", "p.png" + kOutsidePicture},
        {"cut in PLTE, rectangle outside: the header first", header_cut, "0 16 8 8", "p.png" + kCutShort},
        {"100000 x 100000 pixels from a small file", bomb, "0 0 8 8", "p.png" + kCutShort},
        {"seven bytes of the signature", good.substr(0, 7), "0 0 8 8", "p.png" + kNotBmp},
    };
    // The fault's record must be refused with its message, and the following "0 0 8 8" record on
    // the good file must still convert.
    for (const testkit::FaultyRecord& c : cases) {
        testkit::expect_refused_then_fine(c, ".png", good, "0 0 8 8");
    }
}

}  // namespace
