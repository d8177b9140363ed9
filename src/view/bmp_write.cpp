/*
 * Writes 8-bit, sixteen-colour BMP files: either a record's map or a grid of all patterns.
 * bmp_open checks the size, opens the output, writes the header and colour table in one piece, and
 * sizes a row buffer to the padded stride. Each caller then fills that buffer one row at a time
 * from the bottom of the picture up, because the positive height in the header means bottom-up
 * storage, and finish_output_file ends the file. bmp_size_fits keeps every header field in range
 * before anything is opened.
 */
#include "bmp_write.h"

#include <cstring>

#include "draw.h"
#include "output_file.h"
#include "tileconv/bmp_layout.h"

namespace tileview {

namespace {

namespace bmp = tileconv::bmp;

// The pictures are 8-bit with a 40-byte information header and sixteen
// colours, the pixel rows right behind them.
constexpr std::int64_t kColourTableAt = bmp::kFileHeaderSize + bmp::kInfoHeaderSize;
// The pixel rows begin right after the sixteen colour entries, and the header's pixel-data offset
// points here.
constexpr std::int64_t kPixelOffset = kColourTableAt + 16 * bmp::kColourEntrySize;

// Little-endian, as BMP stores its fields: 0x1234 is written as 0x34 then 0x12.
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
    OutputFile file;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> row;  // one stored row, padding included
};

Failure bmp_open(BmpWriter& bmp, const std::string& path, std::int64_t width, std::int64_t height,
                 const std::array<ColourWord, 16>& colours) {
    if (!bmp_size_fits(width, height)) {
        return too_large(path, width, height, "BMP");
    }
    if (Failure opened = open_output_file(bmp.file, path); opened.failed()) {
        return opened;
    }
    bmp.width = width;
    bmp.height = height;
    std::int64_t stride = bmp::row_stride(width, 8);
    // The padding bytes past the width stay zero for the whole file, because the drawing functions
    // only fill the first width bytes of each row.
    bmp.row.assign(static_cast<std::size_t>(stride), 0);

    // A zero-filled stack array, so any field not set below reads as 0.
    std::uint8_t header[kPixelOffset] = {};
    std::int64_t pixel_bytes = stride * height;
    put_u16(header + bmp::kSignatureAt, bmp::kSignature);
    // bmp_size_fits has already kept this sum within 32 bits, so the cast loses nothing.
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
    write_output(bmp.file, header, sizeof header);
    return {};
}

// Writes bmp.row, whose first `width` bytes the caller has filled.
void bmp_put_row(BmpWriter& bmp) { write_output(bmp.file, bmp.row.data(), bmp.row.size()); }

}  // namespace

bool bmp_size_fits(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t kMaxField = 0x7FFFFFFF;
    constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;
    // 0x7FFFFFFF because the width and height fields are signed 32-bit values.
    if (width < 1 || height < 1 || width > kMaxField || height > kMaxField) {
        return false;
    }
    // Both below 2^31, so the product fits 64 bits.
    return kPixelOffset + bmp::row_stride(width, 8) * height <= kMaxFileSize;
}

Failure write_record_bmp(const std::string& path, const ViewRecord& record, const std::vector<Pattern>& patterns) {
    BmpWriter bmp;
    if (Failure opened = bmp_open(bmp, path, picture_width(record), picture_height(record), record.colours);
        opened.failed()) {
        return opened;
    }
    // Bottom-up: the first row written is picture row height - 1.
    for (std::int64_t y = bmp.height - 1; y >= 0; --y) {
        draw_record_row(record, patterns, y, bmp.row.data());
        bmp_put_row(bmp);
    }
    return finish_output_file(bmp.file);
}

Failure write_sheet_bmp(const std::string& path, const std::vector<Pattern>& patterns,
                        const std::array<ColourWord, 16>& colours) {
    BmpWriter bmp;
    if (Failure opened = bmp_open(bmp, path, kSheetWidth, sheet_height(patterns), colours); opened.failed()) {
        return opened;
    }
    for (std::int64_t y = bmp.height - 1; y >= 0; --y) {
        draw_sheet_row(patterns, y, bmp.row.data());
        bmp_put_row(bmp);
    }
    return finish_output_file(bmp.file);
}

}  // namespace tileview
