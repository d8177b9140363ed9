/*
 * Loads a picture file whole into memory, or takes its bytes as given, and reads its BMP header
 * from them. Both loaders reset the bitmap first, so the header always describes the bytes now
 * held. bitmap_file wraps those bytes as a PictureFile without copying them, which lets a reader
 * open them in place of a file on disk.
 */
#include "loaded_picture.h"

#include <algorithm>
#include <cstddef>

#include "reader.h"
#include "rle8.h"

namespace tileconv {

int load_bitmap(const std::string& path, LoadedBitmap& bitmap) {
    bitmap = LoadedBitmap{};
    PictureFile file;
    if (open_picture_file(path, file) != Reason::kNone) {
        return -1;
    }
    bitmap.bytes.resize(static_cast<std::size_t>(file.size));
    std::vector<std::uint8_t> buffer;
    const std::uint8_t* bytes = picture_bytes(file, 0, bitmap.bytes.size(), buffer);
    close_picture_file(file);
    // A null pointer is accepted only for an empty file, so a zero-byte file loads with no bytes.
    if (bytes == nullptr && !bitmap.bytes.empty()) {
        bitmap = LoadedBitmap{};
        return -1;
    }
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(bitmap.bytes.size()),
              bitmap.bytes.begin());
    read_bmp_header(bitmap_file(bitmap), bitmap.header, buffer);
    return 0;
}

void set_bitmap_bytes(LoadedBitmap& bitmap, const std::vector<std::uint8_t>& bytes) {
    bitmap = LoadedBitmap{};
    bitmap.bytes = bytes;
    std::vector<std::uint8_t> buffer;
    read_bmp_header(bitmap_file(bitmap), bitmap.header, buffer);
}

PictureFile bitmap_file(const LoadedBitmap& bitmap) {
    return PictureFile{SystemFile{}, bitmap.bytes.data(), static_cast<std::int64_t>(bitmap.bytes.size())};
}

void open_loaded_picture(PictureReader& reader, const LoadedBitmap& bitmap) {
    close_picture(reader);
    reader.file = bitmap_file(bitmap);
}

std::vector<std::uint8_t> decode_rle(std::uint32_t compression, const std::uint8_t* data, std::size_t size,
                                     std::int64_t width, std::int64_t height) {
    std::vector<std::uint8_t> top_first;
    // The window spans every row and column, so the whole picture is decoded top row first.
    decode_rle_into(compression == bmp::kRle4 ? RleDepth::kFourBits : RleDepth::kEightBits, data, size, width,
                    height, PictureWindow{0, height, 0, width}, top_first);
    std::vector<std::uint8_t> bottom_first;
    bottom_first.reserve(top_first.size());
    // The rows are reversed into file order: with height 3 and width 4, offsets 8, 4, then 0 are
    // taken. A height of 0 skips the loop.
    for (std::int64_t row = height - 1; row >= 0; --row) {
        auto start = top_first.begin() + row * width;
        bottom_first.insert(bottom_first.end(), start, start + width);
    }
    return bottom_first;
}

}  // namespace tileconv
