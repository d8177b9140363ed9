// The picture reader behind the intake face: the open file, its header once
// read (as one of the formats), the buffers a run reuses from record to
// record, and the band reader that conversion's rows come from.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "bands.h"
#include "bmp.h"
#include "file.h"
#include "kept_picture.h"
#include "png_picture.h"
#include "picture/intake.h"

namespace tileconv {

struct PictureReader {
    PictureFile file;
    // No header until read_picture_header has read one.
    std::variant<std::monostate, BmpHeader, PngHeader> header;
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> header_bytes;
    std::vector<std::uint8_t> band;
    // The cells' part of a run-length picture once decoded, top row first;
    // the same of a PNG picture, whose decoder writes every byte; and the
    // memory of either seen as a file the band reader reads; for an
    // uncompressed BMP picture below 8 bits a pixel, the band unpacked.
    std::vector<std::uint8_t> window;
    PixelPages png_window;
    PictureFile window_file;
    BandReader bands;
    // What is kept of the pictures records have named, and the one of them
    // that is the open picture's, if any.
    KeptPictures kept;
    KeptPicture* current = nullptr;
    std::string path;  // the open picture's, as the record named it
};

}  // namespace tileconv
