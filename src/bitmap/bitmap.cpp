/*
 * Reads a BMP file's header and colour table, judges whether a record's rectangle can be
 * converted, and builds the PictureView that conversion reads. The run calls read_bmp_header, then
 * judge_bmp, then prepare_bmp, which reads pixel offsets without checking them again and so needs
 * judge_bmp's kNone first. For an uncompressed picture the view points into the file's own rows
 * with a signed row step; for RLE8 only the cells' window is decoded into buffers.window.
 * load_bitmap and set_bitmap_bytes hold a file whole in a LoadedBitmap and parse its header
 * through bitmap_file.
 */
#include "bitmap/bitmap.h"

#include <sys/stat.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>

#include "bitmap/rle8.h"

namespace tileconv {

namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kMinInfoHeaderSize = 40;
// Sixteen entries of four bytes each: blue, green and red are read and the fourth byte is skipped.
constexpr std::int64_t kColourTableSize = 16 * 4;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kRle8 = 1;
// A real RLE8 encoder needs at least 2 bytes per 255 pixels; this bound keeps
// a forged header from making us allocate far more than the file could hold.
constexpr std::int64_t kRlePixelsPerFileByte = 256;
// Example: a 4000 by 4000 RLE8 picture (16,000,000 pixels) passes only when its file holds at
// least (16,000,000 - 1,048,576) / 256 = 58,404 bytes.
constexpr std::int64_t kRlePixelSlack = 1048576;

// BMP fields are little-endian.
std::uint16_t read_u16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

std::uint32_t read_u32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// One past the last file byte the cells read, for an uncompressed picture.
std::int64_t end_of_cell_bytes(const BmpHeader& header, const JobRecord& record, const CellSpan& span) {
    // Of the cells' top and bottom rows, the one stored later has the larger offset: in a
    // bottom-up picture that is the top row. The bottom row uses 8 * span.rows, rounded up to
    // whole cells, so a 10-pixel-high record is checked for 16 rows.
    std::int64_t top = pixel_offset(header, record.x, record.y);
    std::int64_t bottom = pixel_offset(header, record.x, record.y + 8 * span.rows - 1);
    return static_cast<std::int64_t>(header.pixel_data_offset) + std::max(top, bottom) + 8 * span.columns;
}

// The design holds a bitmap whole in memory, so a file larger than the
// machine's memory and swap together is refused as too large, even though it
// is now read a band at a time.
bool larger_than_memory(std::int64_t size) {
    struct sysinfo info {};
    // When sysinfo fails, the file is never refused as too large.
    if (sysinfo(&info) != 0) {
        return false;
    }
    // In units of mem_unit, so that no product overflows.
    std::uint64_t units = static_cast<std::uint64_t>(info.totalram) + info.totalswap;
    std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    // Both sides are in mem_unit units; the division rounds down, so a size up to one unit over
    // the limit still passes.
    return static_cast<std::uint64_t>(size) / unit > units;
}

// `table` is nullptr when `available` is zero or less; then 4 * i + 4 > available holds for every
// entry and all sixteen become 0.
void read_colour_table(const std::uint8_t* table, std::int64_t table_offset, std::int64_t available,
                       BmpHeader& header) {
    for (int i = 0; i < 16; ++i) {
        std::int64_t at = table_offset + 4 * i;
        if (4 * i + 4 > available || at + 4 > header.pixel_data_offset) {
            header.colours[i] = 0;
            continue;
        }
        const std::uint8_t* entry = table + 4 * i;
        header.colours[i] = colour_word(entry[0], entry[1], entry[2]);
    }
}

Reason prepare_rle8(const PictureFile& file, const BmpHeader& header, const JobRecord& record,
                    const CellSpan& span, PictureBuffers& buffers, PictureView& view) {
    // Example: height 100, record.y 8, two cell rows: the window starts at stored row 76 and holds
    // 16 rows, stored rows 76-91, which are picture rows 23 down to 8. judge_bmp refuses a
    // top-down RLE8 picture, so the height is positive here.
    std::int64_t width = header.width;
    std::int64_t height = picture_height(header);
    // Only the cells' rows and columns are kept: a small record of a huge
    // picture decodes into little memory.
    RleWindow window{height - record.y - 8 * span.rows, 8 * span.rows, record.x, 8 * span.columns};
    std::int64_t start = header.pixel_data_offset;
    std::int64_t available = start < file.size ? file.size - start : 0;
    buffers.window.reserve(static_cast<std::size_t>(window.rows * window.columns));
    const std::uint8_t* data = nullptr;
    // With no bytes after the pixel data offset, the decoder gets a null pointer and a length of
    // zero.
    if (available > 0) {
        data = picture_bytes(file, start, static_cast<std::size_t>(available), buffers.band);
        if (data == nullptr) {
            return Reason::kNotFound;
        }
    }
    decode_rle8_into(data, static_cast<std::size_t>(available), width, height, window, buffers.window);
    // The window holds the cells' rows bottom row first, as the file does.
    view_decoded_window(buffers, window.rows, window.columns, true, view);
    return Reason::kNone;
}

}  // namespace

int load_bitmap(const std::string& path, LoadedBitmap& bitmap) {
    // Reset first so that every failure leaves an empty bitmap.
    bitmap = LoadedBitmap{};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return -1;
    }
    bitmap.bytes.resize(static_cast<std::size_t>(info.st_size));
    bool read = std::fread(bitmap.bytes.data(), 1, bitmap.bytes.size(), file) == bitmap.bytes.size();
    std::fclose(file);
    if (!read) {
        bitmap = LoadedBitmap{};
        return -1;
    }
    std::vector<std::uint8_t> buffer;
    // The result is not checked: a file shorter than 54 bytes leaves is_bmp false.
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
    // The pointer stays valid only while bitmap.bytes is not resized or replaced.
    return PictureFile{-1, bitmap.bytes.data(), static_cast<std::int64_t>(bitmap.bytes.size())};
}

Reason read_bmp_header(const PictureFile& file, BmpHeader& header, std::vector<std::uint8_t>& buffer) {
    header = BmpHeader{};
    header.file_size = file.size;
    // A file too short for both headers keeps an all-zero header with is_bmp false, so judge_bmp
    // answers kNotBmp.
    if (file.size < kFileHeaderSize + kMinInfoHeaderSize) {
        return Reason::kNone;
    }
    const std::uint8_t* b = picture_bytes(file, 0, kFileHeaderSize + kMinInfoHeaderSize, buffer);
    if (b == nullptr) {
        return Reason::kNotFound;
    }
    header.pixel_data_offset = read_u32(b + 10);
    header.info_header_size = read_u32(b + 14);
    header.width = static_cast<std::int32_t>(read_u32(b + 18));
    header.height = static_cast<std::int32_t>(read_u32(b + 22));
    header.bits_per_pixel = read_u16(b + 28);
    header.compression = read_u32(b + 30);
    // The whole information header must lie in the file. INT32_MIN is refused because it has no
    // positive int32 counterpart.
    header.is_bmp = read_u16(b) == 0x4D42 && header.info_header_size >= kMinInfoHeaderSize &&
                    kFileHeaderSize + header.info_header_size <= file.size && header.height != INT32_MIN;
    if (!header.is_bmp) {
        return Reason::kNone;
    }
    std::int64_t table_offset = kFileHeaderSize + header.info_header_size;
    // Example: info header 40 bytes, so the table is at 54, and the file is 80 bytes long:
    // available is 26, entries 0-5 are read and entries 6-15 become 0. The is_bmp check keeps
    // `available` from going negative.
    std::int64_t available = file.size - table_offset < kColourTableSize ? file.size - table_offset : kColourTableSize;
    const std::uint8_t* table =
        available > 0 ? picture_bytes(file, table_offset, static_cast<std::size_t>(available), buffer) : nullptr;
    if (available > 0 && table == nullptr) {
        return Reason::kNotFound;
    }
    read_colour_table(table, table_offset, available, header);
    return Reason::kNone;
}

std::int64_t stored_row_stride(std::int32_t width, std::uint16_t bits_per_pixel) {
    if (width <= 0) {
        return 0;
    }
    // Example: width 10 at 8 bits is (80 + 31) / 32 * 4 = 12 bytes a row.
    return (static_cast<std::int64_t>(bits_per_pixel) * width + 31) / 32 * 4;
}

Reason judge_bmp(const BmpHeader& header, const JobRecord& record) {
    // The memory check comes before the signature check, so an oversized file is always
    // kOutOfMemory.
    if (larger_than_memory(header.file_size)) {
        return Reason::kOutOfMemory;
    }
    if (!header.is_bmp) {
        return Reason::kNotBmp;
    }
    if (header.bits_per_pixel != 8) {
        return Reason::kNot256Colours;
    }
    bool rle = header.compression == kRle8;
    // A top-down RLE8 picture is refused along with unknown compressions.
    if ((header.compression != kUncompressed && !rle) || (rle && header.height < 0)) {
        return Reason::kCompressed;
    }
    CellSpan span = cell_span(record);
    // With no columns, the rectangle is not checked against the picture at all.
    if (span.columns == 0) {
        return Reason::kNone;  // nothing of the picture is read
    }
    if (!cells_inside(header.width, picture_height(header), record, span)) {
        return Reason::kOutsidePicture;
    }
    if (rle) {
        std::int64_t pixels = static_cast<std::int64_t>(header.width) * picture_height(header);
        if (pixels > kRlePixelsPerFileByte * header.file_size + kRlePixelSlack) {
            return Reason::kCutShort;
        }
        return Reason::kNone;
    }
    if (end_of_cell_bytes(header, record, span) > header.file_size) {
        return Reason::kCutShort;
    }
    return Reason::kNone;
}

Reason prepare_bmp(const PictureFile& file, const BmpHeader& header, const JobRecord& record,
                   PictureBuffers& buffers, PictureView& view) {
    // The view is reset, so no field from an earlier record survives.
    view = PictureView{};
    for (int i = 0; i < 16; ++i) {
        view.colours[i] = header.colours[i];
    }
    CellSpan span = cell_span(record);
    view.cell_rows = span.rows;
    view.cell_columns = span.columns;
    view.band = &buffers.band;
    if (span.columns == 0) {
        return Reason::kNone;  // no pixel is read
    }
    Reason prepared = Reason::kNone;
    if (header.compression == kRle8) {
        prepared = prepare_rle8(file, header, record, span, buffers, view);
    } else {
        view.file = &file;
        // row_step is the signed byte distance from one picture row to the row below it: -12 for a
        // bottom-up picture with a 12-byte stride, +12 for a top-down one.
        view.top_left = static_cast<std::int64_t>(header.pixel_data_offset) + pixel_offset(header, record.x, record.y);
        view.row_step = pixel_offset(header, record.x, record.y + 1) - pixel_offset(header, record.x, record.y);
        view.band_cell_rows = band_cell_rows_for(view.row_step);
    }
    if (prepared != Reason::kNone) {
        return prepared;
    }
    // The band buffer is sized before anything of the record is written, so a
    // picture too large for memory is refused, not cut off part-way.
    if (view.file->memory == nullptr) {
        std::int64_t band_bytes = 8 * view.band_cell_rows * (view.row_step < 0 ? -view.row_step : view.row_step) +
                                  8 * view.cell_columns;
        if (buffers.band.size() < static_cast<std::size_t>(band_bytes)) {
            buffers.band.resize(static_cast<std::size_t>(band_bytes));
        }
    }
    return Reason::kNone;
}

}  // namespace tileconv
