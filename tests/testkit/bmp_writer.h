// A small BMP writer for tests: pictures of 1, 2, 4 and 8 bits a pixel laid
// out as real encoders do, with knobs for the header variants (OS/2 headers
// of 12 and 16 bytes among them), run-length data and faults the converter
// must handle.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testkit/byte_order.h"  // for hand-made faults

namespace testkit {

// Colour indices, row 0 at the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> index;

    std::uint8_t& at(int x, int y) { return index[static_cast<std::size_t>(y) * width + x]; }
};

Picture blank_picture(int width, int height);

// Every pixel an index from 0 to max_index, drawn from `random`.
Picture random_picture(int width, int height, int max_index, std::mt19937& random);

// Draws an 8x8 cell from 8 strings of 8 hex digits, top row first.
void draw_cell(Picture& picture, int x, int y, const std::vector<std::string>& rows);

struct BmpOptions {
    bool top_down = false;  // not for the 12-byte header, whose rows are always bottom-up
    // 12 and 16: the OS/2 headers, without a compression field; 12 has
    // 16-bit sizes and colour-table entries of 3 bytes.
    std::uint32_t info_header_size = 40;
    // Uncompressed pixels below 8 bits are packed from each byte's high bits
    // down, each index cut to the depth.
    std::uint16_t bits_per_pixel = 8;
    bool rle8 = false;
    bool rle4 = false;  // rle4_data, at the depth of bits_per_pixel (4 for a sound file)
    // Run-length data to store in place of what rle8 or rle4 would write.
    std::string rle_data;
    // Colour table entries as 0xRRGGBB; 16 distinct colours by default.
    std::vector<std::uint32_t> colours;
};

std::string bmp_bytes(const Picture& picture, const BmpOptions& options = {});

// Row-by-row RLE8 data for a bottom-up picture: runs and literals, an
// end-of-line after each row and an end-of-bitmap at the end.
std::string rle8_data(const Picture& picture);

// One step of run-length data, written alike as RLE8 or RLE4.
struct RleOp {
    enum class Kind { kRun, kLiteral, kEndOfLine, kEndOfPicture, kDelta } kind = Kind::kRun;
    int count = 0;                     // run: pixels; delta: columns right
    int up = 0;                        // delta: rows up
    std::vector<std::uint8_t> pixels;  // run: its one or (RLE4) two alternating values; literal: its pixels
};

// A bottom-up picture as steps: runs of three or more equal pixels, literals
// of three or more others, shorter groups as runs of one; an end of line
// after each row and an end of picture at the end.
std::vector<RleOp> rle_ops(const Picture& picture);

// The steps as RLE8 (bits 8) or RLE4 (bits 4) data. With `op_ends`, the data
// size after each step.
std::string rle_bytes(const std::vector<RleOp>& ops, int bits, std::vector<std::size_t>* op_ends = nullptr);

// rle_bytes(rle_ops(picture), 4).
std::string rle4_data(const Picture& picture);

std::vector<std::uint32_t> default_colours();

}  // namespace testkit
