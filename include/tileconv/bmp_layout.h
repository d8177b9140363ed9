// The layout of a Windows BMP file as this project reads and writes it: a
// 14-byte file header, an information header of 40 bytes or more (or one of
// the two short OS/2 forms below), the colour table (blue, green, red,
// reserved per entry), then the pixel rows, each padded to whole 32-bit
// words. All fields are little-endian. The picture reader and tileview's
// writer both take their offsets from here.
#pragma once

#include <cstdint>

namespace tileconv::bmp {

// File header.
inline constexpr std::int64_t kSignatureAt = 0;  // the bytes "BM"
inline constexpr std::uint16_t kSignature = 0x4D42;
inline constexpr std::int64_t kFileSizeAt = 2;
inline constexpr std::int64_t kPixelDataOffsetAt = 10;
inline constexpr std::int64_t kFileHeaderSize = 14;

// Information header, 40 bytes in its first form; later forms only add to it.
inline constexpr std::int64_t kInfoHeaderSizeAt = 14;
inline constexpr std::int64_t kWidthAt = 18;
inline constexpr std::int64_t kHeightAt = 22;  // negative: rows stored top-down
inline constexpr std::int64_t kPlanesAt = 26;
inline constexpr std::int64_t kBitsPerPixelAt = 28;
inline constexpr std::int64_t kCompressionAt = 30;
inline constexpr std::int64_t kImageSizeAt = 34;
inline constexpr std::int64_t kHorizontalResolutionAt = 38;
inline constexpr std::int64_t kVerticalResolutionAt = 42;
inline constexpr std::int64_t kColoursUsedAt = 46;
inline constexpr std::int64_t kColoursImportantAt = 50;
inline constexpr std::int64_t kInfoHeaderSize = 40;

inline constexpr std::uint32_t kUncompressed = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
// Pixels of 16 or 32 bits whose red, green and blue (and perhaps alpha) lie
// where the header's masks say: the three masks at offset 54, right after a
// 40-byte header or inside a longer one; the alpha mask at 66, in headers of
// 56 bytes and more.
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::int64_t kMasksAt = 54;
inline constexpr std::int64_t kAlphaMaskAt = 66;
inline constexpr std::int64_t kAlphaMaskHeaderSize = 56;

inline constexpr std::int64_t kColourEntrySize = 4;

// The OS/2 core header of 12 bytes: width and height unsigned 16-bit, rows
// always bottom-up, no compression, and colour-table entries of three bytes
// (blue, green, red).
inline constexpr std::int64_t kCoreHeaderSize = 12;
inline constexpr std::int64_t kCoreWidthAt = 18;
inline constexpr std::int64_t kCoreHeightAt = 20;
inline constexpr std::int64_t kCoreBitsPerPixelAt = 24;
inline constexpr std::int64_t kCoreColourEntrySize = 3;

// The shortest OS/2 2.x header, 16 bytes: the first 16 bytes of the 40-byte
// header (width, signed height, planes, bits per pixel), no compression.
inline constexpr std::int64_t kShortOs2HeaderSize = 16;

// Bytes per stored row of a picture `width` pixels wide at `bits_per_pixel`:
// rows are padded to whole 32-bit words. 0 for a width that is not positive.
inline std::int64_t row_stride(std::int64_t width, std::int64_t bits_per_pixel) {
    return width <= 0 ? 0 : (bits_per_pixel * width + 31) / 32 * 4;
}

}  // namespace tileconv::bmp
