/*
 * Builds the pictures that tileview's tests feed to tileconv, runs tileview with standard output
 * and standard error kept apart, and reads tileview's output back for checking. The BMP reader
 * checks every header field against the single 16-colour, 8-bit layout it accepts and turns the
 * bottom-up rows into top-down indices. The PNG readers share one libspng context helper, owned by
 * a unique_ptr that frees it on every return. Each reader reports failure through its result
 * (`problem`, or empty `pixels`) and never throws.
 */
#include "view_kit.h"

#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testkit {

// directory_iterator lists entries in no set order, so the names are sorted before tests compare
// them. Subdirectories are listed like files, and a missing directory makes the iterator throw
// std::filesystem::error.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}


namespace {

// Reads a little-endian 16-bit value; the caller must make sure at + 1 is inside `bytes`. For
// example, bytes 0x76 0x00 give 118.
std::uint32_t u16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// The low half comes from `at` and the high half from `at + 2`, as BMP headers store 32-bit
// fields.
std::uint32_t u32(const std::string& bytes, std::size_t at) { return u16(bytes, at) | u16(bytes, at + 2) << 16; }

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// A failure to allocate the context or to attach the buffer yields an empty pointer, so callers
// test `!ctx` for both.
SpngContext png_decoder(const std::string& bytes) {
    SpngContext ctx(spng_ctx_new(0), &spng_ctx_free);
    if (ctx && spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) {
        ctx.reset();
    }
    return ctx;
}

}  // namespace

// The picture is 4 x 2 cells of 8 x 8. The top row holds the first cell as is, mirrored left-right
// (x becomes 7 - x), mirrored top-bottom, and both. The bottom row holds a cell left blank at (0,
// 8), the second cell, the first cell again, and the second mirrored left-right. first() gives 1
// to 15 and is never 0, for example first(0, 0) = 1 and first(7, 0) = 8, while second() can give
// 0.
testkit::Picture mirrored_cells_picture() {
    testkit::Picture picture = testkit::blank_picture(32, 16);
    auto first = [](int x, int y) { return (x + 2 * y) % 15 + 1; };
    auto second = [](int x, int y) { return (x * y + 3 + y) % 16; };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>(first(x, y));
            picture.at(8 + x, y) = static_cast<std::uint8_t>(first(7 - x, y));
            picture.at(16 + x, y) = static_cast<std::uint8_t>(first(x, 7 - y));
            picture.at(24 + x, y) = static_cast<std::uint8_t>(first(7 - x, 7 - y));
            picture.at(8 + x, 8 + y) = static_cast<std::uint8_t>(second(x, y));
            picture.at(16 + x, 8 + y) = static_cast<std::uint8_t>(first(x, y));
            picture.at(24 + x, 8 + y) = static_cast<std::uint8_t>(second(7 - x, y));
        }
    }
    return picture;
}

// A fixed seed and a linear congruential step make the same picture on every run. Each random
// pixel is 1 to 15.
testkit::Picture near_cells_picture() {
    testkit::Picture picture = testkit::blank_picture(56, 8);
    std::uint32_t state = 12345;
    auto random_cell = [&](int column) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                state = state * 1103515245u + 12345u;
                picture.at(8 * column + x, y) = static_cast<std::uint8_t>((state >> 16) % 15 + 1);
            }
        }
    };
    auto copy_cell = [&](int from, int to, bool left_right) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                picture.at(8 * to + x, y) = picture.at(8 * from + (left_right ? 7 - x : x), y);
            }
        }
    };
    // p % 15 + 1 always changes a pixel of 1 to 15: values 1 to 14 go up by one and 15 becomes 1.
    auto touch = [&](int column, int x, int y) {
        std::uint8_t& pixel = picture.at(8 * column + x, y);
        pixel = static_cast<std::uint8_t>(pixel % 15 + 1);
    };
    random_cell(0);
    // Cell 1 is cell 0 mirrored left-right with one pixel touched, so the pair is one pixel apart.
    copy_cell(0, 1, true);
    touch(1, 2, 5);
    random_cell(2);
    copy_cell(2, 3, false);
    // Cell 3 differs from cell 2 in three distinct pixels.
    touch(3, 0, 0);
    touch(3, 4, 3);
    touch(3, 7, 7);
    random_cell(4);
    copy_cell(4, 5, false);
    // All eight pixels of row 6 plus (1, 1) make cell 5 differ from cell 4 in nine pixels.
    for (int x = 0; x < 8; ++x) {
        touch(5, x, 6);
    }
    touch(5, 1, 1);
    // Cell 6 repeats cell 0 exactly.
    copy_cell(0, 6, false);
    return picture;
}

namespace {

testkit::BmpOptions distinct_colours() {
    testkit::BmpOptions options;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Red is i * 0x11, green is (15 - i) * 0x11, and blue is (i * 7 % 16) * 0x11. 7 is odd, so
        // i * 7 % 16 visits all 16 values and each component differs across entries. For example,
        // entry 1 is 0x11EE77.
        options.colours.push_back(i * 0x11 << 16 | (15 - i) * 0x11 << 8 | (i * 7 % 16) * 0x11);
    }
    return options;
}

}  // namespace

std::string mirrored_cells_bmp() { return testkit::bmp_bytes(mirrored_cells_picture(), distinct_colours()); }

std::string near_cells_bmp() { return testkit::bmp_bytes(near_cells_picture(), distinct_colours()); }

// The checks run in order and the first failure is returned with the other fields left at their
// defaults. A tRNS chunk that can be read (return 0) counts as transparency. SPNG_FMT_PNG keeps
// the file's own format, so an 8-bit indexed image decodes to one byte per pixel and fills exactly
// width * height bytes.
DrawnPicture read_drawn_png(const std::string& bytes) {
    DrawnPicture picture;
    SpngContext ctx = png_decoder(bytes);
    spng_ihdr ihdr{};
    spng_plte plte{};
    spng_trns trns{};
    if (!ctx || spng_get_ihdr(ctx.get(), &ihdr) != 0) {
        picture.problem = "not a PNG file";
        return picture;
    }
    if (ihdr.color_type != SPNG_COLOR_TYPE_INDEXED || ihdr.bit_depth != 8 || ihdr.interlace_method != 0) {
        picture.problem = "not an 8-bit indexed PNG without interlacing";
        return picture;
    }
    if (spng_get_plte(ctx.get(), &plte) != 0 || plte.n_entries != 16) {
        picture.problem = "the palette has not sixteen entries";
        return picture;
    }
    if (spng_get_trns(ctx.get(), &trns) == 0) {
        picture.problem = "the picture has transparency";
        return picture;
    }
    picture.width = static_cast<int>(ihdr.width);
    picture.height = static_cast<int>(ihdr.height);
    picture.index.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    int status = spng_decode_image(ctx.get(), picture.index.data(), picture.index.size(), SPNG_FMT_PNG, 0);
    if (status != 0) {
        picture.problem = std::string("cannot decode: ") + spng_strerror(status);
        return picture;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        picture.colours[i] = static_cast<std::uint32_t>(plte.entries[i].red) << 16 |
                             static_cast<std::uint32_t>(plte.entries[i].green) << 8 | plte.entries[i].blue;
    }
    return picture;
}

// Any failure returns an empty picture with width 0. The buffer size comes from libspng for RGB8,
// three bytes per pixel.
RgbPicture read_rgb_png(const std::string& bytes) {
    RgbPicture picture;
    SpngContext ctx = png_decoder(bytes);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (!ctx || spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0) {
        return picture;
    }
    std::vector<std::uint8_t> pixels(size);
    if (spng_decode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_RGB8, 0) != 0) {
        return picture;
    }
    picture.width = static_cast<int>(ihdr.width);
    picture.height = static_cast<int>(ihdr.height);
    picture.pixels = std::move(pixels);
    return picture;
}

ViewRun run_tileview(const testkit::ScratchDir& dir, const std::vector<std::string>& arguments) {
    // Standard error goes to a file of a second scratch directory, so it can
    // neither mix with standard output nor show up among the pictures.
    testkit::ScratchDir err_dir;
    // Status and standard output come from run_program; standard error is read back from its file
    // before err_dir goes out of scope.
    testkit::ToolRun started = testkit::run_program(dir.path, TILEVIEW_EXE, arguments, err_dir.path / "stderr");
    ViewRun run;
    run.status = started.status;
    run.out = std::move(started.output);
    run.err = err_dir.read("stderr");
    return run;
}

// Pixels start at 118: a 14-byte file header, a 40-byte information header and 16 four-byte
// palette entries. A 16 x 8 picture has a stride of 16, 128 pixel bytes and a file of 246 bytes.
DrawnPicture read_drawn_bmp(const std::string& bytes) {
    DrawnPicture picture;
    constexpr std::size_t kPixels = 14 + 40 + 64;
    if (bytes.size() < kPixels || bytes.compare(0, 2, "BM") != 0) {
        picture.problem = "not a BMP file";
        return picture;
    }
    auto width = static_cast<std::int32_t>(u32(bytes, 18));
    auto height = static_cast<std::int32_t>(u32(bytes, 22));
    // Rows are padded to a multiple of four bytes, so a width of 13 gives a stride of 16.
    std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    // A width or height of 0 or less gives 0 pixel bytes here; such files are then refused with a
    // problem.
    std::size_t pixel_bytes = width > 0 && height > 0 ? stride * static_cast<std::size_t>(height) : 0;
    // Checked fields, by offset: 2 is the file size, 10 the pixel offset, 14 the header size, 26
    // the planes, 28 the bits per pixel, 30 the compression and 46 the colours used.
    if (u32(bytes, 2) != bytes.size() || u32(bytes, 10) != kPixels || u32(bytes, 14) != 40 ||
        u16(bytes, 26) != 1 || u16(bytes, 28) != 8 || u32(bytes, 30) != 0 || u32(bytes, 46) != 16) {
        picture.problem = "header fields are not those of a 16-colour 8-bit BMP";
    } else if (width <= 0 || height <= 0) {
        picture.problem = "not a bottom-up picture with pixels";
    } else if (u32(bytes, 34) != pixel_bytes || bytes.size() != kPixels + pixel_bytes) {
        picture.problem = "pixel data size does not match the dimensions";
    }
    if (!picture.problem.empty()) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (std::size_t i = 0; i < 16; ++i) {
        // Palette entries are stored blue, green, red, then a spare byte, and are packed here as
        // 0xRRGGBB.
        std::size_t at = 54 + 4 * i;
        picture.colours[i] = static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                             static_cast<std::uint8_t>(bytes[at + 1]) << 8 | static_cast<std::uint8_t>(bytes[at]);
    }
    picture.index.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The file stores the bottom row first, so top-down row y comes from stored row height - 1
        // - y.
        std::size_t row = kPixels + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            picture.index[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(bytes[row + x]);
        }
    }
    return picture;
}

}  // namespace testkit
