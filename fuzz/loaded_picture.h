// For tests and fuzz bodies only, built apart from the tool: a picture file
// held whole in memory, read once from a path or taken as bytes, and opened
// in a reader as the file it came from; and a run-length picture decoded
// whole by the tool's own decoder, to check a record's part of it against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp.h"
#include "file.h"
#include "picture/intake.h"

namespace tileconv {

struct LoadedBitmap {
    std::vector<std::uint8_t> bytes;
    BmpHeader header;
};

// Reads the file whole: 0, or -1 when it cannot be opened or read.
int load_bitmap(const std::string& path, LoadedBitmap& bitmap);

// Takes a file's bytes as load_bitmap would have read them.
void set_bitmap_bytes(LoadedBitmap& bitmap, const std::vector<std::uint8_t>& bytes);

// The loaded bytes as a picture file.
PictureFile bitmap_file(const LoadedBitmap& bitmap);

// Opens the loaded bytes in `reader` in place of a file on disk; they must
// outlive the picture.
void open_loaded_picture(PictureReader& reader, const LoadedBitmap& bitmap);

// The whole of a `width` x `height` run-length picture, `width` bytes a row
// (one index a byte), bottom row first as its file stores them: RLE4 for
// `compression` bmp::kRle4, else RLE8.
std::vector<std::uint8_t> decode_rle(std::uint32_t compression, const std::uint8_t* data, std::size_t size,
                                     std::int64_t width, std::int64_t height);

}  // namespace tileconv
