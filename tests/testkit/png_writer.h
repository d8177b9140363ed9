// A small indexed-PNG writer for tests, built on libspng's encoder, laying
// its chunks out as the reader must handle: extra chunks anywhere, image data
// split over many IDAT chunks, palettes of any length. The chunk and row
// tools for faults made by hand are png_chunks.h and png_rows.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/png_chunks.h"
#include "testkit/png_rows.h"

namespace testkit {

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
std::vector<std::uint16_t> expected_colour_words(const std::vector<std::uint32_t>& palette, int bit_depth);

// The palette png_bytes writes for these options.
std::vector<std::uint32_t> written_palette(const PngOptions& options);

}  // namespace testkit
