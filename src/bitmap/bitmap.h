// Windows BMP pictures: the header record, the verdict on a record, and the
// picture view conversion reads. Only 8-bit pictures, uncompressed or RLE8,
// are converted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/picture.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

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
    std::uint32_t compression = 0;
    // The "BM" signature and a whole information header of 40 bytes or more.
    bool is_bmp = false;
    // Colour table entries 0-15 as colour words; 0 for an entry that does not
    // lie wholly inside the file and before the pixel data.
    ColourWord colours[16] = {};
};

// A BMP file held whole in memory, with its header values.
struct LoadedBitmap {
    std::vector<std::uint8_t> bytes;
    BmpHeader header;
};

// Reads the file whole: 0, or -1 when it cannot be opened or read.
int load_bitmap(const std::string& path, LoadedBitmap& bitmap);

// Takes a file's bytes as load_bitmap would have read them.
void set_bitmap_bytes(LoadedBitmap& bitmap, const std::vector<std::uint8_t>& bytes);

// The loaded file as a picture file that conversion can read.
PictureFile bitmap_file(const LoadedBitmap& bitmap);

// Reads the header and the colour table (kNotFound when the file cannot be
// read). `buffer` holds what is read.
Reason read_bmp_header(const PictureFile& file, BmpHeader& header, std::vector<std::uint8_t>& buffer);

// Whether the record can be converted, checking in this order: the file fits
// in memory, the signature and header, the depth, the compression, the
// record's rectangle against the picture, and that the file holds every byte
// the cells need (for a run-length picture: that the picture is no larger
// than its data could describe).
Reason judge_bmp(const BmpHeader& header, const JobRecord& record);

// The view of an accepted record's rectangle: the pixel rows of the file
// itself, or the cells' part of a run-length picture decoded into
// buffers.window (kOutOfMemory when it does not fit, kNotFound when the file
// cannot be read).
Reason prepare_bmp(const PictureFile& file, const BmpHeader& header, const JobRecord& record,
                   PictureBuffers& buffers, PictureView& view);

// Bytes per stored row of a picture `width` pixels wide at `bits_per_pixel`:
// rows are padded to whole 32-bit words.
std::int64_t stored_row_stride(std::int32_t width, std::uint16_t bits_per_pixel);

// Pixel rows in the picture, whichever way they are stored.
inline std::int64_t picture_height(const BmpHeader& header) {
    return header.height < 0 ? -static_cast<std::int64_t>(header.height) : header.height;
}

// Offset of picture pixel (x, y), y counted from the top row, from the start
// of the pixel data of an uncompressed 8-bit picture. Bottom-up pictures store
// the top row last.
inline std::int64_t pixel_offset(const BmpHeader& header, std::int64_t x, std::int64_t y) {
    std::int64_t stored_row = header.height < 0 ? y : picture_height(header) - y - 1;
    return x + stored_row_stride(header.width, header.bits_per_pixel) * stored_row;
}

}  // namespace tileconv
