// The picture reader behind the intake face: the open file, its header once
// read (as one of the formats), the buffers a run reuses from record to
// record, and the band reader that conversion's rows come from.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "bands.h"
#include "bmp.h"
#include "file.h"
#include "png_picture.h"
#include "picture/intake.h"

namespace tileconv {

struct PictureReader {
    PictureFile file;
    // No header until read_picture_header has read one.
    std::variant<std::monostate, BmpHeader, PngHeader> header;
    std::vector<std::uint8_t> header_bytes;
    std::vector<std::uint8_t> band;
    // The cells' part of a run-length or PNG picture once decoded, top row
    // first, and that memory seen as a file the band reader reads; for an
    // uncompressed BMP picture below 8 bits a pixel, the band unpacked.
    std::vector<std::uint8_t> window;
    PictureFile window_file;
    BandReader bands;
};

// Makes the reader's bands read `rows` x `columns` decoded pixels in
// reader.window, top row first.
void read_bands_from_window(PictureReader& reader, std::int64_t columns, const CellGrid& cells);

}  // namespace tileconv
