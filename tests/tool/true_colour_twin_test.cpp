// True-colour pictures, each storage kind against its twin: the 8-bit BMP of
// the picture's entries (transparent first when any pixel is, then colours
// by first appearance) under the same name. Through the built tool both give
// byte-identical output.txt, binary files, standard output and exit status,
// refusals included. Past 16 entries a picture's records are told so, with
// the count.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "testkit/message_bytes.h"
#include "testkit/random_job.h"
#include "testkit/run_tool.h"
#include "testkit/true_colour_writer.h"

namespace {

using testkit::job_record;
using testkit::TrueColourPicture;

// Repeats the bits-wide value until at least 8 bits are filled, then keeps the top 8, so all ones
// stay all ones. For example, 0x10 at 5 bits becomes 0x210 with 10 bits, and shifting right by 2
// gives 0x84. bits must be positive, or the loop never ends.
std::uint32_t widen(std::uint32_t value, int bits) {
    std::uint32_t repeated = 0;
    int have = 0;
    while (have < 8) {
        repeated = repeated << bits | value;
        have += bits;
    }
    return (repeated >> (have - 8)) & 0xFF;
}

// A channel as a mask of `bits` bits keeps it and the tool widens it back.
std::uint32_t through_bits(std::uint32_t channel, int bits) {
    // Keeps the channel's top bits and widens them back; 8 or more bits keep it whole. For
    // example, 0x87 at 5 bits is 0x10, which widens to 0x84.
    return bits >= 8 ? channel : widen(channel >> (8 - bits), bits);
}

// One storage kind under test: a label for failure traces, the name its file takes, its writer,
// the loss model seen, and whether it stores alpha, which is passed on when its twin is built.
struct Kind {
    std::string label;
    std::string file_name;
    std::function<std::string(const TrueColourPicture&)> write;
    // The pixel as the file holds it and the tool reads it back.
    std::function<std::uint32_t(std::uint32_t)> seen;
    bool alpha = false;
};

std::uint32_t seen_through(std::uint32_t p, int r, int g, int b, int a) {
    // With no alpha bits, every pixel is opaque; otherwise only the top min(a, 8) bits of alpha
    // matter, zero meaning transparent and anything else fully opaque. At 4 bits, 0x0F gives 0 and
    // is transparent, while 0x10 gives 1 and becomes 0xFF.
    std::uint32_t alpha = a == 0 ? 0xFF : ((p >> 24) >> (8 - std::min(a, 8))) == 0 ? 0 : 0xFF;
    return alpha << 24 | through_bits(p >> 16 & 0xFF, r) << 16 | through_bits(p >> 8 & 0xFF, g) << 8 |
           through_bits(p & 0xFF, b);
}

Kind bmp_kind(const std::string& label, testkit::TrueColourBmpOptions options) {
    // Channel widths are the popcounts of the masks; without bit fields, 16 bits means 5 bits per
    // colour, and other depths mean 8 bits with no alpha. For example, fields_565 gives 5, 6, 5,
    // 0.
    int widths[4];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t mask = options.masks[i];
        if (!options.bit_fields) {
            mask = options.bits_per_pixel == 16 ? 0x1Fu : (i < 3 ? 0xFFu : 0u);
        }
        widths[i] = std::popcount(mask);
    }
    // Alpha counts only with bit fields, a header of at least 56 bytes and a nonzero alpha mask;
    // otherwise every pixel is modelled as opaque.
    bool alpha = options.bit_fields && options.info_header_size >= 56 && options.masks[3] != 0;
    return Kind{label, "pic.bmp",
                [options](const TrueColourPicture& p) { return testkit::true_colour_bmp(p, options); },
                [widths, alpha](std::uint32_t p) {
                    return seen_through(p, widths[0], widths[1], widths[2], alpha ? widths[3] : 0);
                },
                alpha};
}

Kind png_kind(const std::string& label, testkit::TrueColourPngOptions options) {
    // PNG colour types 0 and 4 are grey, and 4 and 6 carry alpha; capping the depth at 8 makes a
    // 16-bit file lose nothing in the model.
    bool grey = options.colour_type == 0 || options.colour_type == 4;
    bool alpha = options.colour_type == 4 || options.colour_type == 6;
    int depth = std::min(options.bit_depth, 8);
    return Kind{label, "pic.png",
                [options](const TrueColourPicture& p) { return testkit::true_colour_png(p, options); },
                [grey, alpha, depth](std::uint32_t p) {
                    std::uint32_t a = alpha && (p >> 24) == 0 ? 0 : 0xFFu;
                    if (grey) {
                        // Grey puts the top depth bits of the red channel into all three channels;
                        // at depth 2, red 0x87 gives 2, which widens to 0xAA.
                        std::uint32_t g = through_bits(p >> 16 & 0xFF, depth);
                        return a << 24 | g << 16 | g << 8 | g;
                    }
                    return a << 24 | (p & 0xFFFFFF);
                },
                alpha};
}

std::vector<Kind> kinds() {
    using Bmp = testkit::TrueColourBmpOptions;
    using Png = testkit::TrueColourPngOptions;
    Bmp top_down{24, 40, true};
    // The only 32-bit kind whose alpha counts: a 124-byte header with the alpha mask in the top
    // byte; fields_32_no_alpha_slot puts red in the low byte, so channel order comes from the
    // masks alone.
    Bmp v5_alpha{32, 124, false, true, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    Bmp v3_alpha_16{16, 56, true, true, {0x0F00, 0x00F0, 0x000F, 0xF000}};
    Bmp fields_565{16, 40, false, true, {0xF800, 0x07E0, 0x001F, 0}};
    Bmp fields_32_wide{32, 108, false, true, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}};
    Bmp fields_32_no_alpha_slot{32, 40, false, true, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}};
    // Nine BMP kinds and twelve PNG kinds, each run by the first test with every colour count,
    // with and without transparency.
    return {
        bmp_kind("BMP 24 bits", Bmp{24}),
        bmp_kind("BMP 24 bits top-down", top_down),
        bmp_kind("BMP 32 bits", Bmp{32}),
        bmp_kind("BMP 16 bits 5-5-5", Bmp{16}),
        bmp_kind("BMP 16 bits fields 5-6-5", fields_565),
        bmp_kind("BMP 16 bits fields with alpha, 56-byte header, top-down", v3_alpha_16),
        bmp_kind("BMP 32 bits V5 with alpha", v5_alpha),
        bmp_kind("BMP 32 bits fields of 10 bits", fields_32_wide),
        bmp_kind("BMP 32 bits fields red low", fields_32_no_alpha_slot),
        png_kind("PNG RGB 8", Png{2, 8}),
        png_kind("PNG RGB 16", Png{2, 16}),
        png_kind("PNG RGBA 8", Png{6, 8}),
        png_kind("PNG RGBA 16 interlaced", Png{6, 16, true}),
        png_kind("PNG grey 1", Png{0, 1}),
        png_kind("PNG grey 2 interlaced", Png{0, 2, true}),
        png_kind("PNG grey 4", Png{0, 4}),
        png_kind("PNG grey 8", Png{0, 8}),
        png_kind("PNG grey 16", Png{0, 16}),
        png_kind("PNG grey and alpha 8", Png{4, 8}),
        png_kind("PNG grey and alpha 16 interlaced", Png{4, 16, true}),
        png_kind("PNG RGB 8 interlaced", Png{2, 8, true}),
    };
}

// Everything one run leaves behind that the twins must match; "(none)" stands for an absent file,
// so absence on both sides compares equal and absence on one side fails.
struct RunResult {
    int status = -1;
    std::string standard_output;
    std::string output_txt;
    std::string binary;
};

RunResult run_job(const std::string& file_name, const std::string& bytes, const std::string& jobs) {
    testkit::ScratchDir dir;
    dir.write(file_name, bytes);
    dir.write("tilejob.txt", jobs);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    return RunResult{run.status, run.output, dir.exists("output.txt") ? dir.read("output.txt") : "(none)",
                     dir.exists("corner.bin") ? dir.read("corner.bin") : "(none)"};
}

// SCOPED_TRACE attaches the label and the job list to each failing expectation, which tells which
// kind, colour count and transparency failed.
void expect_twins(const std::string& what, const std::string& file_name, const std::string& bytes,
                  const std::string& twin_bytes, const std::string& jobs) {
    SCOPED_TRACE(what + "\njob list:\n" + jobs);
    RunResult twin = run_job(file_name, twin_bytes, jobs);
    RunResult got = run_job(file_name, bytes, jobs);
    EXPECT_EQ(got.status, twin.status);
    EXPECT_EQ(got.standard_output, twin.standard_output);
    EXPECT_EQ(got.output_txt, twin.output_txt);
    EXPECT_EQ(got.binary, twin.binary);
}

// Cells repeated and mirrored from a few colours, some fully transparent
// where `transparent`.
TrueColourPicture tiled_picture(int width, int height, const std::vector<std::uint32_t>& colours,
                                std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick_colour(0, colours.size() - 1);
    // colours must not be empty. tiles is a 16-by-8 strip of two random 8-by-8 cells; for each
    // cell of the picture, bit 0 of choice picks the strip's half, bit 1 mirrors left-right and
    // bit 2 mirrors top-bottom. For example, choice 3 at (0, 2) gives sx 7, sy 2 and index 2 * 16
    // + 8 + 7 = 47.
    std::vector<std::uint32_t> tiles(16 * 8);
    for (auto& p : tiles) {
        p = colours[pick_colour(random)];
    }
    TrueColourPicture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    std::uniform_int_distribution<int> pick(0, 7);
    // Cells at the edges are clipped; at 37 by 29, the last column of cells is 5 pixels wide and
    // the last row 5 pixels high.
    for (int cy = 0; cy * 8 < height; ++cy) {
        for (int cx = 0; cx * 8 < width; ++cx) {
            int choice = pick(random);
            for (int y = 0; y < 8 && cy * 8 + y < height; ++y) {
                for (int x = 0; x < 8 && cx * 8 + x < width; ++x) {
                    int sx = (choice & 2) != 0 ? 7 - x : x;
                    int sy = (choice & 4) != 0 ? 7 - y : y;
                    picture.at(cx * 8 + x, cy * 8 + y) =
                        tiles[static_cast<std::size_t>(sy) * 16 + (choice & 1) * 8 + sx];
                }
            }
        }
    }
    return picture;
}

// Gives count opaque random colours, plus, with transparency, two fully transparent colours whose
// colour bits differ, so pixels with alpha zero but different colours meet in every transparent
// picture.
std::vector<std::uint32_t> random_colours(std::size_t count, bool with_transparent, std::mt19937& random) {
    std::vector<std::uint32_t> colours;
    std::uniform_int_distribution<std::uint32_t> rgb(0, 0xFFFFFF);
    for (std::size_t i = 0; i < count; ++i) {
        colours.push_back(testkit::kOpaque | rgb(random));
    }
    if (with_transparent) {
        colours.push_back(0x00123456);  // fully transparent, its colour ignored
        colours.push_back(0x00654321);
    }
    return colours;
}

// Against the 37-by-29 pictures: "corner.bin" at (29, 21) ends exactly at the picture's edges, 37
// and 29; "outside" reaches x 38, one past the edge; "empty" and "negative" try a zero size and x
// = -1.
const std::string kJobs = job_record("pic", 0, 0, 32, 24, "whole") + job_record("pic", 3, 5, 17, 9, "odd") +
                          job_record("pic", 29, 21, 8, 8, "corner.bin") +
                          job_record("pic", 30, 0, 8, 8, "outside") + job_record("pic", 0, 0, 0, 0, "empty") +
                          job_record("pic", -1, 0, 8, 8, "negative");

std::string jobs_for(const std::string& file_name) {
    std::string jobs = kJobs;
    // Each "pic " has its three letters replaced and keeps its space; the search resumes one past
    // the match, and neither pic.bmp nor pic.png contains "pic " to match again.
    for (std::size_t at = jobs.find("pic "); at != std::string::npos; at = jobs.find("pic ", at + 1)) {
        jobs.replace(at, 3, file_name);
    }
    return jobs;
}

TEST(TrueColourTwins, EveryStorageGivesTheRunOfItsEightBitTwin) {
    std::mt19937 random(3030);
    for (const Kind& kind : kinds()) {
        for (std::size_t count : {std::size_t{1}, std::size_t{5}, std::size_t{15}}) {
            for (bool transparent : {false, true}) {
                TrueColourPicture drawn =
                    tiled_picture(37, 29, random_colours(count, transparent, random), random);
                // The twin is built from the pixels as the storage keeps them, so 5-bit channels
                // or 1-bit grey lose the same bits in both files; with 15 colours plus
                // transparency, the twin reaches exactly 16 entries.
                TrueColourPicture seen = drawn;
                for (auto& p : seen.pixels) {
                    p = kind.seen(p);
                }
                testkit::IndexedTwin twin = testkit::indexed_twin(seen, kind.alpha);
                if (twin.entries > 16) {
                    continue;  // narrow channels may not merge what alpha split
                }
                expect_twins(kind.label + ", " + std::to_string(count) + " colours" +
                                 (transparent ? ", transparent" : ""),
                             kind.file_name, kind.write(drawn), testkit::indexed_twin_bmp(twin),
                             jobs_for(kind.file_name));
            }
        }
    }
}

// Both files hold the same picture, the BMP bottom-up and the PNG top-down, so only picture order
// gives both the one run of entries that is checked: the transparent entry first, then the colours
// from the top row down.
TEST(TrueColourTwins, TransparentEntryFirstThenColoursInPictureOrder) {
    // Row 0: blue, red; row 1: transparent, green. Stored bottom-up, the
    // file meets the transparent pixel and green first.
    TrueColourPicture picture{8, 8, std::vector<std::uint32_t>(64, testkit::kOpaque | 0x0000FF)};
    picture.at(1, 0) = testkit::kOpaque | 0xFF0000;
    picture.at(0, 7) = 0;
    picture.at(1, 7) = testkit::kOpaque | 0x00FF00;
    testkit::TrueColourBmpOptions v5{32, 124, false, true, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    for (const std::string& bytes :
         {testkit::true_colour_bmp(picture, v5), testkit::true_colour_png(picture, {6, 8})}) {
        testkit::ScratchDir dir;
        dir.write("p", bytes);
        dir.write("tilejob.txt", "p 0 0 8 8 x\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
        std::string text = dir.read("output.txt");
        EXPECT_NE(text.find("0x0000, 0x000F, 0x0F00, 0x00F0, 0x0000,"), std::string::npos) << text;
    }
}

TEST(TrueColourTwins, TrnsMarksOneColourAtTheFilesDepth) {
    TrueColourPicture picture{8, 8, std::vector<std::uint32_t>(64, testkit::kOpaque | 0x102030)};
    picture.at(2, 2) = testkit::kOpaque | 0x405060;
    picture.at(3, 3) = testkit::kOpaque | 0x10203F;  // near the transparent colour, not it
    testkit::TrueColourPngOptions rgb{2, 16};
    rgb.write_trns = true;
    // The tRNS colour is given at the file's 16-bit depth, 0x10 as 0x1010; the pixel at (3, 3)
    // differs from the background only in blue, 0x3F, so it stays opaque.
    rgb.trns[0] = 0x1010, rgb.trns[1] = 0x2020, rgb.trns[2] = 0x3030;
    testkit::TrueColourPngOptions grey{0, 4};
    grey.write_trns = true;
    grey.trns[0] = 0x1;  // 0x10 >> 4
    // In RGB 16 the background is the transparent entry and the two other colours follow it; in
    // grey 4, red 0x10 of the (3, 3) pixel also gives level 1 under png_kind's model, so the
    // checked palette has a single opaque entry.
    struct Case {
        const char* what;
        testkit::TrueColourPngOptions options;
        std::string palette;
    } cases[] = {
        {"RGB 16", rgb, "0x0000, 0x0456, 0x0123, 0x0000,"},
        {"grey 4", grey, "0x0000, 0x0444, 0x0000, 0x0000,"},
    };
    for (const Case& c : cases) {
        testkit::ScratchDir dir;
        dir.write("p.png", testkit::true_colour_png(picture, c.options));
        dir.write("tilejob.txt", "p.png 0 0 8 8 x\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0) << c.what;
        std::string text = dir.read("output.txt");
        EXPECT_NE(text.find(c.palette), std::string::npos) << c.what << "\n" << text;
    }
}

TEST(TrueColourTwins, MoreThanSixteenEntriesAreToldForEveryRecordWithTheirCount) {
    // 16 colours and a transparent pixel: 17 entries; 300 colours.
    TrueColourPicture seventeen{16, 8, std::vector<std::uint32_t>(128, testkit::kOpaque)};
    // The first row holds 16 greys, with i = 0 equal to the opaque fill, and pixel 127 is
    // transparent, which makes 17 entries.
    for (std::uint32_t i = 0; i < 16; ++i) {
        seventeen.pixels[i] = testkit::kOpaque | i * 0x111111;
    }
    seventeen.pixels[127] = 0;
    TrueColourPicture many{40, 8, std::vector<std::uint32_t>(320)};
    for (std::uint32_t i = 0; i < 320; ++i) {
        // The colours repeat every 300 pixels, so the 320 pixels tell a count of 300.
        many.pixels[i] = testkit::kOpaque | (i % 300) * 0x010203;
    }
    testkit::ScratchDir dir;
    dir.write("s.png", testkit::true_colour_png(seventeen, {6, 8}));
    dir.write("m.bmp", testkit::true_colour_bmp(many));
    dir.write("ok.png",
              testkit::true_colour_png(TrueColourPicture{8, 8, std::vector<std::uint32_t>(64, testkit::kOpaque)}));
    // Records a and c share s.png, c with an empty rectangle, and each is told; d.bin names m.bmp;
    // b and e show that ok.png is still converted between and after them, while told records write
    // no palette.
    dir.write("tilejob.txt",
              "s.png 0 0 8 8 a\nok.png 0 0 8 8 b\ns.png 0 0 0 0 c\nm.bmp 8 0 8 8 d.bin\nok.png 0 0 8 8 e\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    using testkit::shift_jis::kTooManyColours;
    using testkit::shift_jis::kTooManyColoursAfter;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "s.png" + kTooManyColours + "17" + kTooManyColoursAfter + "\n" + "s.png" +
                              kTooManyColours + "17" + kTooManyColoursAfter + "\n" + "m.bmp" + kTooManyColours +
                              "300" + kTooManyColoursAfter + "\n");
    std::string text = dir.read("output.txt");
    EXPECT_NE(text.find("pal_b"), std::string::npos);
    EXPECT_NE(text.find("pal_e"), std::string::npos);
    EXPECT_EQ(text.find("pal_a"), std::string::npos);
    EXPECT_EQ(text.find("pal_d"), std::string::npos);
}

TEST(TrueColourTwins, UnsoundFilesAreRefusedAndTheRunGoesOn) {
    TrueColourPicture picture{16, 16, std::vector<std::uint32_t>(256, testkit::kOpaque | 0x336699)};
    // Builds a bit-fields BMP of the picture with the given depth, header size and four masks.
    auto fields = [&picture](std::uint16_t bits, std::uint32_t header, std::uint32_t r, std::uint32_t g,
                             std::uint32_t b, std::uint32_t a) {
        testkit::TrueColourBmpOptions options{bits, header, false, true, {r, g, b, a}};
        return testkit::true_colour_bmp(picture, options);
    };
    // The cut-short cases drop 100 bytes from this file; even an empty rectangle is told cut
    // short, but 9 0 8 8, reaching x 17 on the 16-wide picture, is told outside instead.
    std::string bmp24 = testkit::true_colour_bmp(picture);
    std::string png = testkit::true_colour_png(picture);
    using namespace testkit::shift_jis;
    // Each mask case breaks one rule: 0x07E0 shares bit 10 with 0x7C00, 0xF1 has a gap, 0x1001F
    // sets bit 16 of a 16-bit pixel, and alpha 0x1FF shares bit 8 with blue; the masks start after
    // 54 bytes of headers, so a 60-byte file holds only half of them.
    struct Case {
        const char* what;
        std::string bytes;
        std::string rectangle;
        std::string message;  // after the name
    } cases[] = {
        {"a zero mask", fields(16, 40, 0x7C00, 0x03E0, 0, 0), "0 0 8 8", kNotBmp},
        {"overlapping masks", fields(16, 40, 0x7C00, 0x07E0, 0x001F, 0), "0 0 8 8", kNotBmp},
        {"a mask of two runs", fields(32, 40, 0xFF0000, 0x00FF00, 0x0000F1, 0), "0 0 8 8", kNotBmp},
        {"a mask past the pixel", fields(16, 40, 0x7C00, 0x03E0, 0x1001F, 0), "0 0 8 8", kNotBmp},
        {"alpha overlapping", fields(32, 124, 0xFF0000, 0xFF00, 0xFF, 0x1FF), "0 0 8 8", kNotBmp},
        {"masks cut off", fields(16, 40, 0x7C00, 0x03E0, 0x001F, 0).substr(0, 60), "0 0 0 0", kNotBmp},
        {"bit fields at 24 bits",
         [&] {
             std::string b = bmp24;
             // Offset 30 is the info header's compression field; the value 3, bit fields, at 24
             // bits is told as compressed.
             testkit::put_le32(b, 30, 3);
             return b;
         }(),
         "0 0 8 8", kCompressed},
        {"pixel rows cut short", bmp24.substr(0, bmp24.size() - 100), "0 0 8 8", kCutShort},
        {"pixel rows cut short, no cells", bmp24.substr(0, bmp24.size() - 100), "0 0 0 0", kCutShort},
        {"pixel rows cut short, outside", bmp24.substr(0, bmp24.size() - 100), "9 0 8 8", kOutsidePicture},
        {"PNG cut in its data", png.substr(0, png.size() - 20), "0 0 8 8", kCutShort},
        {"rows past any file",
         [&] {
             // Width and height at offsets 18 and 22 are set to 0x7FFFFFFF, rows no file could
             // hold, and the tool must tell the file cut short.
             std::string b = bmp24;
             testkit::put_le32(b, 18, 0x7FFFFFFF);
             testkit::put_le32(b, 22, 0x7FFFFFFF);
             return b;
         }(),
         "0 0 8 8", kCutShort},
    };
    // Each bad file sits beside a sound ok.bmp: status 0, one message naming only bad, and pal_y
    // in output.txt show that the run went on.
    for (const Case& c : cases) {
        testkit::ScratchDir dir;
        dir.write("bad", c.bytes);
        dir.write("ok.bmp", bmp24);
        dir.write("tilejob.txt", "bad " + c.rectangle + " x\nok.bmp 0 0 8 8 y\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.output, "bad" + c.message + "\n") << c.what;
        EXPECT_NE(dir.read("output.txt").find("pal_y"), std::string::npos) << c.what;
    }
}

}  // namespace
