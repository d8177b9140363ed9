// Windows BMP pictures: the header record, the format's part of the verdict,
// and a record's cells: where they lie in the file, or, run-length encoded,
// decoded into memory. Pictures of 1, 2, 4 and 8 bits per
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
#include "window.h"

namespace tileconv {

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
    // Pixels of 16 or 32 bits: red, green, blue and alpha masks (alpha 0 for
    // none). Bit fields read from the file when the file holds them
    // (masks_read), else those of the uncompressed layout.
    std::uint32_t masks[4] = {};
    bool masks_read = false;
};

// Pictures of 16, 24 and 32 bits a pixel hold colours, not indices: they are
// turned into indices of their own colours, the whole picture at once.
inline bool is_true_colour(const BmpHeader& header) {
    return header.bits_per_pixel == 16 || header.bits_per_pixel == 24 || header.bits_per_pixel == 32;
}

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

// Whether the pixel data is run-length encoded (RLE8 or RLE4): such a
// picture is decoded into memory, the rows of any other are read from the
// file as they lie.
inline bool is_run_length(const BmpHeader& header) {
    return header.compression == bmp::kRle8 || header.compression == bmp::kRle4;
}

// Decodes the run-length data of an accepted picture, keeping only `window`:
// its rows top first, window.columns bytes each, one colour index a byte,
// into `pixels` (whose memory is reused). `buffer` takes the data when it is
// read from the file. kNotFound when the file cannot be read.
Reason decode_bmp_window(const PictureFile& file, const BmpHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& buffer);

// Where an accepted record's cells lie in an uncompressed picture's file.
struct BmpCellRows {
    // File offset of the byte holding the record's top-left pixel, and what
    // one pixel row down the picture adds to an offset (negative for rows
    // stored bottom-up).
    std::int64_t top_left = 0;
    std::int64_t row_step = 0;
    // Below 8 bits a pixel: the bit of the top-left pixel within its byte,
    // counted from the high bit.
    int bits_per_pixel = 8;
    int first_bit = 0;
};
BmpCellRows bmp_cell_rows(const BmpHeader& header, const JobRecord& record);

// Indexes every pixel of an accepted true-colour picture into `pixels`
// (width x height bytes, top row first) through `index`; `buffer` takes rows
// read from the file. kCutShort when the file does not hold every row,
// kNotFound when it cannot be read.
struct ColourIndex;
bool bmp_rows_in_file(const BmpHeader& header);
Reason index_bmp_picture(const PictureFile& file, const BmpHeader& header, std::uint8_t* pixels,
                         ColourIndex& index, std::vector<std::uint8_t>& buffer);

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
