// Bitmap intake: one BMP file read whole, its header values, the checks that
// decide whether a record can be converted, and where each pixel lies.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileconv {

// Memory for a bitmap file's bytes. It is not cleared, since the one read of
// the file fills it; a large file gets memory of its own, asking the system
// for huge pages, so that fewer page faults bring it in. Throws std::bad_alloc
// when there is not enough.
void* allocate_file_bytes(std::size_t size);
void release_file_bytes(void* p, std::size_t size) noexcept;

template <class T>
struct FileBytesAllocator {
    using value_type = T;

    FileBytesAllocator() = default;
    template <class U>
    FileBytesAllocator(const FileBytesAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocate_file_bytes(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { release_file_bytes(p, n * sizeof(T)); }

    // Elements made without arguments are left uninitialised.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const FileBytesAllocator&, const FileBytesAllocator&) { return true; }
};

using FileBytes = std::vector<std::uint8_t, FileBytesAllocator<std::uint8_t>>;

struct LoadedBitmap {
    FileBytes bytes;  // the whole file
    // Header values; zero when the file is too short to hold them.
    std::uint32_t pixel_data_offset = 0;
    std::uint32_t info_header_size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for a top-down picture
    std::uint16_t bits_per_pixel = 0;
    std::uint32_t compression = 0;
    // The file was too large to hold in memory; bytes is empty.
    bool too_large = false;
    // The pixels conversion reads, set by check_bitmap for a record with
    // cells: the file's pixel area, or the decoded picture of an RLE8 file.
    std::vector<std::uint8_t> decoded;
    const std::uint8_t* pixels = nullptr;
    std::int64_t stride = 0;  // bytes per stored row of `pixels`
    // The picture column and stored row at `pixels`: not 0 when only a part of
    // a run-length picture was decoded.
    std::int64_t first_column = 0;
    std::int64_t first_stored_row = 0;
};

// Reads the file in one read. Prints "<path>が見つかりません" and returns -1
// when it cannot be opened or is not a readable regular file. A file too large
// to hold is loaded as too_large, for check_bitmap to reject.
int load_bitmap(const std::string& path, LoadedBitmap& bitmap);

// Takes a file's bytes as load_bitmap would have read them, for callers that
// hold a picture in memory already.
void set_bitmap_bytes(LoadedBitmap& bitmap, const std::vector<std::uint8_t>& bytes);

enum class BitmapVerdict { kConvert, kRejected };

// Checks, in this order, that the file fits in memory, the signature and
// header, the depth, the compression, the record's rectangle against the
// picture, that every byte the cells need is in the file and that a run-length
// picture fits in memory. A rejected record has been reported on standard
// output.
BitmapVerdict check_bitmap(LoadedBitmap& bitmap, const JobRecord& record);

// Bytes per stored row of a picture `width` pixels wide at `bits_per_pixel`:
// rows are padded to whole 32-bit words.
std::int64_t stored_row_stride(std::int32_t width, std::uint16_t bits_per_pixel);

// Bytes per row of the pixels conversion reads.
inline std::int64_t row_stride(const LoadedBitmap& bitmap) { return bitmap.stride; }

// Pixel rows in the picture, whichever way they are stored.
inline std::int64_t picture_height(const LoadedBitmap& bitmap) {
    return bitmap.height < 0 ? -static_cast<std::int64_t>(bitmap.height) : bitmap.height;
}

// Offset of picture pixel (x, y), y counted from the top row, from the start
// of the pixels; (x, y) must lie in the decoded part. Bottom-up pictures store
// the top row last.
inline std::int64_t pixel_offset(const LoadedBitmap& bitmap, std::int64_t x, std::int64_t y) {
    std::int64_t stored_row = bitmap.height < 0 ? y : picture_height(bitmap) - y - 1;
    return (x - bitmap.first_column) + bitmap.stride * (stored_row - bitmap.first_stored_row);
}

// Colour table entry i (0-15) as blue, green, red; all zero when the entry
// does not lie wholly inside the file and before the pixel data.
void colour_table_entry(const LoadedBitmap& bitmap, int i, std::uint8_t& blue,
                        std::uint8_t& green, std::uint8_t& red);

void release_bitmap(LoadedBitmap& bitmap);

}  // namespace tileconv
