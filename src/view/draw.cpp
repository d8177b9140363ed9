#include "draw.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tileconv/bmp_layout.h"

namespace tileview {

namespace {

namespace bmp = tileconv::bmp;

// The pictures are 8-bit with a 40-byte information header and sixteen
// colours, the pixel rows right behind them.
constexpr std::int64_t kColourTableAt = bmp::kFileHeaderSize + bmp::kInfoHeaderSize;
constexpr std::int64_t kPixelOffset = kColourTableAt + 16 * bmp::kColourEntrySize;

void put_u16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
    put_u16(at, value & 0xFFFF);
    put_u16(at + 2, value >> 16);
}

// One BMP file being written: header first, then the pixel rows from the
// bottom row up.
struct BmpWriter {
    std::FILE* file = nullptr;
    std::string path;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> row;  // one stored row, padding included
    bool failed = false;
    int failed_errno = 0;
};

void note_failure(BmpWriter& bmp) {
    if (!bmp.failed) {
        bmp.failed = true;
        bmp.failed_errno = errno;
    }
}

int bmp_open(BmpWriter& bmp, const std::string& path, std::int64_t width, std::int64_t height,
             const std::array<ColourWord, 16>& colours, std::string& error) {
    if (!bmp_size_fits(width, height)) {
        error = path + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels does not fit a BMP file";
        return -1;
    }
    bmp.file = std::fopen(path.c_str(), "wb");
    if (bmp.file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return -1;
    }
    bmp.path = path;
    bmp.width = width;
    bmp.height = height;
    std::int64_t stride = bmp::row_stride(width, 8);
    bmp.row.assign(static_cast<std::size_t>(stride), 0);

    std::uint8_t header[kPixelOffset] = {};
    std::int64_t pixel_bytes = stride * height;
    put_u16(header + bmp::kSignatureAt, bmp::kSignature);
    put_u32(header + bmp::kFileSizeAt, static_cast<std::uint32_t>(kPixelOffset + pixel_bytes));
    put_u32(header + bmp::kPixelDataOffsetAt, static_cast<std::uint32_t>(kPixelOffset));
    put_u32(header + bmp::kInfoHeaderSizeAt, static_cast<std::uint32_t>(bmp::kInfoHeaderSize));
    put_u32(header + bmp::kWidthAt, static_cast<std::uint32_t>(width));
    put_u32(header + bmp::kHeightAt, static_cast<std::uint32_t>(height));  // positive: bottom-up
    put_u16(header + bmp::kPlanesAt, 1);
    put_u16(header + bmp::kBitsPerPixelAt, 8);
    put_u32(header + bmp::kCompressionAt, bmp::kUncompressed);
    put_u32(header + bmp::kImageSizeAt, static_cast<std::uint32_t>(pixel_bytes));
    put_u32(header + bmp::kHorizontalResolutionAt, 2835);  // 72 dots per inch, as pixels per metre
    put_u32(header + bmp::kVerticalResolutionAt, 2835);
    put_u32(header + bmp::kColoursUsedAt, 16);
    put_u32(header + bmp::kColoursImportantAt, 16);
    for (std::size_t i = 0; i < 16; ++i) {
        std::array<std::uint8_t, 4> entry = bmp_colour_entry(colours[i]);
        std::memcpy(header + kColourTableAt + bmp::kColourEntrySize * static_cast<std::int64_t>(i), entry.data(),
                    entry.size());
    }
    if (std::fwrite(header, 1, sizeof header, bmp.file) != sizeof header) {
        note_failure(bmp);
    }
    return 0;
}

// Writes bmp.row, whose first `width` bytes the caller has filled.
void bmp_put_row(BmpWriter& bmp) {
    if (!bmp.failed && std::fwrite(bmp.row.data(), 1, bmp.row.size(), bmp.file) != bmp.row.size()) {
        note_failure(bmp);
    }
}

int bmp_close(BmpWriter& bmp, std::string& error) {
    if (std::fclose(bmp.file) != 0) {
        note_failure(bmp);
    }
    bmp.file = nullptr;
    if (bmp.failed) {
        error = "cannot write " + bmp.path + ": " + std::strerror(bmp.failed_errno);
        std::remove(bmp.path.c_str());  // a cut-off picture would only mislead
        return -1;
    }
    return 0;
}

}  // namespace

void draw_record_row(const ViewRecord& record, const std::vector<Pattern>& patterns,
                     std::int64_t y, std::uint8_t* row) {
    const MapWord* words = record.map.data() + (y / 8) * record.columns;
    int cell_y = static_cast<int>(y % 8);
    for (std::int64_t column = 0; column < record.columns; ++column) {
        for (int x = 0; x < 8; ++x) {
            *row++ = static_cast<std::uint8_t>(map_cell_pixel(patterns, words[column], x, cell_y));
        }
    }
}

void draw_sheet_row(const std::vector<Pattern>& patterns, std::int64_t y, std::uint8_t* row) {
    std::size_t first = static_cast<std::size_t>(y / 8) * kSheetColumns;
    int cell_y = static_cast<int>(y % 8);
    for (std::size_t k = first; k < first + kSheetColumns; ++k) {
        for (int x = 0; x < 8; ++x) {
            *row++ = k < patterns.size() ? static_cast<std::uint8_t>(tileconv::pattern::pixel(patterns[k], x, cell_y))
                                         : 0;
        }
    }
}

std::int64_t sheet_height(const std::vector<Pattern>& patterns) {
    std::int64_t count = static_cast<std::int64_t>(patterns.size());
    return (count + kSheetColumns - 1) / kSheetColumns * 8;
}

bool bmp_size_fits(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t kMaxField = 0x7FFFFFFF;
    constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;
    if (width < 1 || height < 1 || width > kMaxField || height > kMaxField) {
        return false;
    }
    // Both below 2^31, so the product fits 64 bits.
    return kPixelOffset + bmp::row_stride(width, 8) * height <= kMaxFileSize;
}

std::array<std::uint8_t, 4> bmp_colour_entry(ColourWord colour) {
    auto widen = [](int c) { return static_cast<std::uint8_t>((c & 0xF) * 17); };
    return {widen(colour), widen(colour >> 4), widen(colour >> 8), 0};
}

int write_record_bmp(const std::string& path, const ViewRecord& record,
                     const std::vector<Pattern>& patterns, std::string& error) {
    BmpWriter bmp;
    if (bmp_open(bmp, path, record.columns * 8, record.rows * 8, record.colours, error) != 0) {
        return -1;
    }
    for (std::int64_t y = bmp.height - 1; y >= 0; --y) {
        draw_record_row(record, patterns, y, bmp.row.data());
        bmp_put_row(bmp);
    }
    return bmp_close(bmp, error);
}

int write_sheet_bmp(const std::string& path, const std::vector<Pattern>& patterns,
                    const std::array<ColourWord, 16>& colours, std::string& error) {
    BmpWriter bmp;
    if (bmp_open(bmp, path, kSheetColumns * 8, sheet_height(patterns), colours, error) != 0) {
        return -1;
    }
    for (std::int64_t y = bmp.height - 1; y >= 0; --y) {
        draw_sheet_row(patterns, y, bmp.row.data());
        bmp_put_row(bmp);
    }
    return bmp_close(bmp, error);
}

}  // namespace tileview
