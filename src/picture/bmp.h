// Windows BMP pictures: the header record, the format's part of the verdict,
// and the view of a record's rectangle. Pictures of 1, 2, 4 and 8 bits per
// pixel are converted, uncompressed, RLE4 at 4 bits or RLE8 at 8 bits, with
// a Windows information header of 40 bytes or more or an OS/2 header of 12
// or 16 bytes; every pixel's value is its colour index.
#pragma once

#include <cstdint>
#include <vector>

#include "file.h"
#include "tileconv/bmp_layout.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

struct PictureReader;

// The header values of a BMP file; all zero when the file is too short to
// hold them.
struct BmpHeader {
    std::int64_t file_size = 0;
    std::uint32_t pixel_data_offset = 0;
    std::uint32_t info_header_size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for a top-down picture
    std::uint16_t bits_per_pixel = 0;
    std::uint32_t compression = 0;  // always uncompressed for the OS/2 headers of 12 and 16 bytes
    // The "BM" signature and a whole information header of 12, 16, or 40
    // bytes or more.
    bool is_bmp = false;
    // Bytes per colour-table entry: 3 behind the 12-byte OS/2 header, else 4.
    std::int64_t colour_entry_size = bmp::kColourEntrySize;
    // Colour table entries 0-15 as colour words; 0 for an entry that does not
    // lie wholly inside the file and before the pixel data.
    ColourWord colours[16] = {};
};

// Reads the header and the colour table (kNotFound when the file cannot be
// read). `buffer` holds what is read.
Reason read_bmp_header(const PictureFile& file, BmpHeader& header, std::vector<std::uint8_t>& buffer);

// The header's part of the verdict, before the rectangle is looked at: the
// file fits in memory, the signature and header, the depth, the compression.
Reason judge_bmp_header(const BmpHeader& header);

// The data's part, once the rectangle lies inside the picture: the file holds
// every byte the cells need (for a run-length picture: the picture is no
// larger than its data could describe).
Reason judge_bmp_data(const BmpHeader& header, const JobRecord& record, const CellGrid& cells);

// Makes the reader's bands read an accepted record's cells: the pixel rows of
// the file itself, or the cells' part of a run-length picture decoded into
// memory (kNotFound when the file cannot be read).
Reason prepare_bmp(PictureReader& reader, const BmpHeader& header, const JobRecord& record,
                   const CellGrid& cells);

// Pixel rows in the picture, whichever way they are stored.
inline std::int64_t picture_height(const BmpHeader& header) {
    return header.height < 0 ? -static_cast<std::int64_t>(header.height) : header.height;
}

// Offset of the byte holding picture pixel (x, y), y counted from the top
// row, from the start of the pixel data of an uncompressed picture. Bottom-up
// pictures store the top row last; below 8 bits a pixel, the leftmost pixel
// of a byte is in its high bits.
inline std::int64_t pixel_offset(const BmpHeader& header, std::int64_t x, std::int64_t y) {
    std::int64_t stored_row = header.height < 0 ? y : picture_height(header) - y - 1;
    return x * header.bits_per_pixel / 8 + bmp::row_stride(header.width, header.bits_per_pixel) * stored_row;
}

}  // namespace tileconv
