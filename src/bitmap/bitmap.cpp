#include "bitmap/bitmap.h"

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "bitmap/rle8.h"
#include "output/messages.h"

namespace tileconv {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kMinInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kRle8 = 1;
// A real RLE8 encoder needs at least 2 bytes per 255 pixels; this bound keeps
// a forged header from making us allocate far more than the file could hold.
constexpr std::int64_t kRlePixelsPerFileByte = 256;
constexpr std::int64_t kRlePixelSlack = 1048576;

std::uint16_t read_u16(const FileBytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t read_u32(const FileBytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void read_header_values(LoadedBitmap& bitmap) {
    const auto& b = bitmap.bytes;
    if (b.size() < kFileHeaderSize + kMinInfoHeaderSize) {
        return;
    }
    bitmap.pixel_data_offset = read_u32(b, 10);
    bitmap.info_header_size = read_u32(b, 14);
    bitmap.width = static_cast<std::int32_t>(read_u32(b, 18));
    bitmap.height = static_cast<std::int32_t>(read_u32(b, 22));
    bitmap.bits_per_pixel = read_u16(b, 28);
    bitmap.compression = read_u32(b, 30);
}

bool has_bmp_header(const LoadedBitmap& bitmap) {
    const auto& b = bitmap.bytes;
    if (b.size() < kFileHeaderSize + kMinInfoHeaderSize) {
        return false;
    }
    if (read_u16(b, 0) != 0x4D42) {
        return false;
    }
    if (bitmap.info_header_size < kMinInfoHeaderSize ||
        kFileHeaderSize + bitmap.info_header_size > b.size()) {
        return false;
    }
    return bitmap.height != INT32_MIN;
}

struct CellSpan {
    std::int64_t columns = 0;  // cell columns
    std::int64_t rows = 0;     // cell rows
};

CellSpan cell_span(const JobRecord& record) {
    CellSpan span;
    if (record.width > 0 && record.height > 0) {
        span.columns = (static_cast<std::int64_t>(record.width) + 7) / 8;
        span.rows = (static_cast<std::int64_t>(record.height) + 7) / 8;
    }
    return span;
}

bool cells_inside_picture(const LoadedBitmap& bitmap, const JobRecord& record,
                          const CellSpan& span) {
    std::int64_t width = bitmap.width;
    std::int64_t height = picture_height(bitmap);
    if (width <= 0 || height <= 0 || record.x < 0 || record.y < 0) {
        return false;
    }
    return record.x + 8 * span.columns <= width && record.y + 8 * span.rows <= height;
}

// One past the last file byte the cells read, for an uncompressed picture.
std::int64_t end_of_cell_bytes(const LoadedBitmap& bitmap, const JobRecord& record,
                               const CellSpan& span) {
    std::int64_t last_row = record.y + 8 * span.rows - 1;
    std::int64_t last_stored_row =
        bitmap.height < 0 ? last_row : picture_height(bitmap) - 1 - record.y;
    return static_cast<std::int64_t>(bitmap.pixel_data_offset) +
           bitmap.stride * last_stored_row + record.x + 8 * span.columns;
}

BitmapVerdict reject(const JobRecord& record, std::string_view message) {
    print_message_after_blank(record.bitmap_name, message);
    return BitmapVerdict::kRejected;
}

// Files from this size on get memory of their own, in huge pages where the
// system has them.
constexpr std::size_t kOwnMappingSize = std::size_t{1} << 20;
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

std::size_t mapping_size(std::size_t size) {
    return (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

}  // namespace

void* allocate_file_bytes(std::size_t size) {
#if defined(__linux__)
    if (size >= kOwnMappingSize) {
        if (size > SIZE_MAX - kHugePageSize) {
            throw std::bad_alloc();
        }
        void* p = mmap(nullptr, mapping_size(size), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        // Only advice: without huge pages the memory works the same.
        madvise(p, mapping_size(size), MADV_HUGEPAGE);
        return p;
    }
#endif
    return ::operator new(size);
}

void release_file_bytes(void* p, std::size_t size) noexcept {
#if defined(__linux__)
    if (size >= kOwnMappingSize) {
        munmap(p, mapping_size(size));
        return;
    }
#endif
    ::operator delete(p);
}

int load_bitmap(const std::string& path, LoadedBitmap& bitmap) {
    bitmap = LoadedBitmap{};
    // Only a regular file can be a picture; opening a named pipe would wait
    // for a writer that may never come.
    struct stat before_open {};
    bool regular = stat(path.c_str(), &before_open) == 0 && S_ISREG(before_open.st_mode);
    std::FILE* file = regular ? std::fopen(path.c_str(), "rb") : nullptr;
    bool loaded = false;
    if (file != nullptr) {
        struct stat info {};
        if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
            auto size = static_cast<std::size_t>(info.st_size);
            try {
                bitmap.bytes.resize(size);
                loaded = std::fread(bitmap.bytes.data(), 1, size, file) == size;
            } catch (const std::bad_alloc&) {
                bitmap.too_large = true;
                loaded = true;
            }
        }
        std::fclose(file);
    }
    if (!loaded) {
        bitmap = LoadedBitmap{};
        print_message(path, kMsgNotFound);
        return -1;
    }
    read_header_values(bitmap);
    return 0;
}

void set_bitmap_bytes(LoadedBitmap& bitmap, const std::vector<std::uint8_t>& bytes) {
    bitmap = LoadedBitmap{};
    bitmap.bytes.assign(bytes.begin(), bytes.end());
    read_header_values(bitmap);
}

std::int64_t stored_row_stride(std::int32_t width, std::uint16_t bits_per_pixel) {
    if (width <= 0) {
        return 0;
    }
    return (static_cast<std::int64_t>(bits_per_pixel) * width + 31) / 32 * 4;
}

BitmapVerdict check_bitmap(LoadedBitmap& bitmap, const JobRecord& record) {
    if (bitmap.too_large) {
        return reject(record, kMsgOutOfMemory);
    }
    if (!has_bmp_header(bitmap)) {
        return reject(record, kMsgNotBmp);
    }
    if (bitmap.bits_per_pixel != 8) {
        print_message(kMsgNot256Colours);
        return BitmapVerdict::kRejected;
    }
    bool rle = bitmap.compression == kRle8;
    if ((bitmap.compression != kUncompressed && !rle) || (rle && bitmap.height < 0)) {
        return reject(record, kMsgCompressed);
    }
    CellSpan span = cell_span(record);
    if (span.columns == 0) {
        return BitmapVerdict::kConvert;  // nothing of the picture is read
    }
    if (!cells_inside_picture(bitmap, record, span)) {
        return reject(record, kMsgOutsidePicture);
    }
    auto file_size = static_cast<std::int64_t>(bitmap.bytes.size());
    if (rle) {
        std::int64_t width = bitmap.width;
        std::int64_t height = picture_height(bitmap);
        if (width * height > kRlePixelsPerFileByte * file_size + kRlePixelSlack) {
            return reject(record, kMsgCutShort);
        }
        std::size_t start = bitmap.pixel_data_offset;
        std::size_t available = start < bitmap.bytes.size() ? bitmap.bytes.size() - start : 0;
        const std::uint8_t* data = available > 0 ? bitmap.bytes.data() + start : nullptr;
        // Only the cells' rows and columns are kept: a small record of a huge
        // picture decodes into little memory.
        RleWindow window{height - record.y - 8 * span.rows, 8 * span.rows, record.x,
                         8 * span.columns};
        try {
            bitmap.decoded = decode_rle8(data, available, width, height, window);
        } catch (const std::bad_alloc&) {
            return reject(record, kMsgOutOfMemory);
        }
        bitmap.pixels = bitmap.decoded.data();
        bitmap.stride = window.columns;
        bitmap.first_column = window.first_column;
        bitmap.first_stored_row = window.first_row;
        return BitmapVerdict::kConvert;
    }
    bitmap.stride = stored_row_stride(bitmap.width, bitmap.bits_per_pixel);
    if (end_of_cell_bytes(bitmap, record, span) > file_size) {
        return reject(record, kMsgCutShort);
    }
    bitmap.pixels = bitmap.bytes.data() + bitmap.pixel_data_offset;
    return BitmapVerdict::kConvert;
}

void colour_table_entry(const LoadedBitmap& bitmap, int i, std::uint8_t& blue,
                        std::uint8_t& green, std::uint8_t& red) {
    blue = green = red = 0;
    std::uint64_t at = kFileHeaderSize + static_cast<std::uint64_t>(bitmap.info_header_size) +
                       4 * static_cast<std::uint64_t>(i);
    if (at + 4 > bitmap.bytes.size() || at + 4 > bitmap.pixel_data_offset) {
        return;
    }
    blue = bitmap.bytes[at];
    green = bitmap.bytes[at + 1];
    red = bitmap.bytes[at + 2];
}

void release_bitmap(LoadedBitmap& bitmap) { bitmap = LoadedBitmap{}; }

}  // namespace tileconv
