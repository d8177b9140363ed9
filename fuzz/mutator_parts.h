// What the picture mutators share: byte order helpers, a PNG file as its
// chunks, and a PNG's image data as rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tileconv::fuzz {

std::uint32_t get_be32(std::string_view bytes, std::size_t at);
void put_be32(std::string& bytes, std::size_t at, std::uint32_t value);
std::string be32(std::uint32_t value);
std::uint32_t get_le32(std::string_view bytes, std::size_t at);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint16_t get_le16(std::string_view bytes, std::size_t at);
void put_le16(std::string& bytes, std::size_t at, std::uint16_t value);

// A PNG file taken apart: its chunks in order, then whatever bytes after the
// last whole chunk do not make one (a cut chunk, trailing bytes).
struct Chunk {
    std::string type;  // four bytes
    std::string data;
};
struct PngParts {
    std::vector<Chunk> chunks;
    std::string tail;
};

inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};

// False when `bytes` does not start with the PNG signature. The CRCs stored
// in the file are not looked at: join_png writes right ones.
bool split_png(std::string_view bytes, PngParts& png);
std::string join_png(const PngParts& png);
std::uint32_t chunk_crc(const Chunk& chunk);

// The picture's layout as IHDR states it.
struct Geometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 8;
    int colour_type = 3;
    bool interlaced = false;
};
// False when the first chunk is not a 13-byte IHDR.
bool geometry_of(const PngParts& png, Geometry& geometry);
void set_geometry(PngParts& png, const Geometry& geometry);

// Bytes of filtered image data the geometry needs (filter bytes included),
// saturating at a few GiB for absurd sizes.
std::uint64_t filtered_size(const Geometry& geometry);

// The image data as rows, each with its filter type, pass after pass for an
// interlaced picture. `bytes` are filtered or raw as the last step left them.
struct Row {
    std::uint8_t filter = 0;
    int pass = 0;
    std::string bytes;
};
struct ImageRows {
    std::vector<Row> rows;
    std::size_t pixel_bytes = 1;  // how far back the filters look
};

// Cuts filtered data into the geometry's rows; missing bytes are zeros.
ImageRows rows_of(std::string_view filtered, const Geometry& geometry);
std::string filtered_bytes(const ImageRows& image);
// Undoes each row's filter (an unknown type counts as none), keeping the
// types, and applies them again.
void unfilter(ImageRows& image);
void refilter(ImageRows& image);

// The inflated bytes of a zlib stream, as far as it inflates, at most `limit`.
std::string inflate_bytes(std::string_view stream, std::size_t limit);
// A zlib stream of `raw`; window_bits 9-15, strategy one of zlib's.
std::string deflate_bytes(std::string_view raw, int level, int window_bits, int strategy);

}  // namespace tileconv::fuzz
