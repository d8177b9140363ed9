// The PNG reader on fixtures made by the test kit's writer: windows of every
// bit depth, plain and interlaced, compared with the pixels written; palettes;
// every reason the reader gives; the bomb check; a huge picture read through
// a small window.
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "colour_index.h"
#include "png_picture.h"
#include "system/files.h"
#include "testkit/png_writer.h"
#include "testkit/run_tool.h"

namespace tileconv {
namespace {

using testkit::Picture;
using testkit::PngChunk;
using testkit::PngOptions;

// Maps each Reason to its enumerator's spelling, so that a failing comparison prints a name rather
// than a number. Any value outside the listed cases falls through to "?". The tests compare these
// strings, not the enums, for that reason.
const char* reason_name(Reason reason) {
    switch (reason) {
        case Reason::kNone:
            return "kNone";
        case Reason::kNotFound:
            return "kNotFound";
        case Reason::kCannotCreate:
            return "kCannotCreate";
        case Reason::kCannotWrite:
            return "kCannotWrite";
        case Reason::kNotBmp:
            return "kNotBmp";
        case Reason::kNot256Colours:
            return "kNot256Colours";
        case Reason::kCompressed:
            return "kCompressed";
        case Reason::kOutsidePicture:
            return "kOutsidePicture";
        case Reason::kCutShort:
            return "kCutShort";
        case Reason::kBroken:
            return "kBroken";
        case Reason::kOutOfMemory:
            return "kOutOfMemory";
        case Reason::kTooManyPatterns:
            return "kTooManyPatterns";
        case Reason::kIndexAbove15:
            return "kIndexAbove15";
        case Reason::kTooManyColours:
            return "kTooManyColours";
        case Reason::kNoName:
            return "kNoName";
        case Reason::kSameName:
            return "kSameName";
    }
    return "?";
}

// The reader on an open file of `size` bytes.
Reason read_png_header(SystemFile file, std::int64_t size, PngHeader& header) {
    // Wraps the handle in a PictureFile with no memory buffer, so the reader takes its on-disk
    // path. The size is whatever the caller passes, not the file's real length.
    return read_png_header(PictureFile{file, nullptr, size}, header);
}

// The same wrapping as for the header, for the window decoder; `pixels` is the reader's output and
// is not cleared here.
Reason decode_png_window(SystemFile file, std::int64_t size, const PngHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels) {
    return decode_png_window(PictureFile{file, nullptr, size}, header, window, pixels);
}

// kWriteOnly gives a handle on which every read fails, which is how the not-found reason is
// reached.
enum class Access { kRead, kWriteOnly };

// A file holding `bytes`, open for reading, or for writing only.
struct OpenFile {
    // Owns the scratch file. The destructor body closes the handle before the members, `dir` among
    // them, are destroyed.
    testkit::ScratchDir dir;
    SystemFile handle;
    // Taken from `bytes.size()`, not asked of the file, so it matches the written bytes even when
    // opening fails.
    std::int64_t size = 0;

    // The return values of the open calls are not checked; a failed open surfaces as a reader
    // error in the test that uses the handle.
    explicit OpenFile(const std::string& bytes, Access access = Access::kRead) {
        dir.write("picture.png", bytes);
        std::string path = (dir.path / "picture.png").string();
        if (access == Access::kRead) {
            open_file_to_read(path.c_str(), handle);
        } else if (open_file_to_write_over(path.c_str(), handle)) {
            write_file(handle, bytes.data(), bytes.size());  // the bytes again, as opening emptied the file
        }
        size = static_cast<std::int64_t>(bytes.size());
    }
    ~OpenFile() { close_file(handle); }
    // Copying is refused because two copies would both close the same handle.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

struct Outcome {
    // Stays kNone only if read_png_header accepted the header; when it does not, read_png skips
    // the data step and data_reason keeps its default.
    Reason header_reason = Reason::kNone;
    Reason data_reason = Reason::kNone;
    PngHeader header;
    std::vector<std::uint8_t> pixels;

    // What the record would be told: the first step that did not go through.
    Reason reason() const { return header_reason != Reason::kNone ? header_reason : data_reason; }
};

// The header, then (when it went through) `window`, or the whole picture.
Outcome read_png(const std::string& bytes, std::optional<PictureWindow> window = std::nullopt) {
    // One open file serves both steps, so the data step reads the same handle and size that the
    // header step saw.
    OpenFile file(bytes);
    Outcome outcome;
    outcome.header_reason = read_png_header(file.handle, file.size, outcome.header);
    // A true-colour picture ignores `window` and goes through png_window_refusal first. Only when
    // the whole picture is allowed is the output vector sized and the picture indexed, so a
    // refused size never reaches resize.
    if (outcome.header_reason == Reason::kNone && is_true_colour(outcome.header)) {
        // A true-colour picture is indexed whole.
        PictureFile picture{file.handle, nullptr, file.size};
        // Field order is first row, rows, first column, columns, so this window covers every
        // pixel.
        PictureWindow whole{0, outcome.header.height, 0, outcome.header.width};
        outcome.data_reason = png_window_refusal(picture, outcome.header, whole);
        if (outcome.data_reason == Reason::kNone) {
            // One index byte per pixel: a 4 x 4 RGB picture gets 16 bytes.
            outcome.pixels.resize(static_cast<std::size_t>(outcome.header.width * outcome.header.height));
            // A fresh ColourIndex on each call, so colours seen in one case never carry into the
            // next.
            ColourIndex index;
            outcome.data_reason = index_png_picture(picture, outcome.header, outcome.pixels.data(), index);
        }
    } else if (outcome.header_reason == Reason::kNone) {
        // With no window given, value_or decodes the whole picture, which makes outcome.pixels
        // comparable with picture.index.
        PictureWindow whole{0, outcome.header.height, 0, outcome.header.width};
        outcome.data_reason =
            decode_png_window(file.handle, file.size, outcome.header, window.value_or(whole), outcome.pixels);
    }
    return outcome;
}

using testkit::random_picture;

// Copies the window out of picture.index row by row, left to right, the order decode_png_window is
// expected to fill. Example: the window {1, 2, 3, 2} on a 13-wide picture takes indices 16, 17, 29
// and 30.
std::vector<std::uint8_t> window_of(const Picture& picture, const PictureWindow& window) {
    std::vector<std::uint8_t> out;
    for (std::int64_t y = window.first_row; y < window.first_row + window.rows; ++y) {
        for (std::int64_t x = window.first_column; x < window.first_column + window.columns; ++x) {
            out.push_back(picture.index[static_cast<std::size_t>(y * picture.width + x)]);
        }
    }
    return out;
}

// Copies the header's fixed colour array into a vector, so EXPECT_EQ can compare it with
// expected_colour_words and print both.
std::vector<std::uint16_t> colours_of(const PngHeader& header) {
    return std::vector<std::uint16_t>(std::begin(header.colours), std::end(header.colours));
}

// Text for traces, such as "rows 3+2, columns 0+4".
std::string window_text(const PictureWindow& w) {
    return "rows " + std::to_string(w.first_row) + "+" + std::to_string(w.rows) + ", columns " +
           std::to_string(w.first_column) + "+" + std::to_string(w.columns);
}

TEST(PngSignature, IsTheEightBytesOfTheStandard) {
    // Nine bytes: the eight of the signature and one more, so a longer buffer can be tried.
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0};
    EXPECT_TRUE(has_png_signature(png, 8));
    // A ninth byte is not looked at. Seven bytes or fewer can never hold the signature, so they
    // are refused.
    EXPECT_TRUE(has_png_signature(png, 9));
    EXPECT_FALSE(has_png_signature(png, 7));
    EXPECT_FALSE(has_png_signature(png, 0));
    const std::uint8_t bmp[] = {'B', 'M', 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(has_png_signature(bmp, 8));
    // The same bytes with the carriage return dropped, as a text-mode transfer would leave them.
    const std::uint8_t text_mode[] = {0x89, 'P', 'N', 'G', '\n', 0x1A, '\n', 0};  // CR LF made LF
    EXPECT_FALSE(has_png_signature(text_mode, 8));
}

// Every bit depth, plain and Adam7, odd sizes, windows at the corners and
// inside, image data in one IDAT chunk or cut into small ones.
TEST(PngReader, WindowsHoldThePixelsWritten) {
    // These sizes include 1 x 1, widths that are not a multiple of 8, and sides under 8. At depths
    // below 8 the last byte of a row is partly padding, and with Adam7 some passes of the small
    // pictures hold no pixels.
    struct Size {
        int width, height;
    } sizes[] = {{1, 1}, {3, 5}, {13, 7}, {8, 8}, {37, 29}, {70, 9}, {5, 66}};
    // A fixed seed makes the pictures, the chunk sizes and the windows the same on every run.
    std::mt19937 random(20261212);
    int checked = 0;
    for (int depth : {1, 2, 4, 8}) {
        for (bool interlaced : {false, true}) {
            for (const Size& size : sizes) {
                // Indices are kept within what the depth can hold, for example 0 to 15 at depth 4.
                int max_index = depth == 8 ? 255 : (1 << depth) - 1;
                Picture picture = random_picture(size.width, size.height, max_index, random);
                PngOptions options;
                options.bit_depth = depth;
                options.interlaced = interlaced;
                // The piece size depends on how many windows were checked before, which grows by 7
                // a picture. At 0 windows the data is written whole; at 7 it is cut into pieces of
                // 8; at 14, pieces of 15; at 21, whole again.
                options.idat_piece = checked % 3 == 0 ? 0 : 1 + checked % 17;
                std::string png = testkit::png_bytes(picture, options);

                // The whole picture, then its top-left pixel and its bottom-right pixel.
                std::vector<PictureWindow> windows = {
                    {0, size.height, 0, size.width},
                    {0, 1, 0, 1},
                    {size.height - 1, 1, size.width - 1, 1},
                };
                // The start is drawn first, then a count that keeps the window inside. With height
                // 5 and y = 3, rows is 1 or 2.
                for (int i = 0; i < 4; ++i) {
                    std::uniform_int_distribution<int> row(0, size.height - 1);
                    std::uniform_int_distribution<int> column(0, size.width - 1);
                    int y = row(random);
                    int x = column(random);
                    int rows = std::uniform_int_distribution<int>(1, size.height - y)(random);
                    int columns = std::uniform_int_distribution<int>(1, size.width - x)(random);
                    windows.push_back({y, rows, x, columns});
                }
                OpenFile file(png);
                PngHeader header;
                ASSERT_EQ(read_png_header(file.handle, file.size, header), Reason::kNone);
                EXPECT_EQ(header.width, size.width);
                EXPECT_EQ(header.height, size.height);
                EXPECT_EQ(header.bit_depth, depth);
                // Colour type 3 is the standard's indexed colour, which the writer uses at every
                // depth here.
                EXPECT_EQ(header.colour_type, 3);
                EXPECT_EQ(header.interlaced, interlaced);
                // Pre-filled with 1000 bytes of 0xEE and never cleared, so a match shows the
                // decoder sizes the vector to the window and overwrites all of it rather than
                // appending or keeping stale bytes.
                std::vector<std::uint8_t> pixels(1000, 0xEE);  // reused between windows
                for (const PictureWindow& window : windows) {
                    SCOPED_TRACE("depth " + std::to_string(depth) + (interlaced ? " Adam7 " : " plain ") +
                                 std::to_string(size.width) + "x" + std::to_string(size.height) + ", " +
                                 window_text(window));
                    ASSERT_EQ(decode_png_window(file.handle, file.size, header, window, pixels), Reason::kNone);
                    EXPECT_EQ(pixels, window_of(picture, window));
                    ++checked;
                }
            }
        }
    }
    // 4 depths x 2 layouts x 7 sizes x 7 windows = 392, which confirms that no loop was cut short.
    EXPECT_EQ(checked, 4 * 2 * 7 * 7);
}

TEST(PngReader, ColourWordsComeFromTheFirstSixteenEntriesTheDepthCanIndex) {
    std::vector<std::uint32_t> long_palette;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // 256 entries, each kept to 24 bits of red, green and blue.
        long_palette.push_back((i * 0x010305u) & 0xFFFFFFu);
    }
    std::vector<std::uint32_t> three = {0x123456, 0xFFFFFF, 0x0F1F2F};
    struct Case {
        const char* what;
        int depth;
        std::vector<std::uint32_t> palette;
    } cases[] = {
        {"short palette at depth 8", 8, three},
        {"one entry", 8, {0xF0E0D0}},
        {"256 entries at depth 8", 8, long_palette},
        {"16 entries at depth 8", 8,
         std::vector<std::uint32_t>(long_palette.begin() + 100, long_palette.begin() + 116)},
        {"short palette at depth 4", 4, three},
        {"16 entries at depth 4", 4, std::vector<std::uint32_t>(long_palette.begin(), long_palette.begin() + 16)},
        {"256 entries at depth 4: past 2^4 unused", 4, long_palette},
        {"16 entries at depth 1: two used", 1,
         std::vector<std::uint32_t>(long_palette.begin() + 7, long_palette.begin() + 23)},
        {"5 entries at depth 2: four used", 2,
         std::vector<std::uint32_t>(long_palette.begin() + 50, long_palette.begin() + 55)},
        {"256 entries at depth 2", 2, long_palette},
        {"3 entries at depth 1", 1, three},
        {"the top four bits of each component", 8, {0x0F0F0F, 0xF0F0F0, 0x8899AA, 0x17E5C3}},
    };
    // Each case writes a blank 3 x 2 picture with the case's palette, so only the PLTE contents
    // differ. The test kit's expected_colour_words gives the words the reader should derive for
    // that depth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngOptions options;
        options.bit_depth = c.depth;
        options.use_default_palette = false;
        options.palette = c.palette;
        Outcome outcome = read_png(testkit::png_bytes(testkit::blank_picture(3, 2), options));
        ASSERT_EQ(outcome.reason(), Reason::kNone) << reason_name(outcome.reason());
        EXPECT_EQ(colours_of(outcome.header), testkit::expected_colour_words(c.palette, c.depth));
    }
    // The formula, spelled out for one entry.
    PngOptions options;
    options.use_default_palette = false;
    options.palette = {0xA1B2C3, 0x000000, 0xFFFFFF};
    Outcome outcome = read_png(testkit::png_bytes(testkit::blank_picture(1, 1), options));
    EXPECT_EQ(outcome.header.colours[0], 0x0ABC);
    EXPECT_EQ(outcome.header.colours[1], 0x0000);
    EXPECT_EQ(outcome.header.colours[2], 0x0FFF);
    EXPECT_EQ(outcome.header.colours[3], 0x0000);
}

TEST(PngReader, IndicesAreKeptAboveFifteenAndPastThePalette) {
    // A 16 x 16 picture has 256 pixels, one for each possible index.
    Picture picture = testkit::blank_picture(16, 16);
    for (int i = 0; i < 256; ++i) {
        // Pixel i holds 255 - i, so each value from 0 to 255 appears once, and nearly all of them
        // lie past the two-entry palette.
        picture.index[i] = static_cast<std::uint8_t>(255 - i);
    }
    for (bool interlaced : {false, true}) {
        PngOptions options;
        options.interlaced = interlaced;
        options.use_default_palette = false;
        options.palette = {0x112233, 0x445566};  // two entries, indices up to 255
        Outcome outcome = read_png(testkit::png_bytes(picture, options));
        ASSERT_EQ(outcome.reason(), Reason::kNone) << reason_name(outcome.reason());
        EXPECT_EQ(outcome.pixels, picture.index);
    }
    // At depth 4, a palette of 3 entries and indices up to 15.
    Picture small = testkit::blank_picture(16, 1);
    // Indices 0 to 15 at depth 4, against a palette of only three entries.
    for (int i = 0; i < 16; ++i) {
        small.index[i] = static_cast<std::uint8_t>(i);
    }
    PngOptions options;
    options.bit_depth = 4;
    options.use_default_palette = false;
    options.palette = {0x112233, 0x445566, 0x778899};
    Outcome outcome = read_png(testkit::png_bytes(small, options));
    ASSERT_EQ(outcome.reason(), Reason::kNone);
    EXPECT_EQ(outcome.pixels, small.index);
}

// Layouts the standard allows, ancillary chunks of every common kind (sound
// or not), and what may be missing after the image data.
TEST(PngReader, AncillaryChunksAndLayoutsAreAccepted) {
    // A random 11 x 6 picture with indices up to 15, which fit the depth 4 that every case uses.
    std::mt19937 random(7);
    Picture picture = random_picture(11, 6, 15, random);
    // A valid ancillary chunk whose last CRC byte has its low bit flipped.
    std::string bad_crc_chunk = testkit::png_chunk("teSt", "abc");
    bad_crc_chunk.back() = static_cast<char>(bad_crc_chunk.back() ^ 1);
    struct Case {
        const char* what;
        PngOptions options;
        // Text appended to the file, or the marker "cut" (drop the last three bytes), or, for the
        // bad-CRC case, a chunk inserted before the first IDAT instead.
        std::string extra_after_iend;
    };
    // Every case starts from depth 4 and applies only its own change.
    auto with = [](auto change) {
        PngOptions options;
        options.bit_depth = 4;
        change(options);
        return options;
    };
    std::vector<Case> cases = {
        {"plain", with([](PngOptions&) {}), ""},
        {"gAMA, sRGB, iCCP and cHRM before PLTE", with([](PngOptions& o) {
             o.after_ihdr = {{"gAMA", testkit::be32(45455)},
                             {"sRGB", std::string(1, '\0')},
                             {"iCCP", std::string("icc\0\0xyz", 8)},
                             {"cHRM", std::string(32, '\1')}};
         }),
         ""},
        {"tRNS, bKGD, pHYs, hIST after PLTE", with([](PngOptions& o) {
             o.before_idat = {{"tRNS", std::string(3, '\x80')},
                              {"bKGD", std::string(1, '\2')},
                              {"pHYs", std::string(9, '\0')},
                              {"hIST", std::string(32, '\0')}};
         }),
         ""},
        {"text chunks before and after the image data", with([](PngOptions& o) {
             o.before_idat = {{"tEXt", std::string("Title\0tiles", 11)},
                              {"zTXt", std::string("Comment\0\0\x78\x9c\x03\0\0\0\0\1", 15)},
                              {"iTXt", std::string("Author\0\0\0\0\0me", 13)}};
             o.after_idat = {{"tEXt", std::string("Software\0test kit", 17)}, {"tIME", std::string(7, '\1')}};
         }),
         ""},
        {"ancillary chunks that are not sound: wrong lengths and values", with([](PngOptions& o) {
             o.after_ihdr = {{"gAMA", std::string(3, '\0')}, {"sRGB", std::string(1, '\x09')}};
             o.before_idat = {{"tRNS", std::string(40, '\0')},
                              {"bKGD", std::string(1, '\x50')},
                              {"tEXt", "no separator"},
                              {"zTXt", std::string("k\0\0garbage", 10)},
                              {"gAMA", testkit::be32(0)}};
         }),
         ""},
        {"unknown ancillary chunks, public and private", with([](PngOptions& o) {
             o.after_ihdr = {{"vpAg", std::string(9, '\0')}};
             o.before_idat = {{"prVt", std::string(1000, 'x')}, {"abcd", ""}};
             o.after_idat = {{"zzzz", "after"}};
         }),
         ""},
        {"an ancillary chunk with a wrong CRC", with([](PngOptions&) {}), bad_crc_chunk},
        {"a big ancillary chunk", with([](PngOptions& o) {
             // The keyword "Big", its zero separator, then 3 MiB of text, which is far larger than
             // the picture data.
             o.before_idat = {{"tEXt", "Big" + std::string(1, '\0') + std::string(3 << 20, 'a')}};
         }),
         ""},
        {"image data in one-byte IDAT chunks", with([](PngOptions& o) { o.idat_piece = 1; }), ""},
        {"an empty IDAT chunk at the end", with([](PngOptions& o) { o.empty_idat_at_end = true; }), ""},
        {"no IEND", with([](PngOptions& o) { o.write_iend = false; }), ""},
        {"no IEND, ancillary chunk cut after the image data", with([](PngOptions& o) {
             // With no IEND the file ends in the tEXt chunk, and the "cut" marker removes three of
             // its four CRC bytes.
             o.write_iend = false;
             o.after_idat = {{"tEXt", std::string("k\0text", 6)}};
         }),
         "cut"},
        {"bytes after IEND", with([](PngOptions&) {}), "trailing garbage"},
        {"an unknown critical chunk after the image data", with([](PngOptions& o) {
             // An uppercase first letter makes ZZZZ critical. The unknown critical chunk further
             // down is refused, but here it lies past the image data and is expected to be
             // accepted.
             o.after_idat = {{"ZZZZ", "x"}};
         }),
         ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string png = testkit::png_bytes(picture, c.options);
        // The case's name picks the insertion point for the bad-CRC chunk, because its extra bytes
        // must go before the image data rather than at the end.
        if (c.extra_after_iend == "cut") {
            png.resize(png.size() - 3);
        } else if (c.what == std::string("an ancillary chunk with a wrong CRC")) {
            png.insert(testkit::png_chunk_offset(png, "IDAT"), c.extra_after_iend);
        } else {
            png += c.extra_after_iend;
        }
        Outcome outcome = read_png(png);
        ASSERT_EQ(outcome.reason(), Reason::kNone) << reason_name(outcome.reason());
        EXPECT_EQ(outcome.pixels, picture.index);
        // No case here changes the palette, so every case expects the default colours at depth 4.
        EXPECT_EQ(colours_of(outcome.header), testkit::expected_colour_words(testkit::default_colours(), 4));
    }
}

// Image data written by hand: 2 x 2 pixels at depth 8, one filter byte a row.
std::string hand_made_png(const std::string& filtered_rows) {
    // Colour type 3 at depth 8, with a PLTE of two entries. Stored zlib blocks carry
    // `filtered_rows` unchanged, so each row is one filter byte and two index bytes, 6 bytes for
    // the picture, and any filter byte can be placed by hand.
    return testkit::png_file({{"IHDR", testkit::ihdr_data(2, 2, 8, 3)},
                              {"PLTE", std::string(6, '\x7F')},
                              {"IDAT", testkit::zlib_stored(filtered_rows)},
                              {"IEND", ""}});
}

// Every chunk of `type` gets `data`; all the other chunks are rebuilt in their order.
std::string replace_chunk(const std::string& png, const std::string& type, const std::string& data) {
    std::vector<PngChunk> chunks = testkit::png_chunks(png);
    for (PngChunk& chunk : chunks) {
        if (chunk.type == type) {
            chunk.data = data;
        }
    }
    return testkit::png_file(chunks);
}

// Splices ready-made chunk bytes in at the offset png_chunk_offset gives for `type`, shifting that
// chunk and everything after it.
std::string insert_before(const std::string& png, const std::string& type, const std::string& chunk) {
    std::string out = png;
    out.insert(testkit::png_chunk_offset(png, type), chunk);
    return out;
}

// Every reason the reader gives, from small fixtures.
TEST(PngReader, EveryReasonFromASmallFixture) {
    std::mt19937 random(99);
    // Indices up to 255 need depth 8, and pieces of 40 bytes spread the image data over several
    // IDAT chunks.
    Picture picture = random_picture(19, 13, 255, random);
    PngOptions split;
    split.idat_piece = 40;
    const std::string good = testkit::png_bytes(picture, split);
    // Offsets of chunk starts. Each chunk is a 4-byte length, a 4-byte type, its data, then a
    // 4-byte CRC, so an offset + 8 is the chunk's first data byte.
    const std::size_t ihdr = testkit::png_chunk_offset(good, "IHDR");
    const std::size_t plte = testkit::png_chunk_offset(good, "PLTE");
    const std::size_t idat = testkit::png_chunk_offset(good, "IDAT");
    const std::size_t iend = testkit::png_chunk_offset(good, "IEND");
    std::size_t idat_count = 0;
    // The IDAT chunks are counted by asking for the n-th one until none is found.
    while (testkit::png_chunk_offset(good, "IDAT", static_cast<int>(idat_count)) != std::string::npos) {
        ++idat_count;
    }
    // At least three are needed so that the first, middle and last IDAT are distinct chunks.
    ASSERT_GE(idat_count, 3u);
    const std::size_t last_idat = testkit::png_chunk_offset(good, "IDAT", static_cast<int>(idat_count - 1));
    const std::size_t middle_idat = testkit::png_chunk_offset(good, "IDAT", 1);

    // Only IHDR changes, so the image data stays that of the 19 x 13 indexed picture at depth 8. A
    // layout whose rows have another size is then broken, or cut short, when its data is read.
    auto ihdr_of = [&](std::uint32_t w, std::uint32_t h, int depth, int type, int interlace = 0,
                       int compression = 0, int filter = 0) {
        return replace_chunk(good, "IHDR", testkit::ihdr_data(w, h, depth, type, interlace, compression, filter));
    };
    // A blank 5 x 3 picture whose palette holds `entries` identical grey entries.
    auto with_palette_of = [&](int depth, std::size_t entries) {
        PngOptions options;
        options.bit_depth = depth;
        options.use_default_palette = false;
        options.palette.assign(entries, 0x808080);
        return testkit::png_bytes(testkit::blank_picture(5, 3), options);
    };
    auto no_palette = [&] {
        PngOptions options;
        options.write_palette = false;
        return testkit::png_bytes(picture, options);
    };
    // A chunk with a wrong CRC.
    auto wrong_crc = [&](std::size_t chunk_at) {
        // Reads only the two low bytes of the big-endian length, which covers any length below
        // 65536. The CRC then starts at chunk_at + 8 + length.
        std::size_t length = (static_cast<std::uint8_t>(good[chunk_at + 2]) << 8) |
                             static_cast<std::uint8_t>(good[chunk_at + 3]);
        return testkit::flip_png_byte(good, chunk_at + 8 + length, 0x01, false);
    };
    // At depth 1 only two of the 16 entries can be indexed. The changed byte is the first data
    // byte, so the CRC is expected to be checked even for a palette longer than the depth uses.
    std::string long_plte_bad_crc = with_palette_of(1, 16);
    long_plte_bad_crc = testkit::flip_png_byte(long_plte_bad_crc,
                                               testkit::png_chunk_offset(long_plte_bad_crc, "PLTE") + 8, 0x40,
                                               false);
    // 200 entries are 600 bytes of data. A cut 300 bytes past the chunk start lies among entries
    // that depth 2 never indexes, yet it must still read as cut short.
    std::string long_plte_cut = with_palette_of(2, 200);
    long_plte_cut.resize(testkit::png_chunk_offset(long_plte_cut, "PLTE") + 300);

    // Stored blocks hold the filtered rows as they are.
    const std::string rows_ok("\0\1\2\1\3\4", 6);
    // A 4 x 4 RGB picture at depth 8: each row is 1 + 4 x 3 = 13 bytes, all zero, with no PLTE.
    const std::string rgb_8 = testkit::png_file({{"IHDR", testkit::ihdr_data(4, 4, 8, 2)},
                                                 {"IDAT", testkit::zlib_stored(std::string(4 * 13, '\0'))},
                                                 {"IEND", ""}});

    struct Case {
        const char* what;
        std::string png;
        Reason header;  // what read_png_header gives
        Reason data;    // then decode_png_window
    };
    std::vector<Case> cases = {
        {"sound", good, Reason::kNone, Reason::kNone},
        {"hand-made data", hand_made_png(rows_ok), Reason::kNone, Reason::kNone},

        // True colour is read: the header goes through, the image data is
        // judged as it is indexed: the sound file's data holds rows of 19
        // bytes, too many or too few for the other layouts.
        {"grey", ihdr_of(19, 13, 8, 0), Reason::kNone, Reason::kNone},
        {"grey at depth 1", ihdr_of(19, 13, 1, 0), Reason::kNone, Reason::kBroken},
        {"RGB", rgb_8, Reason::kNone, Reason::kNone},
        {"RGB at depth 16", ihdr_of(19, 13, 16, 2), Reason::kNone, Reason::kBroken},
        {"grey and alpha", ihdr_of(19, 13, 8, 4), Reason::kNone, Reason::kBroken},
        {"RGBA", ihdr_of(19, 13, 8, 6), Reason::kNone, Reason::kBroken},
        {"RGB cut after IHDR", rgb_8.substr(0, 33), Reason::kNone, Reason::kCutShort},
        // Rows of 4 GiB or more, which libspng will not take and no small
        // file could hold.
        {"RGBA at depth 16, 2^29 wide", ihdr_of(1u << 29, 13, 16, 6), Reason::kCutShort, Reason::kNone},
        {"grey and alpha at depth 16, 2^31-1 wide", ihdr_of(0x7FFFFFFFu, 1, 16, 4), Reason::kCutShort,
         Reason::kNone},
        {"RGBA with a broken PLTE after IHDR", insert_before(ihdr_of(19, 13, 8, 6), "IDAT", testkit::png_chunk("PLTE", "xy")),
         Reason::kNone, Reason::kBroken},

        {"no PNG signature", "\x89PNG\r\n\x1a\r" + good.substr(8), Reason::kBroken, Reason::kNone},
        {"bit depth 3", ihdr_of(19, 13, 3, 3), Reason::kBroken, Reason::kNone},
        {"bit depth 16 for indexed", ihdr_of(19, 13, 16, 3), Reason::kBroken, Reason::kNone},
        {"bit depth 4 for RGB", ihdr_of(19, 13, 4, 2), Reason::kBroken, Reason::kNone},
        {"colour type 1", ihdr_of(19, 13, 8, 1), Reason::kBroken, Reason::kNone},
        {"colour type 5", ihdr_of(19, 13, 8, 5), Reason::kBroken, Reason::kNone},
        {"colour type 7", ihdr_of(19, 13, 8, 7), Reason::kBroken, Reason::kNone},
        {"width 0", ihdr_of(0, 13, 8, 3), Reason::kBroken, Reason::kNone},
        {"height 0", ihdr_of(19, 0, 8, 3), Reason::kBroken, Reason::kNone},
        {"width 2^31", ihdr_of(0x80000000u, 13, 8, 3), Reason::kBroken, Reason::kNone},
        {"height 2^32-1", ihdr_of(19, 0xFFFFFFFFu, 8, 3), Reason::kBroken, Reason::kNone},
        {"compression method 1", ihdr_of(19, 13, 8, 3, 0, 1), Reason::kBroken, Reason::kNone},
        {"filter method 1", ihdr_of(19, 13, 8, 3, 0, 0, 1), Reason::kBroken, Reason::kNone},
        {"interlace method 2", ihdr_of(19, 13, 8, 3, 2), Reason::kBroken, Reason::kNone},
        {"IHDR of 12 bytes", replace_chunk(good, "IHDR", testkit::ihdr_data(19, 13, 8, 3).substr(0, 12)),
         Reason::kBroken, Reason::kNone},
        {"IHDR with a wrong CRC", wrong_crc(ihdr), Reason::kBroken, Reason::kNone},
        {"IHDR not first", insert_before(good, "IHDR", testkit::png_chunk("tEXt", std::string("a\0b", 3))),
         Reason::kBroken, Reason::kNone},
        {"indexed without PLTE", no_palette(), Reason::kBroken, Reason::kNone},
        {"PLTE of 47 bytes", replace_chunk(good, "PLTE", std::string(47, '\1')), Reason::kBroken, Reason::kNone},
        {"PLTE of 0 entries", replace_chunk(good, "PLTE", ""), Reason::kBroken, Reason::kNone},
        {"PLTE of 257 entries", replace_chunk(good, "PLTE", std::string(3 * 257, '\1')), Reason::kBroken, Reason::kNone},
        {"PLTE of 257 entries at depth 2", with_palette_of(2, 257), Reason::kBroken, Reason::kNone},
        {"PLTE with a wrong CRC", wrong_crc(plte), Reason::kBroken, Reason::kNone},
        {"PLTE past 2^depth with a wrong CRC", long_plte_bad_crc, Reason::kBroken, Reason::kNone},
        {"two PLTE chunks", insert_before(good, "IDAT", testkit::png_chunk("PLTE", std::string(6, '\0'))),
         Reason::kBroken, Reason::kNone},
        {"unknown critical chunk", insert_before(good, "IDAT", testkit::png_chunk("ABCD", "x")),
         Reason::kBroken, Reason::kNone},
        {"IEND before the image data", insert_before(good, "IDAT", testkit::png_chunk("IEND", "")),
         Reason::kBroken, Reason::kNone},
        {"first IDAT with a wrong CRC", wrong_crc(idat), Reason::kNone, Reason::kBroken},
        {"middle IDAT with a wrong CRC", wrong_crc(middle_idat), Reason::kNone, Reason::kBroken},
        {"last IDAT with a wrong CRC", wrong_crc(last_idat), Reason::kNone, Reason::kBroken},
        {"empty IDAT at the end with a wrong CRC", [&] {
             // The empty IDAT sits right before IEND, so the byte just before IEND is the last
             // byte of its CRC.
             PngOptions options = split;
             options.empty_idat_at_end = true;
             std::string png = testkit::png_bytes(picture, options);
             return testkit::flip_png_byte(png, testkit::png_chunk_offset(png, "IEND") - 1, 0x10, false);
         }(), Reason::kNone, Reason::kBroken},
        {"zlib header broken", testkit::flip_png_byte(good, idat + 8, 0x0F, true), Reason::kNone, Reason::kBroken},
        {"deflate data broken", testkit::flip_png_byte(good, idat + 12, 0xFF, true), Reason::kNone, Reason::kBroken},
        {"Adler-32 wrong", testkit::flip_png_byte(good, iend - 5, 0x01, true), Reason::kNone, Reason::kBroken},
        {"filter type 5", hand_made_png(std::string("\0\1\2\5\3\4", 6)), Reason::kNone, Reason::kBroken},
        {"filter type 255 on the first row", hand_made_png(std::string("\xFF\1\2\0\3\4", 6)), Reason::kNone, Reason::kBroken},
        {"zlib stream too short, then IEND", hand_made_png(std::string("\0\1\2\0", 4)), Reason::kNone, Reason::kBroken},

        {"cut inside IHDR", good.substr(0, ihdr + 10), Reason::kCutShort, Reason::kNone},
        {"cut after the signature", good.substr(0, 8), Reason::kCutShort, Reason::kNone},
        {"cut inside PLTE", good.substr(0, plte + 20), Reason::kCutShort, Reason::kNone},
        {"cut inside a long PLTE past 2^depth", long_plte_cut, Reason::kCutShort, Reason::kNone},
        {"cut before the first IDAT", good.substr(0, idat), Reason::kCutShort, Reason::kNone},
        {"cut inside an ancillary chunk", insert_before(good, "IDAT", testkit::png_chunk("tEXt", std::string("a\0bcdefg", 8))).substr(0, idat + 10),
         Reason::kCutShort, Reason::kNone},
        {"cut inside the first IDAT", good.substr(0, idat + 20), Reason::kNone, Reason::kCutShort},
        {"cut between IDAT chunks", good.substr(0, middle_idat), Reason::kNone, Reason::kCutShort},
        {"cut inside the last IDAT's CRC", good.substr(0, iend - 2), Reason::kNone, Reason::kCutShort},
        {"cut inside an empty IDAT at the end", [&] {
             // A cut three bytes before IEND leaves the empty IDAT with only the first byte of its
             // CRC.
             PngOptions options = split;
             options.empty_idat_at_end = true;
             std::string png = testkit::png_bytes(picture, options);
             return png.substr(0, testkit::png_chunk_offset(png, "IEND") - 3);
         }(), Reason::kNone, Reason::kCutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = read_png(c.png);
        EXPECT_EQ(reason_name(outcome.header_reason), std::string(reason_name(c.header)));
        // The data reason is checked only when the header should pass, because read_png skips the
        // data step otherwise.
        if (c.header == Reason::kNone) {
            EXPECT_EQ(reason_name(outcome.data_reason), std::string(reason_name(c.data)));
        }
    }
}

// IDAT chunks of a file: where each starts and where its data lies in the
// zlib stream.
struct IdatChunk {
    // Offset of the chunk's length field in the file.
    std::size_t at = 0;
    // Where this chunk's data begins in the zlib stream formed by joining all IDAT data.
    std::size_t stream_offset = 0;
    std::size_t length = 0;
};

// Walks the IDAT chunks in order, adding up their lengths. Lengths 7, 7 and 3 give stream offsets
// 0, 7 and 14 and a stream_size of 17. As in wrong_crc, only the two low length bytes are read.
std::vector<IdatChunk> idat_chunks(const std::string& png, std::size_t& stream_size) {
    std::vector<IdatChunk> chunks;
    stream_size = 0;
    for (int i = 0;; ++i) {
        std::size_t at = testkit::png_chunk_offset(png, "IDAT", i);
        if (at == std::string::npos) {
            return chunks;
        }
        std::size_t length = (static_cast<std::size_t>(static_cast<std::uint8_t>(png[at + 2])) << 8) |
                             static_cast<std::uint8_t>(png[at + 3]);
        chunks.push_back({at, stream_size, length});
        stream_size += length;
    }
}

// A cut anywhere from the end of the signature to the end of the last IDAT
// chunk is "cut short"; from there on nothing is missing. One exception:
// libspng stops reading once the last row is out, so an IDAT chunk holding no
// more than the stream's Adler-32 is known only by its length and type; a
// cut before those 8 bytes are in the file leaves every row whole and reads
// as complete (docs/building.md, Dependencies).
TEST(PngReader, EveryCutBeforeTheEndOfTheImageDataIsCutShort) {
    std::mt19937 random(3);
    int trailer_chunks = 0;
    for (int piece : {7, 5, 0}) {
        for (bool interlaced : {false, true}) {
            // Indices up to 3 at depth 2, written in pieces of 7 and 5 and whole, each followed by
            // an empty IDAT.
            Picture picture = random_picture(9, 10, 3, random);
            PngOptions options;
            options.bit_depth = 2;
            options.interlaced = interlaced;
            options.idat_piece = static_cast<std::size_t>(piece);
            options.empty_idat_at_end = true;
            options.after_ihdr = {{"gAMA", testkit::be32(45455)}};
            options.before_idat = {{"tEXt", std::string("k\0v", 3)}};
            options.after_idat = {{"tEXt", std::string("after\0the image", 15)}};
            std::string png = testkit::png_bytes(picture, options);
            // The second tEXt is the one written after the image data, so every cut before it
            // falls somewhere from the signature to the end of the last IDAT.
            std::size_t end_of_data = testkit::png_chunk_offset(png, "tEXt", 1);
            std::size_t stream_size = 0;
            std::vector<std::size_t> trailer_starts;
            for (const IdatChunk& chunk : idat_chunks(png, stream_size)) {
                // Chosen when the chunk's data starts within the last four stream bytes, so it
                // holds only the Adler-32, or starts at the stream's end, like the empty chunk.
                // With stream_size 17, offsets 15 and 17 qualify; 10 does not.
                if (chunk.stream_offset + 4 >= stream_size) {
                    trailer_starts.push_back(chunk.at);
                }
            }
            trailer_chunks += static_cast<int>(trailer_starts.size());
            // Every length from the bare signature up to the whole file.
            for (std::size_t cut = 8; cut <= png.size(); ++cut) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + (interlaced ? ", Adam7" : ", plain") +
                             ", cut at " + std::to_string(cut));
                Outcome outcome = read_png(png.substr(0, cut));
                // True when the cut lands in the 8 length and type bytes of such a chunk, the one
                // place before the end of the data where the file still reads whole.
                bool in_trailer_header = std::any_of(trailer_starts.begin(), trailer_starts.end(),
                                                     [&](std::size_t at) { return cut >= at && cut < at + 8; });
                if (cut < end_of_data && !in_trailer_header) {
                    ASSERT_EQ(reason_name(outcome.reason()), std::string("kCutShort"));
                } else {
                    ASSERT_EQ(reason_name(outcome.reason()), std::string("kNone"));
                    EXPECT_EQ(outcome.pixels, picture.index);
                }
            }
        }
    }
    // Each of the six files ends in an empty IDAT, so a seventh chunk must be one that holds the
    // Adler-32 alone.
    EXPECT_GE(trailer_chunks, 7);  // the empty chunks, and at least one Adler-32 alone
}

// What is and is not checked of an IDAT chunk that holds only the stream's
// Adler-32, which libspng does not read.
TEST(PngReader, AnAdlerOnlyLastChunkIsCheckedForItsFrame) {
    Picture picture = testkit::blank_picture(8, 8);
    for (std::size_t i = 0; i < picture.index.size(); ++i) {
        // i * 7 wraps at 256, so the 64 pixels spread over many indices.
        picture.index[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::string png = testkit::png_bytes(picture);
    std::vector<PngChunk> chunks = testkit::png_chunks(png);
    // Joins the data of all IDAT chunks into the one zlib stream.
    std::string stream;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT") {
            stream += chunk.data;
        }
    }
    // Replaces them with two chunks: the stream without its last four bytes, then those four
    // Adler-32 bytes alone. Both go before the last chunk, IEND.
    std::erase_if(chunks, [](const PngChunk& chunk) { return chunk.type == "IDAT"; });
    chunks.insert(chunks.end() - 1,
                  {{"IDAT", stream.substr(0, stream.size() - 4)}, {"IDAT", stream.substr(stream.size() - 4)}});
    std::string split = testkit::png_file(chunks);
    // The Adler-only chunk: its data is at last + 8 to last + 11 and its CRC at last + 12 to last
    // + 15.
    std::size_t last = testkit::png_chunk_offset(split, "IDAT", 1);

    EXPECT_EQ(read_png(split).reason(), Reason::kNone);
    // Cuts inside its data and inside its CRC; once its length and type are in the file, the chunk
    // must be whole.
    EXPECT_EQ(read_png(split.substr(0, last + 9)).reason(), Reason::kCutShort);
    EXPECT_EQ(read_png(split.substr(0, last + 14)).reason(), Reason::kCutShort);
    // Last + 15 is the final CRC byte.
    EXPECT_EQ(read_png(testkit::flip_png_byte(split, last + 15, 1, false)).reason(), Reason::kBroken);  // its CRC
    // Not found: the file cut just before the chunk, and a wrong Adler-32
    // under a right CRC.
    EXPECT_EQ(read_png(split.substr(0, last)).reason(), Reason::kNone);
    EXPECT_EQ(read_png(testkit::flip_png_byte(split, last + 9, 1, true)).reason(), Reason::kNone);
    // In the chunk that holds the last row's data, the Adler-32 is checked.
    EXPECT_EQ(read_png(testkit::flip_png_byte(png, testkit::png_chunk_offset(png, "IEND") - 5, 1, true)).reason(),
              Reason::kBroken);
}

TEST(PngReader, ABombIsRefusedBeforeAnythingIsAllocated) {
    PngHeader header;
    header.width = 1000;
    header.height = 1000;
    header.bit_depth = 8;
    // The filtered size is the height times one filter byte plus the row bytes: 1000 x (1 + 1000).
    EXPECT_EQ(png_filtered_size(header), 1000 * 1001);
    header.bit_depth = 1;
    // Row bytes are rounded up at depths below 8: 1000 pixels at depth 1 take 125 bytes, and 1001
    // take 126.
    EXPECT_EQ(png_filtered_size(header), 1000 * (1 + 125));
    header.width = 1001;
    EXPECT_EQ(png_filtered_size(header), 1000 * (1 + 126));
    // The line: 1032 filtered bytes a file byte, plus 1 MiB.
    header.width = 1031;  // 1032 filtered bytes a row at depth 8
    header.bit_depth = 8;
    header.height = 1000 + 1016;  // 1032 * 1000 + 1 MiB of filtered rows = 2080576 = 2016 rows
    EXPECT_FALSE(png_exceeds_file(header, 1000));
    // 2016 rows take 1032 x 2016 = 2080512 bytes, 64 under the limit. A 2017th row goes 968 over.
    header.height += 1;
    EXPECT_TRUE(png_exceeds_file(header, 1000));
    // Roughly 2^62 filtered bytes against a limit near 1032 x 2^40, which is refused.
    header.width = 2147483647;
    header.height = 2147483647;
    EXPECT_TRUE(png_exceeds_file(header, std::int64_t{1} << 40));

    // A file of a few hundred bytes claiming 100000 x 100000 pixels: refused
    // at once, with the window vector untouched.
    PngOptions options;
    // The file keeps the data of a 64 x 64 picture, but IHDR claims 100000 x 100000 pixels.
    std::string png = testkit::png_bytes(testkit::blank_picture(64, 64), options);
    png = replace_chunk(png, "IHDR", testkit::ihdr_data(100000, 100000, 8, 3));
    OpenFile file(png);
    PngHeader claimed;
    ASSERT_EQ(read_png_header(file.handle, file.size, claimed), Reason::kNone);
    std::vector<std::uint8_t> pixels;
    EXPECT_EQ(decode_png_window(file.handle, file.size, claimed, {0, 100000, 0, 100000}, pixels),
              Reason::kCutShort);
    EXPECT_EQ(pixels.capacity(), 0u);
    // Even an 8 x 8 window is refused, because the check is on the whole picture's filtered size,
    // not on the window's.
    EXPECT_EQ(decode_png_window(file.handle, file.size, claimed, {0, 8, 0, 8}, pixels), Reason::kCutShort);
    EXPECT_EQ(pixels.capacity(), 0u);
}

// 20000 x 20000 zeros compress to a small file; a record of one cell keeps
// 64 bytes of it, though every row is decoded.
TEST(PngReader, AHugePictureReadThroughASmallWindowStaysSmall) {
    for (int depth : {1, 8}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        PngOptions options;
        options.bit_depth = depth;
        const std::uint32_t side = 20000;
        // The callback fills one index byte per pixel of row y; only row 12345 has a pixel set.
        std::string png = testkit::png_bytes_of_rows(side, side, options, [&](std::uint32_t y, std::uint8_t* row) {
            std::fill_n(row, side, 0);
            if (y == 12345) {
                row[17] = 1;  // one pixel set, inside the window below
            }
        });
        EXPECT_LT(png.size(), 1u << 20);
        OpenFile file(png);
        PngHeader header;
        ASSERT_EQ(read_png_header(file.handle, file.size, header), Reason::kNone);
        std::vector<std::uint8_t> pixels;
        // Rows 12340 to 12347 and columns 16 to 23, which include the pixel at row 12345, column
        // 17.
        ASSERT_EQ(decode_png_window(file.handle, file.size, header, {12340, 8, 16, 8}, pixels), Reason::kNone);
        EXPECT_EQ(pixels.size(), 64u);
        // At most 64 bytes of capacity show that the output vector never held a whole row or
        // picture.
        EXPECT_LE(pixels.capacity(), 64u);
        std::vector<std::uint8_t> expected(64, 0);
        // Row 12345 is the window's sixth row and column 17 its second, so the pixel is at 5 x 8 +
        // 1 = 41.
        expected[5 * 8 + 1] = 1;
        EXPECT_EQ(pixels, expected);
        // The same file cut in its last IDAT is still found out.
        OpenFile cut(png.substr(0, png.size() - 20));
        // A window at the top still reads as cut short, because every row is decoded and the end
        // of the stream is checked.
        EXPECT_EQ(decode_png_window(cut.handle, cut.size, header, {0, 8, 0, 8}, pixels), Reason::kCutShort);
    }
}

// A file held in memory (as the fuzz targets hand it over) reads as the same
// file on disk does, cut short or whole.
TEST(PngReader, AFileInMemoryReadsAsOnDisk) {
    // Depth 4 with Adam7, pieces of 9 and a tEXt before the data, so the cuts land in varied
    // places.
    std::mt19937 random(11);
    Picture picture = random_picture(23, 17, 15, random);
    PngOptions options;
    options.bit_depth = 4;
    options.interlaced = true;
    options.idat_piece = 9;
    options.before_idat = {{"tEXt", std::string("a\0b", 3)}};
    std::string png = testkit::png_bytes(picture, options);
    // The whole file, a cut inside the final chunks, and two cuts near the start: 20 bytes ends
    // inside IHDR.
    for (std::size_t cut : {png.size(), png.size() - 20, std::size_t{60}, std::size_t{20}}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // A fresh vector holds exactly the cut bytes, so nothing past the cut is readable from
        // memory.
        std::vector<std::uint8_t> bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(cut));
        // Handle -1 with a buffer: the reader must take everything from memory.
        PictureFile memory{-1, bytes.data(), static_cast<std::int64_t>(bytes.size())};
        PngHeader header;
        Reason header_reason = read_png_header(memory, header);
        Outcome on_disk = read_png(png.substr(0, cut), PictureWindow{2, 9, 5, 13});
        // The header reason must match the one from disk, and when the header is accepted the
        // window's reason and pixels must match as well.
        ASSERT_EQ(header_reason, on_disk.header_reason);
        if (header_reason == Reason::kNone) {
            std::vector<std::uint8_t> pixels;
            EXPECT_EQ(decode_png_window(memory, header, {2, 9, 5, 13}, pixels), on_disk.data_reason);
            EXPECT_EQ(pixels, on_disk.pixels);
        }
    }
}

TEST(PngReader, AWindowOutsideThePictureIsRefused) {
    // 16 columns by 8 rows, so each window below overshoots by one or starts before zero.
    Picture picture = testkit::blank_picture(16, 8);
    OpenFile file(testkit::png_bytes(picture));
    PngHeader header;
    ASSERT_EQ(read_png_header(file.handle, file.size, header), Reason::kNone);
    std::vector<std::uint8_t> pixels;
    // Nine rows, columns 9 to 16, row -1, column -1, and a negative row count.
    for (PictureWindow window : {PictureWindow{0, 9, 0, 8}, PictureWindow{0, 8, 9, 8}, PictureWindow{-1, 1, 0, 1},
                                 PictureWindow{0, 1, -1, 1}, PictureWindow{0, -1, 0, 1}}) {
        EXPECT_EQ(decode_png_window(file.handle, file.size, header, window, pixels), Reason::kOutsidePicture)
            << window_text(window);
    }
    // An empty window inside still decodes and checks the whole image.
    EXPECT_EQ(decode_png_window(file.handle, file.size, header, {0, 0, 0, 0}, pixels), Reason::kNone);
    // The empty window leaves the vector empty, even though it was used before.
    EXPECT_TRUE(pixels.empty());
}

TEST(PngReader, AReadErrorIsNotFound) {
    std::string png = testkit::png_bytes(testkit::blank_picture(16, 8));
    OpenFile good(png);
    PngHeader header;
    // Header read from the good handle, then reused against the write-only one so that only the
    // reads fail.
    ASSERT_EQ(read_png_header(good.handle, good.size, header), Reason::kNone);
    // A read of a file open for writing only fails.
    OpenFile write_only(png, Access::kWriteOnly);
    PngHeader ignored;
    // The header read fails on the first read.
    EXPECT_EQ(read_png_header(write_only.handle, write_only.size, ignored), Reason::kNotFound);
    std::vector<std::uint8_t> pixels;
    // The decode also fails to read, even with a valid header.
    EXPECT_EQ(decode_png_window(write_only.handle, write_only.size, header, {0, 8, 0, 16}, pixels),
              Reason::kNotFound);
    // A size larger than the file's does no harm while the data is all there.
    EXPECT_EQ(decode_png_window(good.handle, good.size + 100000, header, {0, 8, 0, 16}, pixels), Reason::kNone);
}

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's AddressSanitizer macro, or under clang's feature test in the branch below.
#define TILECONV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TILECONV_UNDER_ASAN 1
#endif
#endif

// Runs `body` in a child process whose address space may grow by only
// `headroom` bytes, and returns the Reason it gave (kOutOfMemory when an
// allocation it made failed).
#if !defined(_WIN32)
[[maybe_unused]] Reason in_little_memory(std::size_t headroom, const std::function<Reason()>& body) {
    // Flushes every stdio stream, so no output buffered in the parent is copied into the child.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The first field of /proc/self/statm is the process's total size in pages. If it cannot
        // be read, pages stays 0 and the limit is the headroom alone.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) {
                pages = 0;
            }
            std::fclose(statm);
        }
        rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        rlimit rl{limit, limit};
        // Allocations past the limit then fail and operator new throws bad_alloc, which leaves
        // `reason` at kOutOfMemory. The return value of setrlimit is not checked.
        setrlimit(RLIMIT_AS, &rl);
        Reason reason = Reason::kOutOfMemory;  // what the run driver makes of a failed allocation
        try {
            reason = body();
        } catch (const std::bad_alloc&) {
        }
        // _exit skips destructors and test-framework teardown in the child. The Reason travels as
        // the exit status, of which the parent sees the low 8 bits.
        _exit(static_cast<int>(reason));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, reports
    // kTooManyPatterns, which neither call here expects, so the test fails with a name.
    return WIFEXITED(status) ? static_cast<Reason>(WEXITSTATUS(status)) : Reason::kTooManyPatterns;
}
#endif

TEST(PngReader, MemoryExhaustedIsOutOfMemory) {
#if defined(TILECONV_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#elif defined(TILECONV_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "under an emulator the address-space limit falls on the emulator, not on the reader";
#elif defined(_WIN32)
    GTEST_SKIP() << "the reader runs in a forked child whose address space is limited, and Windows has no fork";
#else
    // The window itself does not fit: 12000 x 12000 bytes in 128 MiB.
    const std::uint32_t side = 12000;
    std::string png = testkit::png_bytes_of_rows(side, side, PngOptions{}, [&](std::uint32_t, std::uint8_t* row) {
        std::fill_n(row, side, 0);
    });
    OpenFile file(png);
    PngHeader header;
    ASSERT_EQ(read_png_header(file.handle, file.size, header), Reason::kNone);
    // The headroom covers the rows being decoded but not the window's 144 MB output.
    Reason whole = in_little_memory(128 << 20, [&] {
        std::vector<std::uint8_t> pixels;
        return decode_png_window(file.handle, file.size, header, {0, side, 0, side}, pixels);
    });
    EXPECT_EQ(reason_name(whole), std::string("kOutOfMemory"));

    // libspng's own row buffers do not fit: a row of 2^31-1 pixels at depth 1
    // (256 MiB), in a file made large enough by an ancillary chunk to pass the
    // bomb check.
    std::string wide = testkit::png_file({{"IHDR", testkit::ihdr_data(0x7FFFFFFF, 1, 1, 3)},
                                          {"PLTE", std::string(6, '\0')},
                                          {"tEXt", "pad" + std::string(1, '\0') + std::string(300 << 10, 'p')},
                                          {"IDAT", testkit::zlib_stored(std::string(4, '\0'))},
                                          {"IEND", ""}});
    OpenFile wide_file(wide);
    PngHeader wide_header;
    ASSERT_EQ(read_png_header(wide_file.handle, wide_file.size, wide_header), Reason::kNone);
    // The 300 KiB pad makes the limit about 1032 x 307200, roughly 317 million bytes, above the
    // 268435457 filtered bytes of one row of 2^31-1 pixels at depth 1. Without the pad the file is
    // refused before any buffer is allocated.
    ASSERT_FALSE(png_exceeds_file(wide_header, wide_file.size));
    // 64 MiB of headroom falls short of the 256 MiB row, so the library's own allocation is the
    // one that fails.
    Reason library = in_little_memory(64 << 20, [&] {
        std::vector<std::uint8_t> pixels;
        return decode_png_window(wide_file.handle, wide_file.size, wide_header, {0, 1, 0, 8}, pixels);
    });
    EXPECT_EQ(reason_name(library), std::string("kOutOfMemory"));
#endif
}

}  // namespace
}  // namespace tileconv
