// Intake of indexed PNG pictures, decoded by libspng: the header chunks first
// (what kind of picture, its size and palette), then the image data, of which
// only the part a record needs is kept. Nothing here prints; every step says
// how it went with a Reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"
#include "window.h"

namespace tileconv {

// True when `bytes` begins with the eight bytes of the PNG signature. A file
// is read as PNG when it does, whatever its name.
bool has_png_signature(const std::uint8_t* bytes, std::size_t size);

inline constexpr std::size_t kPngSignatureSize = 8;

struct PngHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    bool interlaced = false;
    // PLTE entries 0-15 as 0x0RGB: ((red >> 4) << 8) | (green & 0xF0) |
    // (blue >> 4); 0x0000 for an entry PLTE does not have and for one past
    // what the bit depth can index.
    ColourWord colours[16] = {};
};

// Grey (0), RGB (2), grey with alpha (4) and RGBA (6) pictures hold colours,
// not indices: they are turned into indices of their own colours, the whole
// picture at once.
inline bool is_true_colour(const PngHeader& header) { return header.colour_type != 3; }

// Reads the signature and the chunks before the first IDAT (IHDR, PLTE and
// ancillary chunks, which are skipped) of `file` (an open regular file, read
// at offsets only through a small buffer, or a file held in memory), and
// fills `header`. Returns
//   kNone           a picture whose header chunks are sound (an indexed
//                   one's colours filled in);
//   kOutOfMemory    also for a picture whose rows are too long to decode;
//   kBroken         no PNG signature, an invalid IHDR, a missing or invalid
//                   PLTE, a wrong CRC on a critical chunk, an unknown
//                   critical chunk, chunks out of order;
//   kCutShort       the file ends before the first IDAT chunk;
//   kNotFound       a read error;
//   kOutOfMemory    memory exhausted.
Reason read_png_header(const PictureFile& file, PngHeader& header);

// Filtered image data (height x (1 + bytes per row)) above this many bytes
// cannot come from a file of `file_size` bytes: deflate packs at most about
// 1032 bytes into one.
std::int64_t png_filtered_size(const PngHeader& header);
bool png_exceeds_file(const PngHeader& header, std::int64_t file_size);

// Decodes the whole image of the file whose header `header` is, keeping only
// `window` (which must lie inside the picture): `window.rows` rows top first,
// `window.columns` bytes each, one palette index a byte, into `pixels`
// (resized; the caller may reuse the vector). Every row is decoded, so that
// damaged or missing data anywhere in the image is found; nothing after the
// last IDAT chunk is needed. First of all, a picture whose filtered data
// could not come from a file this size is refused as cut short before
// anything is allocated. Returns kNone, kBroken (damaged image data: a zlib
// stream that does not inflate or fails its checksum, an unknown filter type,
// a wrong IDAT CRC), kCutShort (the file ends before the image data does, or
// the bomb check), kOutOfMemory, kNotFound (a read error), or
// kOutsidePicture for a window that is not inside the picture.
Reason decode_png_window(const PictureFile& file, const PngHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels);

// Why a window cannot be decoded, found before anything is allocated or
// read: kOutsidePicture for a window not inside the picture, kCutShort for a
// picture whose filtered data could not come from a file this size; kNone
// when it can be.
Reason png_window_refusal(const PictureFile& file, const PngHeader& header, const PictureWindow& window);

// decode_png_window into memory the caller has made room in for the window,
// which needs nothing cleared first: every byte of it is written before kNone
// is returned. The window has passed png_window_refusal.
Reason decode_png_rows_into(const PictureFile& file, const PngHeader& header, const PictureWindow& window,
                            std::uint8_t* pixels);

// Indexes every pixel of a true-colour picture into `pixels` (width x height
// bytes, top row first) through `index`: a channel below 8 bits widened by
// repeating its bits, one of 16 bits keeping its high byte; a pixel fully
// transparent when its alpha is 0 or its samples are tRNS's. The picture has
// passed png_window_refusal for its whole size. Returns as
// decode_png_rows_into does.
struct ColourIndex;
Reason index_png_picture(const PictureFile& file, const PngHeader& header, std::uint8_t* pixels,
                         ColourIndex& index);

}  // namespace tileconv
