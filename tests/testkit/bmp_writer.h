// A small BMP writer for tests: 8-bit pictures laid out as real encoders do,
// with knobs for the header variants and faults the converter must handle.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
    bool top_down = false;
    std::uint32_t info_header_size = 40;
    std::uint16_t bits_per_pixel = 8;
    bool rle8 = false;
    // Colour table entries as 0xRRGGBB; 16 distinct colours by default.
    std::vector<std::uint32_t> colours;
};

std::string bmp_bytes(const Picture& picture, const BmpOptions& options = {});

// Row-by-row RLE8 data for a bottom-up picture: runs and literals, an
// end-of-line after each row and an end-of-bitmap at the end.
std::string rle8_data(const Picture& picture);

std::vector<std::uint32_t> default_colours();

// Little-endian field access for hand-made faults.
void put_u16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value);

}  // namespace testkit
