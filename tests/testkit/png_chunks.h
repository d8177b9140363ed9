// A PNG file as its chunks, for the tests' hand-made files and faults and for
// the fuzzers' mutator: taken apart and put together with right lengths and
// CRCs, or changed a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};

struct PngChunk {
    std::string type;  // four letters
    std::string data;
};

// A PNG file taken apart: its chunks in order, then whatever bytes after the
// last whole chunk do not make one (a cut chunk, trailing bytes).
struct PngParts {
    std::vector<PngChunk> chunks;
    std::string tail;
};

// False when `bytes` does not start with the PNG signature. The CRCs stored
// in the file are not looked at: join_png writes right ones.
bool split_png(std::string_view bytes, PngParts& png);
std::string join_png(const PngParts& png);

// The chunks alone, and a file of them with a signature in front and every
// chunk given its right length and CRC.
std::vector<PngChunk> png_chunks(std::string_view png);
std::string png_file(const std::vector<PngChunk>& chunks);

// One chunk as the file holds it: length, type, data, CRC.
std::string png_chunk(const std::string& type, const std::string& data);
std::uint32_t png_crc(const PngChunk& chunk);

// Offset of the length field of the `nth` chunk of `type` (0 the first), or
// std::string::npos.
std::size_t png_chunk_offset(const std::string& png, const std::string& type, int nth = 0);

// Flips the bits of byte `at`; with `fix_crc` the CRC of the chunk holding it
// is made right again, so only the readers' other checks can find it.
std::string flip_png_byte(std::string png, std::size_t at, std::uint8_t mask, bool fix_crc);

// One IHDR chunk's data.
std::string ihdr_data(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace = 0,
                      int compression = 0, int filter = 0);

}  // namespace testkit
