// A small indexed-PNG writer for tests, built on libspng's encoder, with
// chunk-level tools for the layouts and faults the reader must handle: extra
// chunks anywhere, image data split over many IDAT chunks, palettes of any
// length, a byte flipped with or without a fixed CRC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"

namespace testkit {

struct PngChunk {
    std::string type;  // four letters
    std::string data;
};

struct PngOptions {
    int bit_depth = 8;  // 1, 2, 4 or 8; pixels must fit in it
    bool interlaced = false;
    // PLTE entries as 0xRRGGBB, any number (0 writes an empty PLTE, more than
    // 2^bit_depth or 256 are written as they are). Unset: default_colours()
    // cut to 2^bit_depth entries.
    std::vector<std::uint32_t> palette;
    bool use_default_palette = true;  // false: `palette` as it is, even empty
    bool write_palette = true;        // false: no PLTE chunk at all
    // Extra chunks (any type, written with a right CRC) after IHDR, between
    // PLTE and the first IDAT, and after the last IDAT.
    std::vector<PngChunk> after_ihdr;
    std::vector<PngChunk> before_idat;
    std::vector<PngChunk> after_idat;
    // The zlib stream cut into IDAT chunks of this many bytes (0: as the
    // encoder wrote it); `empty_idat_at_end` adds an IDAT of no bytes.
    std::size_t idat_piece = 0;
    bool empty_idat_at_end = false;
    bool write_iend = true;
};

// An indexed PNG of `picture` (indices must be below 2^bit_depth).
std::string png_bytes(const Picture& picture, const PngOptions& options = {});

// The same for a picture too large to hold: `row(y, indices)` fills row y
// (`width` indices) and the encoder takes it row by row.
std::string png_bytes_of_rows(std::uint32_t width, std::uint32_t height, const PngOptions& options,
                              const std::function<void(std::uint32_t, std::uint8_t*)>& row);

// Colour words the reader should give for a palette of 0xRRGGBB entries at
// `bit_depth`: entries 0-15, 0 where the palette has none or the bit depth
// cannot index the entry.
std::vector<std::uint16_t> expected_colour_words(const std::vector<std::uint32_t>& palette,
                                                 int bit_depth);

// The palette png_bytes writes for these options.
std::vector<std::uint32_t> written_palette(const PngOptions& options);

// Chunk tools. png_chunks drops the signature and the CRCs; png_file puts a
// signature in front and gives every chunk its right length and CRC.
std::vector<PngChunk> png_chunks(const std::string& png);
std::string png_file(const std::vector<PngChunk>& chunks);
std::string png_chunk(const std::string& type, const std::string& data);
std::uint32_t png_crc(const std::string& type_and_data);

// Offset of the length field of the `nth` chunk of `type` (0 the first), or
// std::string::npos.
std::size_t png_chunk_offset(const std::string& png, const std::string& type, int nth = 0);

// Flips the bits of byte `at`; with `fix_crc` the CRC of the chunk holding it
// is made right again, so only the readers' other checks can find it.
std::string flip_png_byte(std::string png, std::size_t at, std::uint8_t mask, bool fix_crc);

// One IHDR chunk's data.
std::string ihdr_data(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                      int interlace = 0, int compression = 0, int filter = 0);

std::string big_endian_u32(std::uint32_t value);

// A zlib stream holding `raw` in stored (uncompressed) deflate blocks, with
// its Adler-32: for image data written by hand (filter bytes included).
std::string zlib_stored(const std::string& raw);

}  // namespace testkit
