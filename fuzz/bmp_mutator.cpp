// BMP files mutated field by field: the picture's size (its pixels laid out
// again to match), its orientation, the information header's length (the
// OS/2 headers of 12 and 16 bytes among them, the fields and colour table
// written again in their form) and the colour table's, depth (1, 2, 4 or 8
// bits laid out again, or a depth the tool refuses) and compression
// (converting between plain rows, RLE8 and RLE4), the run-length codes
// themselves; then written with the file size, pixel offset, header size and
// image size agreeing with the parts, or with one field left wrong on
// purpose, or cut.
#include <algorithm>
#include <cstdlib>

#include "loaded_picture.h"
#include "picture_mutator.h"
#include "testkit/byte_order.h"
#include "tileconv/bmp_layout.h"

namespace tileconv::fuzz {

// The test kit's byte order helpers.
using namespace testkit;

namespace {

constexpr std::size_t kFileHeader = bmp::kFileHeaderSize;
constexpr std::size_t kMinInfo = bmp::kInfoHeaderSize;
constexpr std::size_t kCoreInfo = bmp::kCoreHeaderSize;          // OS/2: 16-bit sizes, 3-byte colour entries
constexpr std::size_t kShortOs2Info = bmp::kShortOs2HeaderSize;  // OS/2 2.x: the first 16 bytes of the 40
// Offsets in the information header, which the parts below hold apart from
// the file header.
constexpr std::size_t in_info(std::int64_t at) { return static_cast<std::size_t>(at - bmp::kFileHeaderSize); }
constexpr std::size_t kInfoSize = in_info(bmp::kInfoHeaderSizeAt);
constexpr std::size_t kWidth = in_info(bmp::kWidthAt);
constexpr std::size_t kHeight = in_info(bmp::kHeightAt);
constexpr std::size_t kDepth = in_info(bmp::kBitsPerPixelAt);
constexpr std::size_t kCompression = in_info(bmp::kCompressionAt);
constexpr std::size_t kImageSize = in_info(bmp::kImageSizeAt);
constexpr std::size_t kColoursUsed = in_info(bmp::kColoursUsedAt);
constexpr std::size_t kCoreWidth = in_info(bmp::kCoreWidthAt);
constexpr std::size_t kCoreHeight = in_info(bmp::kCoreHeightAt);
constexpr std::size_t kCoreDepth = in_info(bmp::kCoreBitsPerPixelAt);
// Pixels laid out again only up to this many, so that one mutation stays quick.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 20;

struct BmpParts {
    std::string file_header;
    std::string info;
    std::string table;   // from the information header's end to the pixel offset
    std::string pixels;  // from the pixel offset to the end of the file
};

bool is_info_size(std::size_t size) { return size == kCoreInfo || size == kShortOs2Info || size >= kMinInfo; }

bool split_bmp(std::string_view bytes, BmpParts& bmp) {
    if (bytes.size() < kFileHeader + 4) {
        return false;
    }
    std::size_t info = get_le32(bytes, bmp::kInfoHeaderSizeAt);
    if (!is_info_size(info) || info > bytes.size() - kFileHeader) {
        return false;
    }
    std::size_t table_at = kFileHeader + info;
    std::size_t offset = get_le32(bytes, bmp::kPixelDataOffsetAt);
    if (offset < table_at || offset > bytes.size()) {
        offset = table_at;
    }
    bmp.file_header = bytes.substr(0, kFileHeader);
    bmp.info = bytes.substr(kFileHeader, info);
    bmp.table = bytes.substr(table_at, offset - table_at);
    bmp.pixels = bytes.substr(offset);
    return true;
}

std::string join_bmp(BmpParts bmp) {
    std::size_t offset = kFileHeader + bmp.info.size() + bmp.table.size();
    put_le32(bmp.file_header, bmp::kFileSizeAt, static_cast<std::uint32_t>(offset + bmp.pixels.size()));
    put_le32(bmp.file_header, bmp::kPixelDataOffsetAt, static_cast<std::uint32_t>(offset));
    put_le32(bmp.info, kInfoSize, static_cast<std::uint32_t>(bmp.info.size()));
    if (bmp.info.size() >= kMinInfo) {
        put_le32(bmp.info, kImageSize, static_cast<std::uint32_t>(bmp.pixels.size()));
    }
    return bmp.file_header + bmp.info + bmp.table + bmp.pixels;
}

bool is_core(const BmpParts& bmp) { return bmp.info.size() == kCoreInfo; }
std::size_t entry_size(const BmpParts& bmp) {
    return is_core(bmp) ? bmp::kCoreColourEntrySize : bmp::kColourEntrySize;
}

std::int32_t width_of(const BmpParts& bmp) {
    return is_core(bmp) ? get_le16(bmp.info, kCoreWidth) : static_cast<std::int32_t>(get_le32(bmp.info, kWidth));
}
std::int32_t height_of(const BmpParts& bmp) {
    return is_core(bmp) ? get_le16(bmp.info, kCoreHeight) : static_cast<std::int32_t>(get_le32(bmp.info, kHeight));
}
std::uint16_t depth_of(const BmpParts& bmp) { return get_le16(bmp.info, is_core(bmp) ? kCoreDepth : kDepth); }
std::uint32_t compression_of(const BmpParts& bmp) {
    return bmp.info.size() >= kMinInfo ? get_le32(bmp.info, kCompression) : 0;
}
bool is_rle(const BmpParts& bmp) { return compression_of(bmp) == bmp::kRle8 || compression_of(bmp) == bmp::kRle4; }
bool is_rle4(const BmpParts& bmp) { return compression_of(bmp) == bmp::kRle4; }

// A width and height that the 12-byte header holds are cut to 16 bits.
void set_extent(BmpParts& bmp, std::int32_t width, std::int32_t height) {
    if (is_core(bmp)) {
        put_le16(bmp.info, kCoreWidth, static_cast<std::uint16_t>(width));
        put_le16(bmp.info, kCoreHeight, static_cast<std::uint16_t>(height < 0 ? -height : height));
        return;
    }
    put_le32(bmp.info, kWidth, static_cast<std::uint32_t>(width));
    put_le32(bmp.info, kHeight, static_cast<std::uint32_t>(height));
}

void set_depth(BmpParts& bmp, std::uint16_t depth) {
    put_le16(bmp.info, is_core(bmp) ? kCoreDepth : kDepth, depth);
}

// Top-down made bottom-up and back; the 12-byte header has no top-down.
void turn_height(BmpParts& bmp) {
    if (!is_core(bmp)) {
        put_le32(bmp.info, kHeight, 0u - get_le32(bmp.info, kHeight));
    }
}

// Bits a stored pixel takes: the depth when pixels are laid out at it, else
// a byte.
int pixel_bits(const BmpParts& bmp) {
    std::uint16_t depth = depth_of(bmp);
    return depth == 1 || depth == 2 || depth == 4 || depth == 16 || depth == 24 || depth == 32 ? depth : 8;
}

// A true-colour pixel's value for a colour index: spread over the bits, so
// that n indices give n colours (up to 2^bits).
std::uint32_t true_colour_value(unsigned index, int bits) {
    std::uint32_t value = index * 0x9E3779B1u;
    return bits == 32 ? value : value & ((1u << bits) - 1);
}


// The picture's pixels, one index a byte, `width` bytes a row in stored
// order (bottom row first unless top-down), from plain rows of the depth or
// run-length codes; empty when the size is out of reach.
std::string stored_pixels(const BmpParts& bmp) {
    std::int64_t width = width_of(bmp);
    std::int64_t height = std::abs(static_cast<std::int64_t>(height_of(bmp)));
    if (width <= 0 || width * height > kMaxPixels) {
        return {};
    }
    if (is_rle(bmp)) {
        auto data = reinterpret_cast<const std::uint8_t*>(bmp.pixels.data());
        std::vector<std::uint8_t> decoded =
            decode_rle(compression_of(bmp), data, bmp.pixels.size(), width, height);
        return std::string(decoded.begin(), decoded.end());
    }
    int bits = pixel_bits(bmp);
    std::string pixels(static_cast<std::size_t>(width * height), '\0');
    for (std::int64_t row = 0; row < height; ++row) {
        std::int64_t at = row * bmp::row_stride(width, bits);
        for (std::int64_t x = 0; x < width; ++x) {
            std::int64_t byte = at + x * bits / 8;
            if (byte >= static_cast<std::int64_t>(bmp.pixels.size())) {
                break;
            }
            if (bits >= 16) {  // the colour's low byte stands for its index
                pixels[static_cast<std::size_t>(row * width + x)] = bmp.pixels[static_cast<std::size_t>(byte)];
                continue;
            }
            int shift = 8 - bits - static_cast<int>(x * bits % 8);
            pixels[static_cast<std::size_t>(row * width + x)] = static_cast<char>(
                (static_cast<std::uint8_t>(bmp.pixels[static_cast<std::size_t>(byte)]) >> shift) &
                ((1 << bits) - 1));
        }
    }
    return pixels;
}

// RLE8 or RLE4 codes for stored rows: runs (at 4 bits sometimes of two
// alternating values), or literals where runs are short, and zeros skipped
// with moves (right, or right and up) or left to line ends.
class RleWriter {
public:
    RleWriter(const std::string& pixels, std::int64_t width, std::int64_t height, bool four_bits, Chooser& choose)
        : pixels_(pixels),
          width_(width),
          height_(height),
          four_bits_(four_bits),
          literals_(choose.one_in(2)),
          moves_(choose.one_in(2)),
          pairs_(four_bits && choose.one_in(2)) {}

    std::string write(bool end_code) {
        while (row_ < height_) {
            if (moves_ && move_over_zeros()) {
                continue;
            }
            if (column_ >= width_ || rest_of_row_is_zero()) {
                out_ += std::string("\0\0", 2);
                ++row_;
                column_ = 0;
                continue;
            }
            put_codes();
        }
        if (end_code) {
            out_ += std::string("\0\1", 2);
        }
        return out_;
    }

private:
    std::uint8_t at(std::int64_t row, std::int64_t column) const {
        auto index = static_cast<std::uint8_t>(pixels_[static_cast<std::size_t>(row * width_ + column)]);
        return four_bits_ ? index & 0x0F : index;
    }

    // The first pixel from here on (counted through the rows) that is not 0.
    // The writer only moves on, so the last answer holds until it is passed.
    std::int64_t next_non_zero() {
        std::int64_t here = row_ * width_ + column_;
        std::int64_t end = width_ * height_;
        if (next_non_zero_ < here) {
            next_non_zero_ = here;
            while (next_non_zero_ < end && pixels_[static_cast<std::size_t>(next_non_zero_)] == 0) {
                ++next_non_zero_;
            }
        }
        return next_non_zero_;
    }

    bool rest_of_row_is_zero() { return next_non_zero() >= (row_ + 1) * width_; }

    // Moves to the next pixel that is not 0 when a move can reach it: on
    // this row, or on a later one at this column or to its right.
    bool move_over_zeros() {
        std::int64_t at_pixel = next_non_zero();
        std::int64_t end = width_ * height_;
        std::int64_t row = at_pixel / width_;
        std::int64_t column = at_pixel % width_;
        if (at_pixel == end || column < column_ || (row == row_ && column - column_ < 2)) {
            return false;
        }
        while (row_ < row || column_ < column) {
            std::int64_t right = std::min<std::int64_t>(255, column - column_);
            std::int64_t up = std::min<std::int64_t>(255, row - row_);
            out_ += std::string{'\0', '\2', static_cast<char>(right), static_cast<char>(up)};
            column_ += right;
            row_ += up;
        }
        return true;
    }

    std::int64_t run_length(std::int64_t column) const {
        std::int64_t n = 1;
        while (column + n < width_ && n < 255 && at(row_, column + n) == at(row_, column)) {
            ++n;
        }
        return n;
    }

    // Pixels from `column` on that alternate between two values (at least
    // two pixels are left on the row).
    std::int64_t pair_length(std::int64_t column) const {
        std::int64_t n = 2;
        while (column + n < width_ && n < 255 && at(row_, column + n) == at(row_, column + n - 2)) {
            ++n;
        }
        return n;
    }

    void put_codes() {
        std::int64_t run = run_length(column_);
        if (pairs_ && column_ + 1 < width_) {
            std::int64_t pair = pair_length(column_);
            if (pair >= 3 && pair > run) {
                out_ += std::string{static_cast<char>(pair),
                                    static_cast<char>(at(row_, column_) << 4 | at(row_, column_ + 1))};
                column_ += pair;
                return;
            }
        }
        if (!literals_ || run >= 3) {
            std::uint8_t index = at(row_, column_);
            out_ +=
                std::string{static_cast<char>(run), static_cast<char>(four_bits_ ? index << 4 | index : index)};
            column_ += run;
            return;
        }
        std::int64_t count = 0;
        while (column_ + count < width_ && count < 255 && run_length(column_ + count) < 3) {
            ++count;
        }
        if (count < 3) {  // a literal needs three pixels; fewer are escape codes
            std::uint8_t index = at(row_, column_);
            out_ += std::string{1, static_cast<char>(four_bits_ ? index << 4 : index)};
            column_ += 1;
            return;
        }
        out_ += std::string{'\0', static_cast<char>(count)};
        std::string values;
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint8_t index = at(row_, column_ + i);
            if (!four_bits_) {
                values += static_cast<char>(index);
            } else if (i % 2 == 0) {
                values += static_cast<char>(index << 4);
            } else {
                values.back() = static_cast<char>(values.back() | index);
            }
        }
        out_ += values;
        if (values.size() % 2 != 0) {
            out_ += '\0';
        }
        column_ += count;
    }

    const std::string& pixels_;
    std::int64_t width_;
    std::int64_t height_;
    bool four_bits_;
    bool literals_;
    bool moves_;
    bool pairs_;
    std::int64_t row_ = 0;
    std::int64_t column_ = 0;
    std::int64_t next_non_zero_ = -1;
    std::string out_;
};

// Writes `pixels` (stored rows of the picture's width, one index a byte) as
// the pixel data: plain rows of the depth padded to four bytes, or RLE8 or
// RLE4 codes.
void set_stored_pixels(BmpParts& bmp, const std::string& pixels, Chooser& choose) {
    std::int64_t width = width_of(bmp);
    std::int64_t height = std::abs(static_cast<std::int64_t>(height_of(bmp)));
    if (width <= 0 || width * height > kMaxPixels) {
        return;  // the pixels left as they are
    }
    if (is_rle(bmp)) {
        bmp.pixels = RleWriter(pixels, width, height, is_rle4(bmp), choose).write(!choose.one_in(8));
        return;
    }
    int bits = pixel_bits(bmp);
    std::int64_t stride = bmp::row_stride(width, bits);
    bmp.pixels.assign(static_cast<std::size_t>(stride * height), '\0');
    for (std::int64_t row = 0; row < height; ++row) {
        for (std::int64_t x = 0; x < width && row * width + x < static_cast<std::int64_t>(pixels.size()); ++x) {
            if (bits >= 16) {
                std::uint32_t value =
                    true_colour_value(static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(row * width + x)]),
                                      bits);
                for (int b = 0; b < bits / 8; ++b) {
                    bmp.pixels[static_cast<std::size_t>(row * stride + x * bits / 8 + b)] =
                        static_cast<char>(value >> (8 * b));
                }
                continue;
            }
            unsigned index = static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(row * width + x)]) &
                             ((1u << bits) - 1);
            char& byte = bmp.pixels[static_cast<std::size_t>(row * stride + x * bits / 8)];
            byte = static_cast<char>(static_cast<unsigned>(static_cast<std::uint8_t>(byte)) |
                                     index << (8 - bits - static_cast<int>(x * bits % 8)));
        }
    }
}

// `pixels` repeated or cut to `count` bytes.
std::string fill_to(const std::string& pixels, std::int64_t count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    for (std::size_t i = 0; !pixels.empty() && i < out.size(); ++i) {
        out[i] = pixels[i % pixels.size()];
    }
    return out;
}

std::int32_t choose_extent(std::int32_t old, Chooser& choose) {
    constexpr std::int32_t kExtents[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 64, 100};
    switch (choose.below(4)) {
        case 0:
            return choose.pick(kExtents);
        case 1:
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{old} + static_cast<std::int64_t>(choose.below(17)) - 8, 1,
                                         kMaxPixels));
        case 2:
            return 1 + static_cast<std::int32_t>(choose.below(48));
        default:
            return choose.one_in(2) ? 40000 : 4096;  // wide rows: a band of one cell row
    }
}

// A new width or height, the pixels laid out again for it.
void mutate_size(BmpParts& bmp, Chooser& choose) {
    std::string pixels = stored_pixels(bmp);
    std::int32_t width = width_of(bmp);
    std::int32_t height = height_of(bmp);
    bool top_down = height < 0;
    std::int32_t rows = height == INT32_MIN ? INT32_MAX : std::abs(height);
    if (width <= 0 || width > kMaxPixels || choose.one_in(2)) {
        width = choose_extent(width, choose);
    } else {
        rows = choose_extent(rows, choose);
    }
    if (static_cast<std::int64_t>(width) * rows > kMaxPixels) {
        rows = 1;
    }
    set_extent(bmp, width, top_down ? -rows : rows);
    set_stored_pixels(bmp, fill_to(pixels, static_cast<std::int64_t>(width) * rows), choose);
}

// Another form of information header: a longer or shorter Windows one, or
// one of the OS/2 headers of 12 and 16 bytes, with the picture's size, depth
// and colours written again in its form and the pixels laid out again
// (plain rows when the header has no compression field).
void mutate_info_size(BmpParts& bmp, Chooser& choose) {
    constexpr std::size_t kSizes[] = {12, 16, 40, 52, 56, 64, 108, 124, 12, 16};
    std::size_t size = choose.one_in(4) ? kMinInfo + choose.below(100) : choose.pick(kSizes);
    std::string pixels = stored_pixels(bmp);
    std::int32_t width = width_of(bmp);
    std::int32_t height = height_of(bmp);
    std::uint16_t depth = depth_of(bmp);
    std::uint32_t compression = compression_of(bmp);
    std::size_t old_entry = entry_size(bmp);
    if (size == kCoreInfo || bmp.info.size() == kCoreInfo) {
        bmp.info.assign(std::max(size, std::size_t{4}), '\0');
    } else {
        bmp.info.resize(size, '\0');
    }
    put_le32(bmp.info, kInfoSize, static_cast<std::uint32_t>(size));
    set_extent(bmp, width, height);
    set_depth(bmp, depth);
    if (size >= kMinInfo) {
        put_le32(bmp.info, kCompression, compression);
    }
    std::size_t new_entry = entry_size(bmp);
    if (new_entry != old_entry) {
        std::string table;
        for (std::size_t at = 0; at + old_entry <= bmp.table.size(); at += old_entry) {
            table += bmp.table.substr(at, 3) + std::string(new_entry - 3, '\0');
        }
        bmp.table = table;
    }
    if (!pixels.empty() && (is_core(bmp) || height < 0 || compression != compression_of(bmp))) {
        set_stored_pixels(bmp, pixels, choose);
    }
}

void mutate_table(BmpParts& bmp, Chooser& choose) {
    constexpr std::size_t kEntries[] = {0, 1, 2, 15, 16, 17, 256};
    std::size_t entries = choose.pick(kEntries);
    std::size_t old = bmp.table.size();
    std::size_t entry = entry_size(bmp);
    bmp.table.resize(choose.one_in(8) ? entry * entries + 1 + choose.below(3) : entry * entries);
    for (std::size_t i = old; i < bmp.table.size(); ++i) {
        bmp.table[i] = static_cast<char>(choose.any_byte());
    }
    if (bmp.info.size() >= kMinInfo) {
        put_le32(bmp.info, kColoursUsed, choose.one_in(2) ? 0 : static_cast<std::uint32_t>(entries));
    }
}

// Plain rows to run-length codes (RLE4 at 4 bits, else mostly RLE8) or back,
// or a compression the tool does not read. A header without a compression
// field grows to 40 bytes first.
// Bit fields (compression 3) with masks sound or not: in the header when it
// is long enough for them, else in the three words after it; an alpha mask
// in headers of 56 bytes and more.
void set_bit_fields(BmpParts& bmp, Chooser& choose) {
    constexpr std::uint32_t kMaskSets[][4] = {
        {0x7C00, 0x03E0, 0x001F, 0},
        {0xF800, 0x07E0, 0x001F, 0},
        {0x0F00, 0x00F0, 0x000F, 0xF000},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
        {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
        {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
        {0, 0x03E0, 0x001F, 0},
        {0x7C00, 0x07E0, 0x001F, 0},
        {0xFF0000, 0xFF00, 0xF1, 0},
        {0x7C00, 0x03E0, 0x1001F, 0},
        {0xFF0000, 0xFF00, 0xFF, 0x1FF},
        {0x80000000, 0x1, 0x2, 0x4},
    };
    const auto& masks = kMaskSets[choose.below(sizeof kMaskSets / sizeof kMaskSets[0])];
    put_le32(bmp.info, kCompression, bmp::kBitFields);
    std::string words;
    for (int i = 0; i < 4; ++i) {
        words += std::string(4, '\0');
        put_le32(words, words.size() - 4, masks[i]);
    }
    if (bmp.info.size() >= kMinInfo + 12) {
        std::size_t fit = std::min<std::size_t>(bmp.info.size() - kMinInfo, 16);
        bmp.info.replace(kMinInfo, fit, words.substr(0, fit));
    } else if (!choose.one_in(8)) {
        bmp.table = words.substr(0, 12) + bmp.table;
    }
}

void mutate_compression(BmpParts& bmp, Chooser& choose) {
    constexpr std::uint32_t kOthers[] = {3, 4, 5, 6, 0xFFFFFFFF};
    if (bmp.info.size() < kMinInfo) {
        std::string pixels = stored_pixels(bmp);
        std::int32_t width = width_of(bmp);
        std::int32_t height = height_of(bmp);
        std::uint16_t depth = depth_of(bmp);
        if (is_core(bmp)) {
            std::string table;
            for (std::size_t at = 0; at + 3 <= bmp.table.size(); at += 3) {
                table += bmp.table.substr(at, 3) + std::string(1, '\0');
            }
            bmp.table = table;
        }
        bmp.info.assign(kMinInfo, '\0');
        put_le32(bmp.info, kInfoSize, static_cast<std::uint32_t>(kMinInfo));
        set_extent(bmp, width, height);
        set_depth(bmp, depth);
        set_stored_pixels(bmp, pixels, choose);
    }
    if ((depth_of(bmp) == 16 || depth_of(bmp) == 32) && choose.one_in(2)) {
        set_bit_fields(bmp, choose);
        return;
    }
    if (choose.one_in(4)) {
        // Run-length codes at the other kind's depth, or a kind not read.
        std::uint32_t other = depth_of(bmp) == 4 ? bmp::kRle8 : bmp::kRle4;
        put_le32(bmp.info, kCompression, choose.one_in(3) ? other : choose.pick(kOthers));
        return;
    }
    std::string pixels = stored_pixels(bmp);
    bool four_bits = depth_of(bmp) == 4 ? !choose.one_in(8) : choose.one_in(8);
    put_le32(bmp.info, kCompression, is_rle(bmp) ? bmp::kUncompressed : four_bits ? bmp::kRle4 : bmp::kRle8);
    if (is_rle(bmp) && height_of(bmp) < 0 && !choose.one_in(4)) {
        // Run-length data is stored bottom-up: the rows turned over.
        std::int64_t width = width_of(bmp);
        std::string turned;
        for (std::size_t at = pixels.size(); width > 0 && at >= static_cast<std::size_t>(width);
             at -= static_cast<std::size_t>(width)) {
            turned += pixels.substr(at - static_cast<std::size_t>(width), static_cast<std::size_t>(width));
        }
        pixels = turned;
        turn_height(bmp);
    }
    set_stored_pixels(bmp, pixels, choose);
}

// A new depth: mostly one the tool reads, the plain pixels laid out again
// at it (indices cut to it); sometimes the field alone.
void mutate_depth(BmpParts& bmp, Chooser& choose) {
    constexpr std::uint16_t kDepths[] = {8, 8, 1, 2, 4, 4, 16, 24, 32, 0, 9};
    std::string pixels = stored_pixels(bmp);
    set_depth(bmp, choose.pick(kDepths));
    if (!is_rle(bmp) && !pixels.empty() && !choose.one_in(4)) {
        set_stored_pixels(bmp, pixels, choose);
    }
}

// One run-length code inserted at a code boundary: a move, a line end, an
// end of picture, or a literal of an odd length.
void mutate_rle_codes(BmpParts& bmp, Chooser& choose) {
    std::vector<std::size_t> boundaries = {0};
    std::string_view data = bmp.pixels;
    bool four_bits = is_rle4(bmp);
    for (std::size_t at = 0; at + 2 <= data.size();) {
        auto first = static_cast<std::uint8_t>(data[at]);
        auto second = static_cast<std::uint8_t>(data[at + 1]);
        at += 2;
        if (first == 0 && second == 2) {
            at += 2;
        } else if (first == 0 && second > 2) {
            std::size_t bytes = four_bits ? (second + 1u) / 2 : second;
            at += bytes + (bytes & 1);
        }
        boundaries.push_back(std::min(at, data.size()));
    }
    std::size_t at = boundaries[choose.below(boundaries.size())];
    std::string code;
    switch (choose.below(4)) {
        case 0:
            code = {'\0', '\2', static_cast<char>(choose.below(20)), static_cast<char>(choose.below(20))};
            break;
        case 1:
            code = std::string("\0\0", 2);
            break;
        case 2:
            code = std::string("\0\1", 2);
            break;
        default:
            code = four_bits ? std::string{'\0', '\3', '\x12', '\x30'}
                             : std::string{'\0', '\3', '\1', '\2', '\3'} +
                                   (choose.one_in(2) ? std::string(1, '\0') : "");
            break;
    }
    bmp.pixels.insert(at, code);
}

// libFuzzer's byte changes to one part, which may grow by `grow` bytes and
// keeps at least `least`.
void mutate_bytes_of(std::string& part, std::size_t grow, std::size_t least, ByteMutator bytes) {
    std::size_t size = part.size();
    if (size == 0 && grow == 0) {
        return;
    }
    part.resize(size + grow);
    part.resize(bytes(reinterpret_cast<std::uint8_t*>(part.data()), size, size + grow));
    part.resize(std::max(part.size(), least), '\0');
}

// One field of the written file set to an edge value, its sizes left as
// they are; or the file cut.
std::string break_framing(const std::string& file, Chooser& choose) {
    constexpr std::int64_t kFields[] = {bmp::kFileSizeAt,        bmp::kPixelDataOffsetAt, bmp::kInfoHeaderSizeAt,
                                        bmp::kWidthAt,           bmp::kHeightAt,          bmp::kCompressionAt,
                                        bmp::kImageSizeAt,       bmp::kColoursUsedAt,     bmp::kCoreHeightAt,
                                        bmp::kCoreBitsPerPixelAt};
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    const std::uint32_t kValues[] = {0,        1,      12,     14,         16,         25,         26,
                                     29,       30,     53,     54,         118,        size - 1,   size,
                                     size + 1, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8};
    std::string out = file;
    if (choose.one_in(4)) {
        out.resize(choose.below(out.size() + 1));
        return out;
    }
    auto field = static_cast<std::size_t>(choose.pick(kFields));
    if (field + 4 <= out.size()) {
        put_le32(out, field, choose.pick(kValues));
    }
    return out;
}

}  // namespace

std::string mutate_bmp(std::string_view bytes_in, std::size_t max_size, Chooser& choose, ByteMutator bytes,
                       Framing& framing) {
    BmpParts bmp;
    framing = Framing::kSound;
    if (!split_bmp(bytes_in, bmp)) {
        framing = Framing::kBroken;
        std::string out(bytes_in);
        mutate_bytes_of(out, std::min<std::size_t>(64, max_size - std::min(max_size, out.size())), 0, bytes);
        return out;
    }
    switch (choose.below(9)) {
        case 0:
        case 1:
            mutate_size(bmp, choose);
            break;
        case 2:
            turn_height(bmp);
            break;
        case 3:
            mutate_info_size(bmp, choose);
            break;
        case 4:
            mutate_table(bmp, choose);
            break;
        case 5:
            mutate_compression(bmp, choose);
            break;
        case 6:
            if (choose.one_in(3)) {
                mutate_depth(bmp, choose);
            } else if (is_rle(bmp)) {
                mutate_rle_codes(bmp, choose);
            } else {
                mutate_bytes_of(bmp.pixels, 0, 0, bytes);
            }
            break;
        case 7:
            mutate_bytes_of(bmp.info, 0, std::min(bmp.info.size(), kMinInfo), bytes);
            break;
        default:
            framing = Framing::kBroken;
            return break_framing(join_bmp(bmp), choose);
    }
    return join_bmp(bmp);
}

}  // namespace tileconv::fuzz
