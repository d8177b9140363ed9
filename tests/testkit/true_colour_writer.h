// True-colour pictures for tests: BMP files of 16, 24 and 32 bits a pixel
// (uncompressed or with bit fields) and grey, RGB and alpha PNG files of any
// depth, written by hand, and the indexed twin each should convert as: the
// 8-bit BMP of the picture's entries in order of first appearance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"

namespace testkit {

// Pixels as 0xAARRGGBB, row 0 at the top.
struct TrueColourPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline constexpr std::uint32_t kOpaque = 0xFF000000u;

struct TrueColourBmpOptions {
    std::uint16_t bits_per_pixel = 24;  // 16, 24 or 32
    std::uint32_t info_header_size = 40;
    bool top_down = false;
    // Compression 3 with these masks (red, green, blue, alpha); the alpha
    // mask is written only in headers of 56 bytes and more.
    bool bit_fields = false;
    std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
};

// Each pixel stored through the masks (for 16 bits uncompressed: 5-5-5),
// each channel's high bits kept; pixels with alpha 0 store alpha 0.
std::string true_colour_bmp(const TrueColourPicture& picture, const TrueColourBmpOptions& options = {});

struct TrueColourPngOptions {
    int colour_type = 2;  // 0, 2, 4 or 6
    int bit_depth = 8;    // for grey 1 to 16; else 8 or 16
    bool interlaced = false;
    // tRNS (types 0 and 2): its samples at the file's depth.
    bool write_trns = false;
    std::uint16_t trns[3] = {};
};

// Channels of 8 bits are stored at the depth: 16 bits as v * 257, below 8
// bits grey's high bits. Alpha 0 stays 0, any other alpha is stored as it is.
std::string true_colour_png(const TrueColourPicture& picture, const TrueColourPngOptions& options = {});

// The picture as the tool should see it: its indices (transparent pixels
// entry 0 when there are any, then colours by first appearance) and the
// colour table, 0xRRGGBB. `alpha_counts`: false for a file that cannot
// store alpha (every pixel then opaque).
struct IndexedTwin {
    Picture picture;
    std::vector<std::uint32_t> colours;
    int entries = 0;
};
IndexedTwin indexed_twin(const TrueColourPicture& picture, bool alpha_counts = true);

// The 8-bit BMP of the twin, its table padded with 0x000000 to 16 entries.
std::string indexed_twin_bmp(const IndexedTwin& twin, bool top_down = false);

}  // namespace testkit
