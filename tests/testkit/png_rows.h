// A PNG's image data as rows, for the tests' hand-made image data and for
// the fuzzers' mutator: the layout IHDR states, the bytes of filtered data
// it needs, its rows (pass after pass for an interlaced picture) filtered and
// unfiltered, and zlib streams of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/png_chunks.h"

namespace testkit {

// The picture's layout as IHDR states it.
struct PngGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 8;
    int colour_type = 3;
    bool interlaced = false;
};
// False when the first chunk is not a 13-byte IHDR.
bool geometry_of(const PngParts& png, PngGeometry& geometry);
void set_geometry(PngParts& png, const PngGeometry& geometry);

// Bytes of filtered image data the geometry needs (filter bytes included),
// saturating at a few GiB for absurd sizes.
std::uint64_t filtered_size(const PngGeometry& geometry);

// The image data as rows, each with its filter type, pass after pass for an
// interlaced picture. `bytes` are filtered or raw as the last step left them.
struct PngRow {
    std::uint8_t filter = 0;
    int pass = 0;
    std::string bytes;
};
struct ImageRows {
    std::vector<PngRow> rows;
    std::size_t pixel_bytes = 1;  // how far back the filters look
};

// Cuts filtered data into the geometry's rows; missing bytes are zeros.
ImageRows rows_of(std::string_view filtered, const PngGeometry& geometry);
std::string filtered_bytes(const ImageRows& image);
// Undoes each row's filter (an unknown type counts as none), keeping the
// types, and applies them again.
void unfilter(ImageRows& image);
void refilter(ImageRows& image);

// The inflated bytes of a zlib stream, as far as it inflates, at most `limit`.
std::string inflate_bytes(std::string_view stream, std::size_t limit);
// A zlib stream of `raw`; window_bits 9-15, strategy one of zlib's.
std::string deflate_bytes(std::string_view raw, int level, int window_bits, int strategy);

// A zlib stream holding `raw` in stored (uncompressed) deflate blocks, with
// its Adler-32: image data written by hand, byte for byte.
std::string zlib_stored(const std::string& raw);

}  // namespace testkit
