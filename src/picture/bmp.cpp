#include "bmp.h"

#include <algorithm>
#include <bit>

#include "rle8.h"
#include "system/memory.h"

namespace tileconv {

namespace {

// The headers and, where a picture has them, its bit-field masks.
constexpr std::int64_t kHeadersSize = bmp::kAlphaMaskAt + 4;
// A real RLE encoder needs at least 2 bytes per 255 pixels; this bound keeps
// a forged header from making us allocate far more than the file could hold.
constexpr std::int64_t kRlePixelsPerFileByte = 256;
constexpr std::int64_t kRlePixelSlack = 1048576;

std::uint16_t read_u16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

std::uint32_t read_u32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// One past the last file byte the cells read, for an uncompressed picture:
// the byte of the cells' last pixel in whichever of their rows is stored
// last.
std::int64_t end_of_cell_bytes(const BmpHeader& header, const JobRecord& record, const CellGrid& cells) {
    std::int64_t top = pixel_offset(header, 0, record.y);
    std::int64_t bottom = pixel_offset(header, 0, record.y + 8 * cells.rows - 1);
    std::int64_t row_bytes = ((record.x + 8 * cells.columns) * header.bits_per_pixel + 7) / 8;
    return static_cast<std::int64_t>(header.pixel_data_offset) + std::max(top, bottom) + row_bytes;
}

// A picture is converted from a file held whole in memory, so a file larger
// than the machine's memory and swap together is refused as too large, even
// though it is read a band at a time.
bool larger_than_memory(std::int64_t size) {
    std::uint64_t memory = machine_memory_bytes();
    return memory != 0 && static_cast<std::uint64_t>(size) > memory;
}

bool is_header_size(std::uint32_t size) {
    return size == bmp::kCoreHeaderSize || size == bmp::kShortOs2HeaderSize || size >= bmp::kInfoHeaderSize;
}

// The fields of the information header that lies whole in `b`.
void read_info_header(const std::uint8_t* b, BmpHeader& header) {
    if (header.info_header_size == bmp::kCoreHeaderSize) {
        header.width = read_u16(b + bmp::kCoreWidthAt);
        header.height = read_u16(b + bmp::kCoreHeightAt);
        header.bits_per_pixel = read_u16(b + bmp::kCoreBitsPerPixelAt);
        header.colour_entry_size = bmp::kCoreColourEntrySize;
        return;
    }
    header.width = static_cast<std::int32_t>(read_u32(b + bmp::kWidthAt));
    header.height = static_cast<std::int32_t>(read_u32(b + bmp::kHeightAt));
    header.bits_per_pixel = read_u16(b + bmp::kBitsPerPixelAt);
    if (header.info_header_size >= bmp::kInfoHeaderSize) {
        header.compression = read_u32(b + bmp::kCompressionAt);
    }
}

// The masks of a picture of 16 or 32 bits: its bit fields, when it has them
// and `available` bytes of `b` hold them, else the uncompressed layout's.
void read_masks(const std::uint8_t* b, std::int64_t available, BmpHeader& header) {
    if (header.compression == bmp::kBitFields) {
        if (available >= bmp::kMasksAt + 12) {
            header.masks_read = true;
            for (int i = 0; i < 3; ++i) {
                header.masks[i] = read_u32(b + bmp::kMasksAt + 4 * i);
            }
        }
        if (header.info_header_size >= bmp::kAlphaMaskHeaderSize && available >= bmp::kAlphaMaskAt + 4) {
            header.masks[3] = read_u32(b + bmp::kAlphaMaskAt);
        }
        return;
    }
    if (header.bits_per_pixel == 16) {
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else {
        header.masks[0] = 0xFF0000;
        header.masks[1] = 0x00FF00;
        header.masks[2] = 0x0000FF;
    }
    header.masks_read = true;
}

// Masks that are each one run of bits inside the pixel, none zero (alpha
// may be), none overlapping another.
bool masks_sound(const BmpHeader& header) {
    if (!header.masks_read) {
        return false;
    }
    std::uint64_t pixel = (std::uint64_t{1} << header.bits_per_pixel) - 1;
    std::uint64_t taken = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t mask = header.masks[i];
        if (mask == 0) {
            if (i < 3) {
                return false;
            }
            continue;
        }
        std::uint64_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0 || (mask & ~pixel) != 0 || (mask & taken) != 0) {
            return false;
        }
        taken |= mask;
    }
    return true;
}

void read_colour_table(const std::uint8_t* table, std::int64_t table_offset, std::int64_t available,
                       BmpHeader& header) {
    std::int64_t entry_size = header.colour_entry_size;
    for (int i = 0; i < 16; ++i) {
        std::int64_t at = table_offset + entry_size * i;
        if (entry_size * (i + 1) > available || at + entry_size > header.pixel_data_offset) {
            header.colours[i] = 0;
            continue;
        }
        const std::uint8_t* entry = table + entry_size * i;
        header.colours[i] = colour_word(entry[0], entry[1], entry[2]);
    }
}

}  // namespace

Reason read_bmp_header(const PictureFile& file, BmpHeader& header, std::vector<std::uint8_t>& buffer) {
    header = BmpHeader{};
    header.file_size = file.size;
    if (file.size < bmp::kInfoHeaderSizeAt + 4) {
        return Reason::kNone;
    }
    const std::uint8_t* b =
        picture_bytes(file, 0, static_cast<std::size_t>(std::min(file.size, kHeadersSize)), buffer);
    if (b == nullptr) {
        return Reason::kNotFound;
    }
    std::uint32_t info_header_size = read_u32(b + bmp::kInfoHeaderSizeAt);
    // A file too short for its headers is no BMP file, and its fields are
    // not read.
    if (!is_header_size(info_header_size) ||
        file.size < bmp::kFileHeaderSize + std::min<std::int64_t>(info_header_size, bmp::kInfoHeaderSize)) {
        return Reason::kNone;
    }
    header.pixel_data_offset = read_u32(b + bmp::kPixelDataOffsetAt);
    header.info_header_size = info_header_size;
    read_info_header(b, header);
    if (is_true_colour(header)) {
        read_masks(b, std::min(file.size, kHeadersSize), header);
    }
    header.is_bmp = read_u16(b + bmp::kSignatureAt) == bmp::kSignature &&
                    bmp::kFileHeaderSize + header.info_header_size <= file.size && header.height != INT32_MIN;
    if (!header.is_bmp) {
        return Reason::kNone;
    }
    std::int64_t table_offset = bmp::kFileHeaderSize + header.info_header_size;
    std::int64_t available = std::min(file.size - table_offset, 16 * header.colour_entry_size);
    const std::uint8_t* table =
        available > 0 ? picture_bytes(file, table_offset, static_cast<std::size_t>(available), buffer) : nullptr;
    if (available > 0 && table == nullptr) {
        return Reason::kNotFound;
    }
    read_colour_table(table, table_offset, available, header);
    return Reason::kNone;
}

Reason judge_bmp_header(const BmpHeader& header) {
    if (larger_than_memory(header.file_size)) {
        return Reason::kOutOfMemory;
    }
    if (!header.is_bmp) {
        return Reason::kNotBmp;
    }
    std::uint16_t depth = header.bits_per_pixel;
    if (is_true_colour(header)) {
        if (header.compression == bmp::kUncompressed) {
            return Reason::kNone;
        }
        if (header.compression != bmp::kBitFields || depth == 24) {
            return Reason::kCompressed;
        }
        return masks_sound(header) ? Reason::kNone : Reason::kNotBmp;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) {
        return Reason::kNot256Colours;
    }
    // Run-length data is stored bottom-up only, and each kind at its own
    // depth.
    bool rle = (header.compression == bmp::kRle8 && depth == 8) ||
               (header.compression == bmp::kRle4 && depth == 4);
    if ((header.compression != bmp::kUncompressed && !rle) || (rle && header.height < 0)) {
        return Reason::kCompressed;
    }
    return Reason::kNone;
}

Reason judge_bmp_data(const BmpHeader& header, const JobRecord& record, const CellGrid& cells) {
    if (is_true_colour(header)) {
        // Every row counts: the colours' order depends on the whole picture.
        return bmp_rows_in_file(header) ? Reason::kNone : Reason::kCutShort;
    }
    if (is_run_length(header)) {
        std::int64_t pixels = static_cast<std::int64_t>(header.width) * picture_height(header);
        return pixels > kRlePixelsPerFileByte * header.file_size + kRlePixelSlack ? Reason::kCutShort
                                                                                  : Reason::kNone;
    }
    return end_of_cell_bytes(header, record, cells) > header.file_size ? Reason::kCutShort : Reason::kNone;
}

Reason decode_bmp_window(const PictureFile& file, const BmpHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& buffer) {
    std::int64_t start = header.pixel_data_offset;
    std::int64_t available = start < file.size ? file.size - start : 0;
    pixels.reserve(static_cast<std::size_t>(window.rows * window.columns));
    const std::uint8_t* data = nullptr;
    if (available > 0) {
        data = picture_bytes(file, start, static_cast<std::size_t>(available), buffer);
        if (data == nullptr) {
            return Reason::kNotFound;
        }
    }
    RleDepth depth = header.compression == bmp::kRle4 ? RleDepth::kFourBits : RleDepth::kEightBits;
    decode_rle_into(depth, data, static_cast<std::size_t>(available), header.width, picture_height(header), window,
                    pixels);
    return Reason::kNone;
}

BmpCellRows bmp_cell_rows(const BmpHeader& header, const JobRecord& record) {
    BmpCellRows rows;
    rows.top_left = static_cast<std::int64_t>(header.pixel_data_offset) + pixel_offset(header, record.x, record.y);
    rows.row_step = pixel_offset(header, record.x, record.y + 1) - pixel_offset(header, record.x, record.y);
    rows.bits_per_pixel = header.bits_per_pixel;
    rows.first_bit = static_cast<int>(static_cast<std::int64_t>(record.x) * header.bits_per_pixel % 8);
    return rows;
}

}  // namespace tileconv
