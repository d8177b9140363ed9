// Writes the seed corpora: small pictures of every header variant the tool
// reads (BMP, and indexed PNG of every depth), rectangles around them and job
// lists, each a file under
// <dir>/job_scan, <dir>/bitmap_record, <dir>/picture_file and <dir>/whole_run.
// Usage: make_fuzz_seeds fuzz/corpus
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/png_writer.h"
#include "testkit/true_colour_writer.h"

namespace {

namespace fs = std::filesystem;
using testkit::BmpOptions;
using testkit::Picture;

fs::path g_root;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(g_root / target);
    std::ofstream file(g_root / target / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le32(std::int32_t value) {
    std::string bytes(4, '\0');
    testkit::put_le32(bytes, 0, static_cast<std::uint32_t>(value));
    return bytes;
}

std::string rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return le32(x) + le32(y) + le32(width) + le32(height);
}

std::string whole_run(const std::string& job_list, const std::string& a, const std::string& b) {
    std::string bytes(4, '\0');
    testkit::put_le16(bytes, 0, static_cast<std::uint16_t>(job_list.size()));
    testkit::put_le16(bytes, 2, static_cast<std::uint16_t>(a.size()));
    return bytes + job_list + a + b;
}

// A 16x16 picture: a cell, its left-right mirror, its top-bottom mirror and a
// cell with indices above 15.
Picture mirrored_cells() {
    Picture picture = testkit::blank_picture(16, 16);
    std::vector<std::string> cell = {"12345678", "9ABCDEF0", "11111111", "00000000",
                                     "F0000000", "0F000000", "00F00000", "000F0000"};
    testkit::draw_cell(picture, 0, 0, cell);
    std::vector<std::string> turned;
    for (const std::string& row : cell) {
        turned.emplace_back(row.rbegin(), row.rend());
    }
    testkit::draw_cell(picture, 8, 0, turned);
    testkit::draw_cell(picture, 0, 8, std::vector<std::string>(cell.rbegin(), cell.rend()));
    for (int y = 8; y < 16; ++y) {
        for (int x = 8; x < 16; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>(x * 16 + y);
        }
    }
    return picture;
}

Picture stripes(int width, int height) {
    Picture picture = testkit::blank_picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>((x / 3 + y) % 16);
        }
    }
    return picture;
}

// The first three bytes of a picture_file input: how its file behaves.
std::string behaviour(int flags, int read, int parameter) {
    return std::string{static_cast<char>(flags), static_cast<char>(read), static_cast<char>(parameter)};
}

// The header of an RLE8 picture followed by hand-made data with a literal
// run, a delta, an end of line and an end of picture.
std::string rle8_with_escapes() {
    Picture picture = testkit::blank_picture(16, 16);
    BmpOptions options;
    options.rle8 = true;
    std::string bytes = testkit::bmp_bytes(picture, options);
    std::uint32_t pixels_at = static_cast<std::uint8_t>(bytes[10]) | (static_cast<std::uint8_t>(bytes[11]) << 8);
    bytes.resize(pixels_at);
    bytes += std::string("\x04\x05\x00\x03\x01\x02\x03\x00", 8);  // run of 4, literal of 3
    bytes += std::string("\x00\x02\x02\x03", 4);                  // delta 2 right, 3 up
    bytes += std::string("\x08\x0E\x00\x00", 4);                  // run of 8, end of line
    bytes += std::string("\xFF\x07\x00\x01", 4);                  // a run past the row, end
    testkit::put_le32(bytes, 34, static_cast<std::uint32_t>(bytes.size() - pixels_at));
    return bytes;
}

// RLE4 codes of every kind: a run of two alternating values, an odd-length
// literal, a move, an end of line, a run past the row, the end.
std::string rle4_with_escapes() {
    Picture picture = testkit::blank_picture(16, 16);
    BmpOptions options;
    options.bits_per_pixel = 4;
    options.rle_data = std::string("\x05\x4C\x00\x05\x12\x34\x50\x00", 8);  // run of 5, literal of 5
    options.rle_data += std::string("\x00\x02\x02\x03", 4);                 // delta 2 right, 3 up
    options.rle_data += std::string("\x08\xEE\x00\x00", 4);                 // run of 8, end of line
    options.rle_data += std::string("\xFF\x71\x00\x01", 4);                 // a run past the row, end
    return testkit::bmp_bytes(picture, options);
}

// A greyscale PNG (no palette) of the cells: a picture of the wrong kind.
std::string grey_png(const Picture& cells) {
    std::vector<testkit::PngChunk> chunks;
    for (testkit::PngChunk& chunk : testkit::png_chunks(testkit::png_bytes(cells))) {
        if (chunk.type == "IHDR") {
            chunk.data = testkit::ihdr_data(static_cast<std::uint32_t>(cells.width),
                                            static_cast<std::uint32_t>(cells.height), 8, 0);
        }
        if (chunk.type != "PLTE") {
            chunks.push_back(chunk);
        }
    }
    return testkit::png_file(chunks);
}

// An RLE8 picture of 16 x 16 whose data is `codes`.
std::string rle8_with_codes(const std::string& codes) {
    BmpOptions options;
    options.rle8 = true;
    std::string bytes = testkit::bmp_bytes(testkit::blank_picture(16, 16), options);
    std::uint32_t pixels_at = static_cast<std::uint8_t>(bytes[10]) | (static_cast<std::uint8_t>(bytes[11]) << 8);
    bytes.resize(pixels_at);
    bytes += codes;
    testkit::put_le32(bytes, 34, static_cast<std::uint32_t>(codes.size()));
    return bytes;
}

// BMP files whose header or RLE8 data each meet one of the reader's checks.
std::vector<std::pair<std::string, std::string>> bmp_faults(const Picture& cells) {
    BmpOptions rle;
    rle.rle8 = true;
    std::string rle4 = testkit::bmp_bytes(cells);
    testkit::put_le32(rle4, 30, 2);
    std::string rle8_top_down = testkit::bmp_bytes(cells, rle);
    testkit::put_le32(rle8_top_down, 22, static_cast<std::uint32_t>(-16));
    BmpOptions four;
    four.bits_per_pixel = 4;
    four.rle4 = true;
    std::string rle4_top_down = testkit::bmp_bytes(cells, four);
    testkit::put_le32(rle4_top_down, 22, static_cast<std::uint32_t>(-16));
    four.rle_data = std::string("\x04\x56\x00\x07\x12\x34", 6);
    std::string rle4_cut = testkit::bmp_bytes(cells, four);
    four.rle4 = false;
    four.rle_data.clear();
    four.rle8 = true;
    std::string rle8_at_depth4 = testkit::bmp_bytes(cells, four);
    BmpOptions os2;
    os2.info_header_size = 12;
    std::string core = testkit::bmp_bytes(cells, os2);
    std::string core24 = core;
    testkit::put_le16(core24, 24, 24);
    os2.info_header_size = 16;
    os2.bits_per_pixel = 2;
    std::string os2_16 = testkit::bmp_bytes(cells, os2);
    return {
        {"rle4", rle4},
        {"rle8_top_down", rle8_top_down},
        // A move whose offsets are missing, a literal run the data stops in.
        {"rle8_cut_in_move", rle8_with_codes(std::string("\x04\x05\x00\x02\x03", 5))},
        {"rle8_cut_in_literal", rle8_with_codes(std::string("\x04\x05\x00\x07\x01\x02\x03", 7))},
        {"rle4_top_down", rle4_top_down},
        {"rle8_at_depth4", rle8_at_depth4},
        {"rle4_cut_in_literal", rle4_cut},
        {"os2_12_cut_in_header", core.substr(0, 25)},
        {"os2_12_depth24", core24},
        {"os2_16_cut_in_pixels", os2_16.substr(0, os2_16.size() - 3)},
    };
}

// Replaces the big-endian 32-bit value at `at`.
std::string with_u32_at(std::string bytes, std::size_t at, std::uint32_t value) {
    return bytes.replace(at, 4, testkit::be32(value));
}

// A 4-bit PNG whose palette has 20 entries: the reader cuts it to 16.
std::string png4_long_palette() {
    testkit::PngOptions options;
    options.bit_depth = 4;
    options.use_default_palette = false;
    for (std::uint32_t i = 0; i < 20; ++i) {
        options.palette.push_back(i * 0x0C0A08);
    }
    return testkit::png_bytes(stripes(16, 16), options);
}

// PNG files that meet the reader's own checks around libspng: palettes
// longer than the bit depth indexes (cut, or refused for their CRC), a second
// palette, an ancillary chunk running past the end, a bad IHDR, rows too wide
// for libspng in a picture that is not indexed, a size the file cannot hold,
// faults in the image data, and IDAT chunks after the last row that are
// damaged or cut short.
std::vector<std::pair<std::string, std::string>> png_faults(const Picture& cells) {
    std::string cut_palette = png4_long_palette();
    std::size_t palette_at = testkit::png_chunk_offset(cut_palette, "PLTE");

    std::string png = testkit::png_bytes(cells);
    std::vector<testkit::PngChunk> chunks = testkit::png_chunks(png);
    std::string palette;
    std::string image_data;  // the encoder writes one IDAT chunk
    for (const testkit::PngChunk& chunk : chunks) {
        if (chunk.type == "PLTE") {
            palette = chunk.data;
        }
        if (chunk.type == "IDAT") {
            image_data = chunk.data;
        }
    }
    auto rebuilt = [&chunks](const std::string& type, const std::string& data, bool drop = false) {
        std::vector<testkit::PngChunk> changed;
        for (const testkit::PngChunk& chunk : chunks) {
            if (chunk.type != type) {
                changed.push_back(chunk);
            } else if (!drop) {
                changed.push_back({type, data});
            }
        }
        return testkit::png_file(changed);
    };

    testkit::PngOptions second_palette;
    second_palette.before_idat = {{"PLTE", palette}};
    testkit::PngOptions note;
    note.before_idat = {{"tEXt", std::string("Note\0long", 9)}};
    std::string long_note = testkit::png_bytes(cells, note);

    // Rows of filter type 9, which no PNG has, from row 8 on (libspng reads
    // row 0 before the rows are asked for one by one).
    std::string raw;
    for (int y = 0; y < 16; ++y) {
        raw += static_cast<char>(y == 8 ? 9 : 0);
        raw += std::string(16, '\x01');
    }
    std::size_t idat_at = testkit::png_chunk_offset(png, "IDAT");
    std::size_t idat_end = idat_at + 12 + image_data.size();

    testkit::PngOptions empty_idat;
    empty_idat.empty_idat_at_end = true;
    std::string trailing = testkit::png_bytes(cells, empty_idat);
    std::size_t trailing_at = testkit::png_chunk_offset(trailing, "IDAT", 1);
    empty_idat.write_iend = false;
    std::string trailing_last = testkit::png_bytes(cells, empty_idat);

    return {
        {"png4_long_palette", cut_palette},
        {"png4_long_palette_bad_crc", testkit::flip_png_byte(cut_palette, palette_at + 8, 1, false)},
        {"png_second_palette", testkit::png_bytes(cells, second_palette)},
        {"png_note_past_end", with_u32_at(long_note, testkit::png_chunk_offset(long_note, "tEXt"), 1u << 20)},
        {"png_depth3", rebuilt("IHDR", testkit::ihdr_data(16, 16, 3, 3))},
        {"png_rgba16_too_wide_for_libspng", rebuilt("IHDR", testkit::ihdr_data(1u << 29, 16, 16, 6))},
        {"png_too_large_for_file", rebuilt("IHDR", testkit::ihdr_data(30000, 30000, 8, 3))},
        {"png_no_image_data", rebuilt("IDAT", "", true)},
        {"png_unknown_filter", rebuilt("IDAT", testkit::zlib_stored(raw))},
        {"png_bad_zlib_header", testkit::flip_png_byte(png, idat_at + 8, 1, true)},
        {"png_bad_idat_crc", testkit::flip_png_byte(png, idat_end - 1, 1, false)},
        {"png_bad_trailing_idat_crc", testkit::flip_png_byte(trailing, trailing_at + 11, 1, false)},
        {"png_trailing_idat_too_long", with_u32_at(trailing, trailing_at, 0x80000000u)},
        {"png_trailing_idat_cut", trailing_last.substr(0, trailing_last.size() - 2)},
        {"png_cut_after_idat", png.substr(0, idat_end + 4)},
    };
}

// An indexed PNG of 1 bit a pixel, every pixel index 0, its image data
// deflated as tightly as zlib can: a picture of `width` x `height` pixels
// from a few KB of file.
std::string blank_png1(std::uint32_t width, std::uint32_t height) {
    std::string raw(static_cast<std::size_t>(1 + (width + 7) / 8) * height, '\0');  // filter 0, index 0
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    return testkit::png_file({{"IHDR", testkit::ihdr_data(width, height, 1, 3)},
                              {"PLTE", std::string("\x00\x00\x00\xFF\xFF\xFF", 6)},
                              {"IDAT", packed},
                              {"IEND", ""}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];

    Picture cells = mirrored_cells();
    BmpOptions top_down;
    top_down.top_down = true;
    BmpOptions v4;
    v4.info_header_size = 108;
    BmpOptions v5;
    v5.info_header_size = 124;
    BmpOptions rle;
    rle.rle8 = true;
    BmpOptions four_bit;
    four_bit.bits_per_pixel = 4;
    BmpOptions true_colour;
    true_colour.bits_per_pixel = 24;
    BmpOptions one_bit;
    one_bit.bits_per_pixel = 1;
    BmpOptions two_bit_top_down;
    two_bit_top_down.bits_per_pixel = 2;
    two_bit_top_down.top_down = true;
    BmpOptions rle4;
    rle4.bits_per_pixel = 4;
    rle4.rle4 = true;
    BmpOptions core4;
    core4.info_header_size = 12;
    core4.bits_per_pixel = 4;
    BmpOptions core8;
    core8.info_header_size = 12;
    BmpOptions os2_16_one_bit;
    os2_16_one_bit.info_header_size = 16;
    os2_16_one_bit.bits_per_pixel = 1;
    os2_16_one_bit.top_down = true;

    std::string plain = testkit::bmp_bytes(cells);
    std::string odd_width = testkit::bmp_bytes(stripes(10, 8));
    std::string bitmaps[] = {
        plain,
        testkit::bmp_bytes(cells, top_down),
        testkit::bmp_bytes(cells, v4),
        testkit::bmp_bytes(cells, v5),
        testkit::bmp_bytes(cells, rle),
        rle8_with_escapes(),
        odd_width,
        testkit::bmp_bytes(stripes(24, 16), rle),
        testkit::bmp_bytes(cells, four_bit),
        plain.substr(0, plain.size() - 1),
        testkit::bmp_bytes(stripes(10, 8), one_bit),
        testkit::bmp_bytes(cells, two_bit_top_down),
        testkit::bmp_bytes(stripes(24, 16), rle4),
        rle4_with_escapes(),
        testkit::bmp_bytes(cells, core4),
        testkit::bmp_bytes(stripes(10, 8), core8),
        testkit::bmp_bytes(cells, os2_16_one_bit),
    };
    const char* bitmap_names[] = {"bottom_up",
                                  "top_down",
                                  "header108",
                                  "header124",
                                  "rle8",
                                  "rle8_escapes",
                                  "width10",
                                  "rle8_24x16",
                                  "depth4",
                                  "cut_short",
                                  "depth1_width10",
                                  "depth2_top_down",
                                  "rle4_24x16",
                                  "rle4_escapes",
                                  "os2_12_depth4",
                                  "os2_12_width10",
                                  "os2_16_depth1_top_down"};

    int n = 0;
    for (const std::string& bitmap : bitmaps) {
        std::string stem = bitmap_names[n++];
        put("bitmap_record", stem + "_whole", rect(0, 0, 16, 16) + bitmap);
        put("bitmap_record", stem + "_cell", rect(8, 8, 8, 8) + bitmap);
        put("bitmap_record", stem + "_ragged", rect(0, 0, 10, 3) + bitmap);
    }
    // Indexed PNG files at every bit depth, plain and interlaced, with
    // ancillary chunks and image data in several IDAT chunks.
    for (int depth : {1, 2, 4, 8}) {
        for (bool interlaced : {false, true}) {
            Picture picture = stripes(20, 17);
            for (auto& pixel : picture.index) {
                pixel = static_cast<std::uint8_t>(pixel % (1 << depth));
            }
            testkit::PngOptions options;
            options.bit_depth = depth;
            options.interlaced = interlaced;
            options.idat_piece = interlaced ? 40 : 0;
            options.before_idat = {{"tEXt", std::string("Title\0tiles", 11)}};
            std::string png = testkit::png_bytes(picture, options);
            std::string stem = "png" + std::to_string(depth) + (interlaced ? "_adam7" : "");
            put("bitmap_record", stem + "_cells", rect(3, 1, 16, 16) + png);
            put("bitmap_record", stem + "_ragged", rect(0, 0, 10, 3) + png);
        }
    }
    // True-colour pictures: BMP at 16, 24 and 32 bits, with bit fields and
    // alpha, and grey, RGB and alpha PNG at several depths; of few colours
    // and of more than 16.
    {
        testkit::TrueColourPicture few{20, 17, std::vector<std::uint32_t>(20 * 17)};
        testkit::TrueColourPicture many = few;
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 20; ++x) {
                std::uint32_t k = static_cast<std::uint32_t>((x / 3 + y / 2) % 5);
                few.at(x, y) = k == 4 && x % 2 == 0 ? 0u : testkit::kOpaque | k * 0x3C5A78;
                many.at(x, y) = testkit::kOpaque | static_cast<std::uint32_t>(x * 17 + y) * 0x010305;
            }
        }
        using Bmp = testkit::TrueColourBmpOptions;
        const Bmp bmps[] = {
            Bmp{24},
            Bmp{24, 40, true},
            Bmp{32},
            Bmp{16},
            Bmp{16, 40, false, true, {0xF800, 0x07E0, 0x001F, 0}},
            Bmp{32, 124, false, true, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
            Bmp{16, 56, true, true, {0x0F00, 0x00F0, 0x000F, 0xF000}},
            Bmp{32, 108, false, true, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
        };
        int k = 0;
        for (const Bmp& options : bmps) {
            std::string stem = "true_colour_bmp" + std::to_string(k++);
            put("bitmap_record", stem + "_few", rect(0, 0, 16, 16) + testkit::true_colour_bmp(few, options));
            put("bitmap_record", stem + "_many", rect(8, 8, 8, 8) + testkit::true_colour_bmp(many, options));
        }
        using Png = testkit::TrueColourPngOptions;
        Png grey_trns{0, 4};
        grey_trns.write_trns = true;
        grey_trns.trns[0] = 3;
        Png rgb_trns{2, 8};
        rgb_trns.write_trns = true;
        rgb_trns.trns[0] = 0x3C, rgb_trns.trns[1] = 0x5A, rgb_trns.trns[2] = 0x78;
        const Png pngs[] = {Png{2, 8}, Png{2, 16, true}, Png{6, 8},       Png{6, 16}, Png{0, 1}, Png{0, 2, true},
                            Png{0, 8}, Png{0, 16},       Png{4, 8, true}, Png{4, 16}, grey_trns, rgb_trns};
        k = 0;
        for (const Png& options : pngs) {
            std::string stem = "true_colour_png" + std::to_string(k++);
            put("bitmap_record", stem + "_few", rect(3, 1, 16, 16) + testkit::true_colour_png(few, options));
            put("bitmap_record", stem + "_many", rect(0, 0, 8, 8) + testkit::true_colour_png(many, options));
        }
        std::string bmp24 = testkit::true_colour_bmp(few);
        std::string png = testkit::true_colour_png(few, Png{6, 8});
        put("bitmap_record", "true_colour_cut_short", rect(0, 0, 8, 8) + bmp24.substr(0, bmp24.size() - 30));
        put("bitmap_record", "true_colour_png_cut_short", rect(0, 0, 0, 0) + png.substr(0, png.size() - 20));
        int w = 0;
        for (const auto& way :
             {behaviour(0, 0, 0), behaviour(1, 1, 128), behaviour(2, 2, 0), behaviour(4, 0, 6)}) {
            std::string suffix = std::to_string(w++);
            put("picture_file", "true_colour_bmp_" + suffix, way + rect(0, 0, 16, 16) + bmp24);
            put("picture_file", "true_colour_png_" + suffix, way + rect(0, 0, 16, 16) + png);
            put("picture_file", "true_colour_many_" + suffix,
                way + rect(0, 0, 8, 8) + testkit::true_colour_bmp(many, Bmp{32}));
        }
    }
    put("bitmap_record", "png_cut_short", rect(0, 0, 8, 8) + testkit::png_bytes(cells).substr(0, 100));
    put("bitmap_record", "outside", rect(9, 0, 8, 8) + plain);
    put("bitmap_record", "negative", rect(-8, 0, 8, 8) + plain);
    put("bitmap_record", "no_columns", rect(0, 0, 0, 24) + plain);
    put("bitmap_record", "huge", rect(0, 0, 0x7FFFFFFF, 0x7FFFFFFF) + plain);
    for (const auto& [name, bytes] : bmp_faults(cells)) {
        put("bitmap_record", name, rect(0, 0, 8, 8) + bytes);
    }
    for (const auto& [name, bytes] : png_faults(cells)) {
        put("bitmap_record", name, rect(0, 8, 8, 8) + bytes);
    }

    // The same pictures read from a file that misbehaves between reads.
    testkit::PngOptions png_pieces;
    png_pieces.idat_piece = 30;
    png_pieces.after_idat = {{"tEXt", std::string("Note\0after", 10)}};
    testkit::PngOptions png_two_bits;
    png_two_bits.bit_depth = 2;
    png_two_bits.interlaced = true;
    Picture two_bit_stripes = stripes(20, 17);
    for (auto& pixel : two_bit_stripes.index) {
        pixel = static_cast<std::uint8_t>(pixel % 4);
    }
    struct Named {
        const char* name;
        std::string bytes;
    } file_pictures[] = {
        {"bottom_up", plain},
        {"rle8_escapes", rle8_with_escapes()},
        {"png8", testkit::png_bytes(cells, png_pieces)},
        {"png2_adam7", testkit::png_bytes(two_bit_stripes, png_two_bits)},
        {"depth4", testkit::bmp_bytes(cells, four_bit)},
        {"rle4_escapes", rle4_with_escapes()},
        {"os2_12_depth1", testkit::bmp_bytes(cells,
                                             [] {
                                                 BmpOptions options;
                                                 options.info_header_size = 12;
                                                 options.bits_per_pixel = 1;
                                                 return options;
                                             }())},
    };
    struct {
        const char* name;
        std::string bytes;
    } behaviours[] = {
        {"plain", behaviour(0, 0, 0)},
        {"shrinks_at_read_1", behaviour(1, 1, 128)},
        {"fails_from_read_2", behaviour(2, 2, 0)},
        {"interrupted", behaviour(3, 0, 0)},
        {"in_pieces", behaviour(4, 0, 6)},
    };
    for (const Named& picture : file_pictures) {
        for (const auto& way : behaviours) {
            put("picture_file", std::string(picture.name) + "_" + way.name,
                way.bytes + rect(0, 0, 16, 16) + picture.bytes);
        }
    }
    put("picture_file", "folder", behaviour(8, 0, 0) + rect(0, 0, 8, 8) + plain);
    // Reads that fail at the signature, at the BMP headers, at the colour
    // table, at a band of rows and at the RLE8 data. The first 8 KiB of a
    // file are read in one go, the whole of these small files: read in pieces
    // of 16 bytes and failing from read N on, a file leaves its first 16 N
    // bytes in hand and fails every read of what lies past them: the
    // headers from 0, the colour table from 54, the pixel data from 118 (to
    // 374 here, to 138 in the run-length file).
    put("picture_file", "bottom_up_fails_at_signature", behaviour(2, 0, 0) + rect(0, 0, 16, 16) + plain);
    put("picture_file", "bottom_up_fails_at_headers", behaviour(6, 1, 15) + rect(0, 0, 16, 16) + plain);
    put("picture_file", "bottom_up_fails_at_colour_table", behaviour(6, 4, 15) + rect(0, 0, 16, 16) + plain);
    put("picture_file", "bottom_up_fails_at_band", behaviour(6, 10, 15) + rect(0, 0, 16, 16) + plain);
    put("picture_file", "rle8_escapes_fails_at_data",
        behaviour(6, 8, 15) + rect(0, 0, 16, 16) + rle8_with_escapes());
    // The PNG file read 16 bytes at a time (25 when it shrinks), failing (or
    // shrinking to 24/256 of its size) at reads found by trial: those that
    // check the IDAT chunk libspng stopped in fail, or find the file cut
    // short. The chunks are read from the file itself, after the reads of
    // its first 8 KiB (21 of them here, 14 when it shrinks).
    std::string png8 = testkit::png_bytes(cells, png_pieces);
    put("picture_file", "png8_fails_at_chunk_header", behaviour(6, 61, 15) + rect(0, 0, 16, 16) + png8);
    put("picture_file", "png8_fails_in_chunk", behaviour(6, 62, 15) + rect(0, 0, 16, 16) + png8);
    put("picture_file", "png8_shrinks_before_chunk_header", behaviour(5, 35, 24) + rect(0, 0, 16, 16) + png8);
    put("picture_file", "png8_shrinks_in_chunk", behaviour(5, 36, 24) + rect(0, 0, 16, 16) + png8);
    // A palette to be cut whose reading fails (after the 15 reads of the
    // file's first 8 KiB).
    put("picture_file", "png4_long_palette_fails",
        behaviour(6, 20, 15) + rect(0, 0, 16, 16) + png4_long_palette());
    // Pictures kept from record to record, and one too large to keep, from
    // files of a few KB: a PNG of 1 MiB of pixels is kept in pages of its
    // own; one of more than 64 MiB is decoded for each record, the cells'
    // part only, and its image data may be damaged.
    put("picture_file", "png1_kept_in_own_pages",
        behaviour(0, 0, 0) + rect(8, 8, 16, 16) + blank_png1(1024, 1024));
    std::string too_large = blank_png1(8192, 8193);
    std::size_t too_large_idat = testkit::png_chunk_offset(too_large, "IDAT");
    std::size_t too_large_idat_end = too_large_idat + 12 + testkit::png_chunks(too_large)[2].data.size();
    put("picture_file", "png1_too_large_to_keep", behaviour(0, 0, 0) + rect(0, 8184, 16, 8) + too_large);
    put("picture_file", "png1_too_large_to_keep_bad_crc",
        behaviour(0, 0, 0) + rect(0, 0, 16, 8) +
            testkit::flip_png_byte(too_large, too_large_idat_end - 1, 1, false));

    put("job_scan", "two_records", "a.bmp 0 0 16 16 first\nb.bmp 8 8 8 8 second\n");
    put("job_scan", "one_line", "a.bmp 0 0 8 8 p a.bmp 8 0 8 8 q");
    put("job_scan", "spread_crlf", "a.bmp\r\n0\r\n0\r\n16\r\n16\r\nstage1.bin\r\n");
    put("job_scan", "end_of_text", std::string("a.bmp 0 0 8 8 x\x1A b.bmp 0 0 8 8 y", 31));
    put("job_scan", "signs_and_overflow", "a.bmp +8 -0 99999999999 -2147483649 big\n");
    put("job_scan", "word_for_number", "a.bmp 0 zero 8 8 w\nb.bmp - 1 2 3 4 v\n");
    put("job_scan", "cut_short", "a.bmp 0 0 16 16 first\nb.bmp 8 8");
    put("job_scan", "nul_in_token", std::string("a\0b.bmp 0 0 8 8 na\0me\n", 22));
    put("job_scan", "blank_only", " \t\r\n\v\f ");

    std::string rle_bitmap = testkit::bmp_bytes(cells, rle);
    put("whole_run", "two_bitmaps", whole_run("a.bmp 0 0 16 16 one\nb.bmp 0 0 16 16 two\n", plain, rle_bitmap));
    put("whole_run", "binary_stream",
        whole_run("a.bmp 0 0 16 16 stage1.bin\nb.bmp 8 0 8 16 other.bin\n", plain, testkit::bmp_bytes(cells, v5)));
    put("whole_run", "rejections",
        whole_run("a.bmp 0 0 8 8 x\nb.bmp 0 0 8 8 y\na.bmp 9 0 8 8 z\n", testkit::bmp_bytes(cells, true_colour),
                  odd_width.substr(0, 40)));
    testkit::PngOptions png_interlaced;
    png_interlaced.interlaced = true;
    put("whole_run", "png_and_bmp",
        whole_run("a.bmp 0 0 16 16 one\nb.bmp 8 0 8 16 two.bin\na.bmp 8 8 8 8 three\n",
                  testkit::png_bytes(cells, png_interlaced), plain));
    {
        testkit::TrueColourPicture few{16, 16, std::vector<std::uint32_t>(256)};
        for (std::size_t i = 0; i < few.pixels.size(); ++i) {
            few.pixels[i] = i % 7 == 0 ? 0u : testkit::kOpaque | static_cast<std::uint32_t>(i % 5) * 0x203040;
        }
        testkit::TrueColourPicture many = few;
        for (std::size_t i = 0; i < many.pixels.size(); ++i) {
            many.pixels[i] = testkit::kOpaque | static_cast<std::uint32_t>(i) * 0x010101;
        }
        put("whole_run", "true_colour",
            whole_run("a.bmp 0 0 16 16 one\nb.bmp 8 0 8 8 two.bin\na.bmp 8 8 8 8 three\nb.bmp 0 0 0 0 four\n",
                      testkit::true_colour_bmp(few, {32, 124, false, true, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}),
                      testkit::true_colour_png(many, {6, 8})));
    }
    put("whole_run", "missing_bitmap", whole_run("a.bmp 0 0 8 8 x\nc.bmp 0 0 8 8 y\n", plain, plain));
    // The file names say .bmp: a PNG is known by its signature.
    put("whole_run", "png_rejections",
        whole_run("a.bmp 0 0 8 8 x\nb.bmp 0 0 8 8 y\na.bmp 0 0 16 16 z\n", grey_png(cells),
                  testkit::png_bytes(cells).substr(0, 100)));
    // Two PNG pictures of 32 MiB of pixels each, more than may be kept
    // together: each one named makes the other make way.
    std::string half_kept = blank_png1(8192, 4100);
    put("whole_run", "png_pictures_make_way",
        whole_run("a.bmp 0 0 16 16 one\nb.bmp 8 8 8 8 two\na.bmp 0 4088 8 8 three\n", half_kept, half_kept));
    put("whole_run", "top_down_escapes",
        whole_run("a.bmp 0 0 16 16 p b.bmp 0 0 16 16 q", testkit::bmp_bytes(cells, top_down),
                  rle8_with_escapes()));
    return 0;
}
