/*
 * Builds BMP and PNG byte strings by hand from 0xAARRGGBB pixels, and the indexed picture a
 * conversion of them should match. true_colour_bmp packs each pixel through channel masks with
 * through_mask and put_le, placing rows bottom-up unless top_down is set. true_colour_png turns
 * whole rows, or the seven interlace passes' subsets of rows and columns, into filter-0 scanlines
 * with scanline, put_sample and at_depth, compresses them with zlib and wraps them in chunks.
 * indexed_twin numbers colours by first appearance, and indexed_twin_bmp hands the result to
 * bmp_bytes.
 */
#include "testkit/true_colour_writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>

#include "testkit/byte_order.h"
#include "testkit/png_chunks.h"

namespace testkit {

namespace {

// Scales an 8-bit channel to the mask's bit count and moves it up to the mask's lowest set bit.
// Example: mask 0x03E0 has shift 5 and width 5, so 0xFF becomes 0xFF >> 3 = 31, then 31 << 5 =
// 0x3E0. Widths above 8 shift left and leave the low bits zero; an empty mask gives 0.
std::uint32_t through_mask(std::uint32_t channel8, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    std::uint32_t value = width >= 8 ? channel8 << (width - 8) : channel8 >> (8 - width);
    return (value << shift) & mask;
}

// Little-endian: byte i of the value goes to at + i, for count bytes.
void put_le(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// 16-bit samples are written big-endian in two bytes and 8-bit ones in one byte. Narrower samples
// are ORed into their byte from the high bits down, which relies on the row starting zeroed.
// Example: depth 2, k = 5 gives bit 10, so byte 1 and shift 8 - 2 - 2 = 4.
void put_sample(std::string& row, std::int64_t k, int depth, std::uint32_t value) {
    if (depth == 16) {
        row[2 * k] = static_cast<char>(value >> 8);
        row[2 * k + 1] = static_cast<char>(value);
    } else if (depth == 8) {
        row[k] = static_cast<char>(value);
    } else {
        std::int64_t bit = k * depth;
        int shift = 8 - depth - static_cast<int>(bit & 7);
        row[bit >> 3] = static_cast<char>(static_cast<std::uint8_t>(row[bit >> 3]) | value << shift);
    }
}

// At 16 bits the byte is repeated, so 0xFF * 257 = 0xFFFF. Lower depths keep the top bits, so at
// depth 1 any value of 128 and above gives 1.
std::uint32_t at_depth(std::uint32_t channel8, int depth) {
    return depth == 16 ? channel8 * 257 : channel8 >> (8 - depth);
}

// Colour type 2 has 3 channels, 4 has 2 and 6 has 4; grey (0) and any other value have 1.
int channels_of(int colour_type) { return colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1; }

// The scanline of pixels at `columns` of row y, filter byte first.
std::string scanline(const TrueColourPicture& picture, int y, const std::vector<int>& columns,
                     const TrueColourPngOptions& options) {
    int channels = channels_of(options.colour_type);
    int depth = options.bit_depth;
    // Bits are rounded up to whole bytes. For example, 37 columns of 1-bit grey take (37 + 7) / 8
    // = 5 data bytes, plus the filter byte.
    std::string row(1 + (columns.size() * channels * depth + 7) / 8, '\0');
    std::string data(row.size() - 1, '\0');
    std::int64_t k = 0;
    for (int x : columns) {
        std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
        std::uint32_t a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        std::uint32_t samples[4] = {r, g, b, a};
        // For grey types the first two samples become red and alpha, so grey with alpha stores
        // grey and then alpha; plain grey writes only samples[0].
        if (options.colour_type == 0 || options.colour_type == 4) {
            samples[0] = r;  // grey pictures use red as the grey
            samples[1] = a;
        }
        for (int c = 0; c < channels; ++c) {
            put_sample(data, k++, depth, at_depth(samples[c], depth));
        }
    }
    // The leading filter byte stays 0, meaning no filtering.
    return row.substr(0, 1) + data;
}

}  // namespace

std::string true_colour_bmp(const TrueColourPicture& picture, const TrueColourBmpOptions& options) {
    int bits = options.bits_per_pixel;
    std::uint32_t masks[4] = {options.masks[0], options.masks[1], options.masks[2], options.masks[3]};
    // Without bit fields the format's fixed layouts apply: 5-5-5 at 16 bits and 8-8-8 otherwise,
    // with no alpha.
    if (!options.bit_fields) {
        if (bits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
        masks[3] = 0;
    }
    // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16
    // bytes.
    std::size_t stride = (static_cast<std::size_t>(picture.width) * bits + 31) / 32 * 4;
    std::uint32_t header = options.info_header_size;
    // With a 40-byte header the three masks take 12 bytes after it, at 54 onward, so the pixel
    // data starts later. Larger headers hold the masks inside themselves at the same offsets.
    std::size_t masks_after = options.bit_fields && header == 40 ? 12 : 0;
    std::size_t offset = 14 + header + masks_after;
    std::string bytes(offset + stride * picture.height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_le32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    put_le32(bytes, 10, static_cast<std::uint32_t>(offset));
    put_le32(bytes, 14, header);
    put_le32(bytes, 18, static_cast<std::uint32_t>(picture.width));
    // A negative height marks a file whose rows are stored top-down.
    put_le32(bytes, 22, static_cast<std::uint32_t>(options.top_down ? -picture.height : picture.height));
    put_le16(bytes, 26, 1);
    put_le16(bytes, 28, static_cast<std::uint16_t>(bits));
    // Compression 3 means bit fields; 0 means uncompressed.
    put_le32(bytes, 30, options.bit_fields ? 3 : 0);
    if (options.bit_fields) {
        for (int i = 0; i < 3; ++i) {
            put_le32(bytes, 54 + 4 * i, masks[i]);
        }
        if (header >= 56) {
            put_le32(bytes, 66, masks[3]);
        }
    }
    for (int y = 0; y < picture.height; ++y) {
        // Picture row y goes to stored row y in a top-down file, and is counted from the bottom
        // otherwise.
        int stored = options.top_down ? y : picture.height - 1 - y;
        std::size_t row = offset + stride * stored;
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            std::uint32_t value = through_mask(p >> 16 & 0xFF, masks[0]) | through_mask(p >> 8 & 0xFF, masks[1]) |
                                  through_mask(p & 0xFF, masks[2]) | through_mask(p >> 24, masks[3]);
            // At 24 bits the low three bytes of p are written as they are, so blue comes first in
            // the file; the masks shape only 16 and 32 bits.
            if (bits == 24) {
                put_le(bytes, row + 3 * x, p & 0xFFFFFF, 3);
            } else {
                put_le(bytes, row + static_cast<std::size_t>(bits / 8) * x, value, bits / 8);
            }
        }
    }
    return bytes;
}

std::string true_colour_png(const TrueColourPicture& picture, const TrueColourPngOptions& options) {
    std::string ihdr =
        be32(static_cast<std::uint32_t>(picture.width)) + be32(static_cast<std::uint32_t>(picture.height));
    ihdr += static_cast<char>(options.bit_depth);
    ihdr += static_cast<char>(options.colour_type);
    // The compression and filter methods are both 0, followed by the interlace method.
    ihdr += std::string(2, '\0');
    ihdr += static_cast<char>(options.interlaced ? 1 : 0);
    std::string raw;
    if (!options.interlaced) {
        std::vector<int> all(static_cast<std::size_t>(picture.width));
        for (int x = 0; x < picture.width; ++x) {
            all[x] = x;
        }
        for (int y = 0; y < picture.height; ++y) {
            raw += scanline(picture, y, all, options);
        }
    } else {
        // Adam7: the starting row, row step, starting column and column step of each of the seven
        // passes.
        const int first_row[7] = {0, 0, 4, 0, 2, 0, 1}, row_step[7] = {8, 8, 8, 4, 4, 2, 2};
        const int first_col[7] = {0, 4, 0, 2, 0, 1, 0}, col_step[7] = {8, 8, 4, 4, 2, 2, 1};
        for (int pass = 0; pass < 7; ++pass) {
            std::vector<int> columns;
            for (int x = first_col[pass]; x < picture.width; x += col_step[pass]) {
                columns.push_back(x);
            }
            // A pass with no columns adds no scanlines at all. For a picture 1 pixel wide, passes
            // 2, 4 and 6 are skipped.
            if (columns.empty()) {
                continue;
            }
            for (int y = first_row[pass]; y < picture.height; y += row_step[pass]) {
                raw += scanline(picture, y, columns, options);
            }
        }
    }
    // compressBound leaves room for the worst case. compress2 at level 6 writes the real length
    // back into packed_size, which then trims packed.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(packed_size);
    std::string file = "\x89PNG\r\n\x1a\n";
    file += png_chunk("IHDR", ihdr);
    if (options.write_trns) {
        std::string trns;
        // tRNS holds one big-endian 16-bit sample for grey and three (red, green, blue) otherwise.
        for (int c = 0; c < (options.colour_type == 0 ? 1 : 3); ++c) {
            trns += static_cast<char>(options.trns[c] >> 8);
            trns += static_cast<char>(options.trns[c]);
        }
        file += png_chunk("tRNS", trns);
    }
    file += png_chunk("IDAT", packed);
    file += png_chunk("IEND", "");
    return file;
}

IndexedTwin indexed_twin(const TrueColourPicture& picture, bool alpha_counts) {
    IndexedTwin twin;
    twin.picture = blank_picture(picture.width, picture.height);
    // Entry 0 is reserved for transparency only when alpha counts and some pixel has alpha 0.
    // Every other entry then moves up by one.
    bool transparent = false;
    for (std::uint32_t p : picture.pixels) {
        transparent |= alpha_counts && (p >> 24) == 0;
    }
    std::vector<std::uint32_t> seen;
    if (transparent) {
        twin.colours.push_back(0);
    }
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        std::uint32_t p = picture.pixels[i];
        if (alpha_counts && (p >> 24) == 0) {
            twin.picture.index[i] = 0;
            continue;
        }
        std::uint32_t rgb = p & 0xFFFFFF;
        // Linear search over the colours seen so far. seen and colours list the same RGB values in
        // the same order, with colours possibly led by the transparent 0.
        auto found = std::find(seen.begin(), seen.end(), rgb);
        if (found == seen.end()) {
            seen.push_back(rgb);
            twin.colours.push_back(rgb);
            found = seen.end() - 1;
        }
        // Example: when a transparent pixel is present, the second distinct colour sits at seen
        // index 1 and gets index 2.
        twin.picture.index[i] = static_cast<std::uint8_t>((found - seen.begin()) + (transparent ? 1 : 0));
    }
    twin.entries = static_cast<int>(twin.colours.size());
    return twin;
}

std::string indexed_twin_bmp(const IndexedTwin& twin, bool top_down) {
    BmpOptions options;
    options.colours = twin.colours;
    // Tables shorter than 16 entries are padded with black; longer ones keep their length.
    options.colours.resize(std::max<std::size_t>(16, options.colours.size()), 0);
    options.top_down = top_down;
    return bmp_bytes(twin.picture, options);
}

}  // namespace testkit
