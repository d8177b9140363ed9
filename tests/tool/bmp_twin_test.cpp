// BMP files of 1, 2 and 4 bits a pixel, RLE4, and the OS/2 headers of 12
// and 16 bytes, each against its twin: the 8-bit BMP file (for RLE4, the
// RLE8 file of the same steps) with the same pixels and the same colour
// table, under the same name. Through the built tool both give byte-identical
// output.txt, binary files, standard output and exit status, refusals
// included: a rectangle outside the picture, a file cut short anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/message_bytes.h"
#include "faulty_record.h"
#include "testkit/random_job.h"
#include "testkit/run_tool.h"

namespace {

using testkit::Picture;
using testkit::RleOp;

// How a picture is stored. The twin of each is the 8-bit file of 40-byte
// header stored the same way up, or for run-length data the RLE8 file of the
// same steps.
struct Variant {
    int bits = 8;
    std::uint32_t header = 40;
    bool top_down = false;
    bool rle = false;

    std::string label() const {
        return std::to_string(bits) + " bits, header " + std::to_string(header) + (top_down ? ", top-down" : "") +
               (rle ? ", run-length" : "");
    }
};

const Variant kVariants[] = {
    {1, 40, false, false}, {1, 40, true, false},  {2, 40, false, false},  {2, 124, true, false},
    {4, 40, false, false}, {4, 40, true, false},  {4, 108, false, false}, {4, 40, false, true},
    {1, 12, false, false}, {2, 12, false, false}, {4, 12, false, false},  {8, 12, false, false},
    {1, 16, false, false}, {4, 16, true, false},  {8, 16, false, false},  {8, 16, true, false},
};

struct TwinPicture {
    std::string file_name;
    Picture picture;
    std::vector<std::uint32_t> colours;  // the colour table, 0xRRGGBB
    // Run-length steps, when not those of the picture itself.
    std::vector<RleOp> ops;
    // Keeps the file's first bytes only: given where the file stores pixel
    // (x, y) of the picture (or for run-length data the byte after each
    // step), how many.
    std::function<std::size_t(const std::string& file, const Variant& variant)> cut;
};

std::string stored_bytes(const TwinPicture& twin, const Variant& variant) {
    testkit::BmpOptions options;
    options.bits_per_pixel = static_cast<std::uint16_t>(variant.bits);
    options.info_header_size = variant.header;
    options.top_down = variant.top_down;
    options.colours = twin.colours;
    if (variant.rle) {
        options.rle_data =
            testkit::rle_bytes(twin.ops.empty() ? testkit::rle_ops(twin.picture) : twin.ops, variant.bits);
    }
    std::string bytes = testkit::bmp_bytes(twin.picture, options);
    return twin.cut ? bytes.substr(0, twin.cut(bytes, variant)) : bytes;
}

// The twin of a variant: 8 bits, stored the same way up, with the variant's
// run-length steps if any.
Variant twin_of(const Variant& variant) {
    Variant twin;
    twin.top_down = variant.top_down;
    twin.rle = variant.rle;
    return twin;
}

struct RunResult {
    int status = -1;
    std::string standard_output;
    std::string output_txt;
    std::map<std::string, std::string> binaries;  // name -> bytes, "(none)" when absent
};

RunResult run_job(const std::vector<TwinPicture>& pictures, const Variant& variant, const std::string& job_list,
                  const std::vector<std::string>& binary_names) {
    testkit::ScratchDir dir;
    for (const TwinPicture& twin : pictures) {
        dir.write(twin.file_name, stored_bytes(twin, variant));
    }
    dir.write("tilejob.txt", job_list);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    RunResult result;
    result.status = run.status;
    result.standard_output = run.output;
    result.output_txt = dir.exists("output.txt") ? dir.read("output.txt") : "(none)";
    for (const std::string& name : binary_names) {
        result.binaries[name] = dir.exists(name) ? dir.read(name) : "(none)";
    }
    return result;
}

// The job on the variant and on its twin, compared; returns the twin's run.
RunResult expect_twins(const std::string& what, const std::vector<TwinPicture>& pictures, const Variant& variant,
                       const std::string& job_list, const std::vector<std::string>& binary_names = {}) {
    SCOPED_TRACE(what + "; " + variant.label() + "\njob list:\n" + job_list);
    RunResult twin = run_job(pictures, twin_of(variant), job_list, binary_names);
    RunResult got = run_job(pictures, variant, job_list, binary_names);
    EXPECT_EQ(got.status, twin.status);
    EXPECT_EQ(got.standard_output, twin.standard_output);
    EXPECT_EQ(got.output_txt, twin.output_txt);
    EXPECT_EQ(got.binaries, twin.binaries);
    return twin;
}

using testkit::job_record;

using testkit::random_colours;

// Cells repeated and mirrored, so that the pattern table has shared entries,
// with runs long enough for run-length steps.
Picture tiled_picture(int width, int height, int max_index, std::mt19937& random) {
    Picture tiles = testkit::random_picture(16, 8, max_index, random);
    for (int x = 3; x < 9; ++x) {
        tiles.at(x, 2) = tiles.at(2, 2);
    }
    Picture picture = testkit::blank_picture(width, height);
    std::uniform_int_distribution<int> pick(0, 7);
    for (int cy = 0; cy * 8 < height; ++cy) {
        for (int cx = 0; cx * 8 < width; ++cx) {
            int choice = pick(random);
            for (int y = 0; y < 8 && cy * 8 + y < height; ++y) {
                for (int x = 0; x < 8 && cx * 8 + x < width; ++x) {
                    int sx = (choice & 2) != 0 ? 7 - x : x;
                    int sy = (choice & 4) != 0 ? 7 - y : y;
                    picture.at(cx * 8 + x, cy * 8 + y) = tiles.at((choice & 1) * 8 + sx, sy);
                }
            }
        }
    }
    return picture;
}

// Where an uncompressed file stores picture pixel (x, y): one past its byte.
// The file keeps the pixels after x in the same byte of a file of
// `packed_bits` a pixel, so that both twins keep the same pixels.
std::size_t end_of_pixel(const std::string& file, const Variant& variant, int width, int height, int x, int y,
                         int packed_bits) {
    int per_byte = 8 / packed_bits;
    x = std::min(width - 1, x / per_byte * per_byte + per_byte - 1);
    auto u32 = [&file](std::size_t at) {
        std::size_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<std::uint8_t>(file[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    std::size_t stride = (static_cast<std::size_t>(width) * variant.bits + 31) / 32 * 4;
    int stored = variant.top_down ? y : height - 1 - y;
    return u32(10) + stored * stride + static_cast<std::size_t>(x) * variant.bits / 8 + 1;
}

TEST(BmpDepthTwins, EveryStorageGivesTheRunOfItsEightBitTwin) {
    std::mt19937 random(2222);
    for (const Variant& variant : kVariants) {
        int max_index = (1 << variant.bits) - 1;
        // Colour tables shorter than, as long as and longer than the depth
        // can index, up to 256 entries.
        for (std::size_t entries :
             {std::size_t{1} << variant.bits, std::size_t{16}, std::size_t{256}, std::size_t{3}}) {
            TwinPicture twin{"pic.bmp",
                             tiled_picture(37, 29, max_index, random),
                             random_colours(entries, random),
                             {},
                             nullptr};
            std::string jobs =
                job_record("pic.bmp", 0, 0, 32, 24, "whole") + job_record("pic.bmp", 3, 5, 17, 9, "odd") +
                job_record("pic.bmp", 29, 21, 8, 8, "corner.bin") +
                job_record("pic.bmp", 30, 0, 8, 8, "outside_x") + job_record("pic.bmp", 0, 22, 8, 8, "outside_y") +
                job_record("pic.bmp", 0, 0, 0, 0, "empty") + job_record("pic.bmp", 1, 2, 3, 4, "tiny") +
                job_record("pic.bmp", -1, 0, 8, 8, "negative");
            RunResult twin_run =
                expect_twins(std::to_string(entries) + " colours", {twin}, variant, jobs, {"corner.bin"});
            EXPECT_EQ(twin_run.status, 0);
            EXPECT_NE(twin_run.output_txt.find("pal_whole"), std::string::npos);
        }
    }
}

// A picture read in several bands of cell rows, at a column that starts
// inside a byte.
TEST(BmpDepthTwins, PicturesOfSeveralBandsGiveTheRunOfTheirEightBitTwin) {
    std::mt19937 random(31);
    for (const Variant& variant : kVariants) {
        if (variant.bits == 8 || variant.rle) {
            continue;
        }
        TwinPicture twin{"wide.bmp",
                         tiled_picture(4104, 136, (1 << variant.bits) - 1, random),
                         random_colours(16, random),
                         {},
                         nullptr};
        std::string jobs = job_record("wide.bmp", 0, 0, 4104, 136, "whole") +
                           job_record("wide.bmp", 3, 5, 4093, 121, "inner.bin");
        RunResult twin_run = expect_twins("4104 x 136", {twin}, variant, jobs, {"inner.bin"});
        EXPECT_EQ(twin_run.standard_output, "");
    }
}

TEST(BmpDepthTwins, FilesCutShortAreRefusedLikeTheirEightBitTwin) {
    std::mt19937 random(77);
    const int width = 27;
    const int height = 20;
    // Records whose last pixel lies at different places of the file.
    const std::string jobs =
        job_record("pic.bmp", 0, 0, 24, 16, "all") + job_record("pic.bmp", 3, 4, 16, 8, "middle") +
        job_record("pic.bmp", 19, 12, 8, 8, "last.bin") + job_record("pic.bmp", 1, 0, 8, 8, "top") +
        job_record("pic.bmp", 0, 0, 16, 16, "after");
    // Where the files are cut: in a header, in the colour table, and after
    // picture pixels in rows at the top, in the middle and at the bottom.
    struct Cut {
        const char* what;
        int x, y;  // after the byte of this pixel; x < 0: that many bytes
    } cuts[] = {
        {"after 10 bytes", -10, 0},
        {"after 25 bytes", -25, 0},
        {"after 29 bytes", -29, 0},
        {"after 53 bytes", -53, 0},
        {"in the colour table", -60, 0},
        {"before the top row's last needed pixel", 25, 0},
        {"after the top row's last needed pixel", 26, 0},
        {"in the top row", 18, 0},
        {"after the first pixel of row 4", 0, 4},
        {"in the middle", 13, 11},
        {"after the bottom row", 26, 19},
        {"in the bottom row", 5, 19},
        {"after pixel 24 of row 12", 24, 12},
    };
    long refusals = 0;
    long conversions = 0;
    for (const Variant& variant : kVariants) {
        if (variant.rle) {
            continue;
        }
        for (const Cut& cut : cuts) {
            TwinPicture twin{"pic.bmp",
                             tiled_picture(width, height, (1 << variant.bits) - 1, random),
                             random_colours(16, random),
                             {},
                             nullptr};
            if (cut.x == -60) {
                // Five colour-table entries and a part of the sixth kept.
                twin.cut = [](const std::string&, const Variant& stored) {
                    std::size_t entry = stored.header == 12 ? 3 : 4;
                    return 14 + stored.header + 5 * entry + 2;
                };
            } else if (cut.x < 0) {
                // Both cut in their headers; past the variant's header the
                // files would differ in kind.
                if (-cut.x >= 14 + static_cast<int>(variant.header)) {
                    continue;
                }
                twin.cut = [cut](const std::string&, const Variant&) { return static_cast<std::size_t>(-cut.x); };
            } else {
                twin.cut = [cut, width, height, bits = variant.bits](const std::string& file,
                                                                     const Variant& stored) {
                    return end_of_pixel(file, stored, width, height, cut.x, cut.y, bits);
                };
            }
            RunResult twin_run = expect_twins(cut.what, {twin}, variant, jobs, {"last.bin"});
            EXPECT_EQ(twin_run.status, 0);
            refusals += std::count(twin_run.standard_output.begin(), twin_run.standard_output.end(), '\n');
            conversions += twin_run.output_txt.find("pal_") != std::string::npos;
        }
    }
    // The cuts refuse some records and leave others whole.
    EXPECT_GT(refusals, 100);
    EXPECT_GT(conversions, 50);
}

// Run-length steps that end lines early, move, run past a row's end, stop
// before the end of picture or come cut: an RLE4 file gives what the RLE8
// file of the same steps gives.
TEST(BmpDepthTwins, RunLengthStepsGiveTheRunOfTheirRle8Twin) {
    using Kind = RleOp::Kind;
    auto run = [](int count, std::uint8_t value) { return RleOp{Kind::kRun, count, 0, {value}}; };
    auto literal = [](std::vector<std::uint8_t> pixels) {
        return RleOp{Kind::kLiteral, static_cast<int>(pixels.size()), 0, std::move(pixels)};
    };
    const RleOp eol{Kind::kEndOfLine, 0, 0, {}};
    const RleOp eop{Kind::kEndOfPicture, 0, 0, {}};
    auto delta = [](int right, int up) { return RleOp{Kind::kDelta, right, up, {}}; };
    std::mt19937 random(9);
    auto random_literal = [&](int count) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < count; ++i) {
            pixels.push_back(static_cast<std::uint8_t>(random() % 16));
        }
        return literal(pixels);
    };
    // A 24 x 16 picture.
    struct Case {
        const char* what;
        std::vector<RleOp> ops;
    } cases[] = {
        {"odd-length runs and literals",
         {run(5, 3), random_literal(7), run(1, 9), random_literal(3), run(8, 15), eol, random_literal(24), eol,
          run(3, 1), random_literal(5), random_literal(9), run(7, 2), eop}},
        {"end of line early, delta moves",
         {run(4, 7), eol, delta(5, 2), run(3, 12), delta(10, 1), random_literal(5), eol, delta(0, 3), run(24, 6),
          eop}},
        {"a run and a literal past the row's end",
         {run(20, 4), run(9, 11), run(200, 5), eol, random_literal(21), random_literal(11), eol, run(255, 13),
          eop}},
        {"no end of picture, rows past the last",
         {run(24, 1), eol, eol, eol, eol, eol, eol, eol, eol,        eol, eol,
          eol,        eol, eol, eol, eol, eol, eol, eol, run(24, 2), eol, run(24, 3)}},
        {"a delta past the top, steps after the end of picture",
         {run(24, 8), eol, delta(3, 40), run(24, 9), eop, run(24, 10), eol}},
        {"a delta cut short", {run(24, 8), eol, run(12, 14), RleOp{Kind::kDelta, 1, 1, {}}}},
    };
    const std::string jobs =
        job_record("pic.bmp", 0, 0, 24, 16, "all") + job_record("pic.bmp", 8, 8, 16, 8, "part.bin") +
        job_record("pic.bmp", 8, 0, 8, 8, "top") + job_record("pic.bmp", 0, 9, 8, 8, "outside");
    const Variant rle4{4, 40, false, true};
    for (const Case& c : cases) {
        TwinPicture twin{"pic.bmp", testkit::blank_picture(24, 16), random_colours(16, random), c.ops, nullptr};
        expect_twins(c.what, {twin}, rle4, jobs, {"part.bin"});
        // The data cut after each step, and within each step of more than
        // two bytes (a literal after an even number of pixels).
        std::vector<std::size_t> ends8;
        std::vector<std::size_t> ends4;
        testkit::rle_bytes(c.ops, 8, &ends8);
        testkit::rle_bytes(c.ops, 4, &ends4);
        for (std::size_t step = 0; step < c.ops.size(); ++step) {
            std::size_t start8 = step == 0 ? 0 : ends8[step - 1];
            std::size_t start4 = step == 0 ? 0 : ends4[step - 1];
            std::vector<std::pair<std::size_t, std::size_t>> kept = {{ends8[step], ends4[step]},
                                                                     {start8 + 1, start4 + 1}};
            if (c.ops[step].kind == Kind::kLiteral && c.ops[step].count >= 4) {
                kept.push_back({start8 + 2 + 2, start4 + 2 + 1});
            }
            for (auto [keep8, keep4] : kept) {
                twin.cut = [keep8, keep4](const std::string&, const Variant& stored) {
                    std::size_t headers = 14 + 40 + 4 * 16;
                    return headers + (stored.bits == 8 ? keep8 : keep4);
                };
                expect_twins(std::string(c.what) + ", cut after step " + std::to_string(step), {twin}, rle4, jobs,
                             {"part.bin"});
            }
        }
    }
}

// An RLE4 run alternates its two values, high one first: such a file gives
// what an RLE8 file with the same pixels as literals gives.
TEST(BmpDepthTwins, AlternatingRle4RunsGiveTheRunOfTheirRle8Twin) {
    using Kind = RleOp::Kind;
    std::vector<RleOp> ops4;
    std::vector<RleOp> ops8;
    Picture picture = testkit::blank_picture(24, 8);
    for (int stored = 0; stored < 8; ++stored) {
        std::vector<std::uint8_t> row;
        for (int count : {5, 6, 13}) {
            auto even = static_cast<std::uint8_t>((stored * 3 + count) % 16);
            auto odd = static_cast<std::uint8_t>((stored * 7 + count + 1) % 16);
            ops4.push_back({Kind::kRun, count, 0, {even, odd}});
            for (int i = 0; i < count; ++i) {
                row.push_back(i % 2 == 0 ? even : odd);
            }
        }
        ops8.push_back({Kind::kLiteral, 24, 0, row});
        ops4.push_back({Kind::kEndOfLine, 0, 0, {}});
        ops8.push_back({Kind::kEndOfLine, 0, 0, {}});
    }
    std::mt19937 random(3);
    std::vector<std::uint32_t> colours = random_colours(16, random);
    const std::string jobs =
        job_record("pic.bmp", 0, 0, 24, 8, "all") + job_record("pic.bmp", 8, 0, 8, 8, "middle");
    RunResult runs[2];
    for (int i = 0; i < 2; ++i) {
        testkit::BmpOptions options;
        options.bits_per_pixel = static_cast<std::uint16_t>(i == 0 ? 4 : 8);
        options.colours = colours;
        options.rle_data = testkit::rle_bytes(i == 0 ? ops4 : ops8, options.bits_per_pixel);
        testkit::ScratchDir dir;
        dir.write("pic.bmp", testkit::bmp_bytes(picture, options));
        dir.write("tilejob.txt", jobs);
        testkit::ToolRun run = testkit::run_tileconv(dir);
        runs[i].status = run.status;
        runs[i].standard_output = run.output;
        runs[i].output_txt = dir.read("output.txt");
    }
    EXPECT_EQ(runs[0].status, 0);
    EXPECT_EQ(runs[0].standard_output, "");
    EXPECT_EQ(runs[0].output_txt, runs[1].output_txt);
}

// Random twins: pictures, storage, colour tables and records from a seed.
// TILECONV_BMP_TWIN_SEEDS=first,count picks other seeds.
TEST(BmpDepthTwins, RandomTwinsGiveTheSameRun) {
    testkit::SeedRange seeds = testkit::seed_range("TILECONV_BMP_TWIN_SEEDS", 1, 24);
    unsigned first = seeds.first;
    unsigned count = seeds.count;
    int inside_records = 0;
    for (unsigned seed = first; seed < first + count; ++seed) {
        std::mt19937 random(seed);
        auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const Variant& variant =
            kVariants[static_cast<std::size_t>(between(0, static_cast<int>(std::size(kVariants)) - 1))];
        int width = between(0, 4) == 0 ? between(1, 12) : between(8, 70);
        int height = between(0, 4) == 0 ? between(1, 12) : between(8, 70);
        int max_index = (1 << variant.bits) - 1;
        Picture picture = between(0, 1) == 0 ? tiled_picture(width, height, max_index, random)
                                             : testkit::random_picture(width, height, max_index, random);
        TwinPicture twin{"pic.bmp",
                         picture,
                         random_colours(static_cast<std::size_t>(between(1, 256)), random),
                         {},
                         nullptr};
        if (!variant.rle && between(0, 3) == 0) {  // cut after any pixel
            std::size_t keep_pixels = static_cast<std::size_t>(between(0, width * height));
            twin.cut = [keep_pixels, width, height, bits = variant.bits](const std::string& file,
                                                                         const Variant& stored) {
                int x = static_cast<int>(keep_pixels % width);
                int y = static_cast<int>(keep_pixels / width) % height;
                return end_of_pixel(file, stored, width, height, x, y, bits);
            };
        }
        std::string jobs;
        std::vector<std::string> binaries;
        int records = between(1, 6);
        for (int r = 0; r < records; ++r) {
            testkit::RandomRecord drawn = testkit::random_record(random, r, width, height);
            if (drawn.binary) {
                binaries.push_back(drawn.name);
            }
            jobs += job_record("pic.bmp", drawn.x, drawn.y, drawn.width, drawn.height, drawn.name);
            inside_records += drawn.cells_inside;
        }
        expect_twins("seed " + std::to_string(seed), {twin}, variant, jobs, binaries);
    }
    std::printf("random BMP twins: seeds %u-%u, %d records with cells inside their picture\n", first,
                first + count - 1, inside_records);
    EXPECT_GE(inside_records, static_cast<int>(count));
}

}  // namespace

namespace {

// The messages' Shift_JIS bytes, after the file name.
using testkit::shift_jis::kCompressed;
using testkit::shift_jis::kCutShort;
using testkit::shift_jis::kNot256Colours;
using testkit::shift_jis::kNotBmp;
using testkit::shift_jis::kOutsidePicture;

std::string stored(const Picture& picture, int bits, std::uint32_t header, bool top_down = false) {
    testkit::BmpOptions options;
    options.bits_per_pixel = static_cast<std::uint16_t>(bits);
    options.info_header_size = header;
    options.top_down = top_down;
    return testkit::bmp_bytes(picture, options);
}

std::string with_u32(std::string bytes, std::size_t at, std::uint32_t value) {
    testkit::put_le32(bytes, at, value);
    return bytes;
}

// What does not fit a depth or a header, each with its message in the order
// of the checks (header, depth, compression, rectangle, data); a good record
// after each one still converts.
TEST(BmpDepthRecords, WhatDoesNotFitADepthOrHeaderIsRefusedInTheOrderOfTheChecks) {
    std::mt19937 random(12);
    Picture picture = testkit::random_picture(16, 8, 1, random);
    testkit::BmpOptions options;
    options.bits_per_pixel = 4;
    options.rle8 = true;
    const std::string rle8_at_4 = testkit::bmp_bytes(picture, options);
    options.bits_per_pixel = 8;
    options.rle8 = false;
    options.rle4 = true;
    const std::string rle4_at_8 = testkit::bmp_bytes(picture, options);
    options.bits_per_pixel = 4;
    const std::string rle4 = testkit::bmp_bytes(picture, options);
    const std::string rle4_top_down = with_u32(rle4, 22, static_cast<std::uint32_t>(-8));
    const std::string huge_rle4 = with_u32(with_u32(rle4, 18, 100000), 22, 100000);
    std::string core_24 = stored(picture, 8, 12);
    testkit::put_le16(core_24, 24, 24);
    std::string short_16 = stored(picture, 8, 16);
    testkit::put_le16(short_16, 28, 16);
    const std::string core = stored(picture, 4, 12);
    const std::string short_os2 = stored(picture, 4, 16);

    const testkit::FaultyRecord cases[] = {
        {"RLE8 at 4 bits", rle8_at_4, "0 0 8 8", "p.bmp" + kCompressed},
        {"RLE4 at 8 bits", rle4_at_8, "0 0 8 8", "p.bmp" + kCompressed},
        {"bit fields at 1 bit", with_u32(stored(picture, 1, 40), 30, 3), "0 0 8 8", "p.bmp" + kCompressed},
        {"RLE4 top-down", rle4_top_down, "0 0 8 8", "p.bmp" + kCompressed},
        {"RLE4 claiming more pixels than its file could hold", huge_rle4, "0 0 8 8", "p.bmp" + kCutShort},
        {"RLE4, rectangle outside", rle4, "9 0 8 8", "p.bmp" + kOutsidePicture},
        // True colour is read: the 8-bit file's rows are too few for it.
        {"12-byte header at 24 bits", core_24, "0 0 8 8", "p.bmp" + kCutShort},
        {"16-byte header at 16 bits", short_16, "0 0 8 8", "p.bmp" + kCutShort},
        {"12-byte header, 25 bytes", core.substr(0, 25), "0 0 8 8", "p.bmp" + kNotBmp},
        {"12-byte header, 26 bytes", core.substr(0, 26), "0 0 8 8", "p.bmp" + kCutShort},
        {"12-byte header, 26 bytes, no cells", core.substr(0, 26), "0 0 0 0", ""},
        {"16-byte header, 29 bytes", short_os2.substr(0, 29), "0 0 8 8", "p.bmp" + kNotBmp},
        {"16-byte header, 30 bytes", short_os2.substr(0, 30), "0 0 8 8", "p.bmp" + kCutShort},
        {"16-byte header, height INT32_MIN", with_u32(short_os2, 22, 0x80000000u), "0 0 8 8", "p.bmp" + kNotBmp},
        {"12-byte header, height 0xFFFF: bottom-up", with_u32(core, 18, 0xFFFF0010u), "0 0 8 8",
         "p.bmp" + kCutShort},
        {"13-byte header", with_u32(core, 14, 13), "0 0 8 8", "p.bmp" + kNotBmp},
        {"39-byte header", with_u32(short_os2, 14, 39), "0 0 8 8", "p.bmp" + kNotBmp},
    };
    for (const testkit::FaultyRecord& c : cases) {
        testkit::expect_refused_then_fine(c, ".bmp", core, "8 0 8 8");
    }
}

}  // namespace
