// BMP files mutated field by field: the picture's size (its pixels laid out
// again to match), its orientation, the information header's and the colour
// table's lengths, depth and compression (converting between plain rows and
// RLE8), the RLE8 codes themselves; then written with the file size, pixel
// offset, header size and image size agreeing with the parts, or with one
// field left wrong on purpose, or cut.
#include <algorithm>
#include <cstdlib>

#include "loaded_bitmap.h"
#include "mutator_parts.h"
#include "picture_mutator.h"

namespace tileconv::fuzz {

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kMinInfo = 40;
// Offsets in the information header.
constexpr std::size_t kWidth = 4;
constexpr std::size_t kHeight = 8;
constexpr std::size_t kDepth = 14;
constexpr std::size_t kCompression = 16;
constexpr std::size_t kImageSize = 20;
constexpr std::size_t kColoursUsed = 32;
// Pixels laid out again only up to this many, so that one mutation stays quick.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 20;

struct BmpParts {
    std::string file_header;
    std::string info;
    std::string table;   // from the information header's end to the pixel offset
    std::string pixels;  // from the pixel offset to the end of the file
};

bool split_bmp(std::string_view bytes, BmpParts& bmp) {
    if (bytes.size() < kFileHeader + kMinInfo) {
        return false;
    }
    std::size_t info = get_le32(bytes, 14);
    if (info < kMinInfo || info > bytes.size() - kFileHeader) {
        return false;
    }
    std::size_t table_at = kFileHeader + info;
    std::size_t offset = get_le32(bytes, 10);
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
    put_le32(bmp.file_header, 2, static_cast<std::uint32_t>(offset + bmp.pixels.size()));
    put_le32(bmp.file_header, 10, static_cast<std::uint32_t>(offset));
    put_le32(bmp.info, 0, static_cast<std::uint32_t>(bmp.info.size()));
    put_le32(bmp.info, kImageSize, static_cast<std::uint32_t>(bmp.pixels.size()));
    return bmp.file_header + bmp.info + bmp.table + bmp.pixels;
}

std::int32_t width_of(const BmpParts& bmp) { return static_cast<std::int32_t>(get_le32(bmp.info, kWidth)); }
std::int32_t height_of(const BmpParts& bmp) { return static_cast<std::int32_t>(get_le32(bmp.info, kHeight)); }
bool is_rle8(const BmpParts& bmp) { return get_le32(bmp.info, kCompression) == 1; }

// Top-down made bottom-up and back.
void turn_height(BmpParts& bmp) { put_le32(bmp.info, kHeight, 0u - get_le32(bmp.info, kHeight)); }

std::int64_t stride_of(std::int64_t width) { return (width + 3) / 4 * 4; }

// The picture's pixels, `width` bytes a row in stored order (bottom row
// first unless top-down), from plain rows or RLE8 codes; empty when the size
// is out of reach.
std::string stored_pixels(const BmpParts& bmp) {
    std::int64_t width = width_of(bmp);
    std::int64_t height = std::abs(static_cast<std::int64_t>(height_of(bmp)));
    if (width <= 0 || width * height > kMaxPixels) {
        return {};
    }
    if (is_rle8(bmp)) {
        auto data = reinterpret_cast<const std::uint8_t*>(bmp.pixels.data());
        std::vector<std::uint8_t> decoded = decode_rle8(data, bmp.pixels.size(), width, height);
        return std::string(decoded.begin(), decoded.end());
    }
    std::string pixels;
    for (std::int64_t row = 0; row < height; ++row) {
        std::size_t at = static_cast<std::size_t>(row * stride_of(width));
        std::string line = at < bmp.pixels.size() ? bmp.pixels.substr(at, static_cast<std::size_t>(width)) : "";
        line.resize(static_cast<std::size_t>(width), '\0');
        pixels += line;
    }
    return pixels;
}

// RLE8 codes for stored rows: runs, or literals where runs are short, and
// zeros skipped with moves (right, or right and up) or left to line ends.
class RleWriter {
public:
    RleWriter(const std::string& pixels, std::int64_t width, std::int64_t height, Chooser& choose)
        : pixels_(pixels), width_(width), height_(height), literals_(choose.one_in(2)), moves_(choose.one_in(2)) {}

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
        return static_cast<std::uint8_t>(pixels_[static_cast<std::size_t>(row * width_ + column)]);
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

    void put_codes() {
        std::int64_t run = run_length(column_);
        if (!literals_ || run >= 3) {
            out_ += std::string{static_cast<char>(run), static_cast<char>(at(row_, column_))};
            column_ += run;
            return;
        }
        std::int64_t count = 0;
        while (column_ + count < width_ && count < 255 && run_length(column_ + count) < 3) {
            ++count;
        }
        if (count < 3) {  // a literal needs three pixels; fewer are escape codes
            out_ += std::string{1, static_cast<char>(at(row_, column_))};
            column_ += 1;
            return;
        }
        out_ += std::string{'\0', static_cast<char>(count)};
        out_ += pixels_.substr(static_cast<std::size_t>(row_ * width_ + column_), static_cast<std::size_t>(count));
        if (count % 2 != 0) {
            out_ += '\0';
        }
        column_ += count;
    }

    const std::string& pixels_;
    std::int64_t width_;
    std::int64_t height_;
    bool literals_;
    bool moves_;
    std::int64_t row_ = 0;
    std::int64_t column_ = 0;
    std::int64_t next_non_zero_ = -1;
    std::string out_;
};

// Writes `pixels` (stored rows of the picture's width) as the pixel data:
// plain rows padded to four bytes, or RLE8 codes.
void set_stored_pixels(BmpParts& bmp, const std::string& pixels, Chooser& choose) {
    std::int64_t width = width_of(bmp);
    std::int64_t height = std::abs(static_cast<std::int64_t>(height_of(bmp)));
    if (width <= 0 || width * height > kMaxPixels) {
        return;  // the pixels left as they are
    }
    if (is_rle8(bmp)) {
        bmp.pixels = RleWriter(pixels, width, height, choose).write(!choose.one_in(8));
        return;
    }
    bmp.pixels.clear();
    for (std::int64_t row = 0; row < height; ++row) {
        std::string line = pixels.substr(static_cast<std::size_t>(row * width), static_cast<std::size_t>(width));
        line.resize(static_cast<std::size_t>(stride_of(width)), '\0');
        bmp.pixels += line;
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
    put_le32(bmp.info, kWidth, static_cast<std::uint32_t>(width));
    put_le32(bmp.info, kHeight, static_cast<std::uint32_t>(top_down ? -rows : rows));
    set_stored_pixels(bmp, fill_to(pixels, static_cast<std::int64_t>(width) * rows), choose);
}

void mutate_info_size(BmpParts& bmp, Chooser& choose) {
    constexpr std::size_t kSizes[] = {40, 52, 56, 64, 108, 124};
    std::size_t size = choose.one_in(4) ? kMinInfo + choose.below(100) : choose.pick(kSizes);
    bmp.info.resize(size, '\0');
}

void mutate_table(BmpParts& bmp, Chooser& choose) {
    constexpr std::size_t kEntries[] = {0, 1, 2, 15, 16, 17, 256};
    std::size_t entries = choose.pick(kEntries);
    std::size_t old = bmp.table.size();
    bmp.table.resize(choose.one_in(8) ? 4 * entries + 1 + choose.below(3) : 4 * entries);
    for (std::size_t i = old; i < bmp.table.size(); ++i) {
        bmp.table[i] = static_cast<char>(choose.any_byte());
    }
    put_le32(bmp.info, kColoursUsed, choose.one_in(2) ? 0 : static_cast<std::uint32_t>(entries));
}

// Plain rows to RLE8 codes or back, or a compression the tool does not read.
void mutate_compression(BmpParts& bmp, Chooser& choose) {
    constexpr std::uint32_t kOthers[] = {2, 3, 4, 5, 6, 0xFFFFFFFF};
    if (choose.one_in(4)) {
        put_le32(bmp.info, kCompression, choose.pick(kOthers));
        return;
    }
    std::string pixels = stored_pixels(bmp);
    put_le32(bmp.info, kCompression, is_rle8(bmp) ? 0 : 1);
    if (is_rle8(bmp) && height_of(bmp) < 0 && !choose.one_in(4)) {
        // RLE8 is stored bottom-up: the rows turned over.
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

void mutate_depth(BmpParts& bmp, Chooser& choose) {
    constexpr std::uint16_t kDepths[] = {8, 8, 1, 4, 16, 24, 32, 0, 9};
    put_le16(bmp.info, kDepth, choose.pick(kDepths));
}

// One RLE8 code inserted at a code boundary: a move, a line end, an end of
// picture, or a literal of an odd length.
void mutate_rle_codes(BmpParts& bmp, Chooser& choose) {
    std::vector<std::size_t> boundaries = {0};
    std::string_view data = bmp.pixels;
    for (std::size_t at = 0; at + 2 <= data.size();) {
        auto first = static_cast<std::uint8_t>(data[at]);
        auto second = static_cast<std::uint8_t>(data[at + 1]);
        at += 2;
        if (first == 0 && second == 2) {
            at += 2;
        } else if (first == 0 && second > 2) {
            at += second + (second & 1);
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
            code = std::string{'\0', '\3', '\1', '\2', '\3'} + (choose.one_in(2) ? std::string(1, '\0') : "");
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
    constexpr std::size_t kFields[] = {2, 10, 14, 18, 22, 30, 34, 46};
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    const std::uint32_t kValues[] = {0, 1, 14, 53, 54, 118, size - 1, size, size + 1, 0x7FFF, 0xFFFF,
                                     0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8};
    std::string out = file;
    if (choose.one_in(4)) {
        out.resize(choose.below(out.size() + 1));
        return out;
    }
    put_le32(out, choose.pick(kFields), choose.pick(kValues));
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
            } else if (is_rle8(bmp)) {
                mutate_rle_codes(bmp, choose);
            } else {
                mutate_bytes_of(bmp.pixels, 0, 0, bytes);
            }
            break;
        case 7:
            mutate_bytes_of(bmp.info, 0, kMinInfo, bytes);
            break;
        default:
            framing = Framing::kBroken;
            return break_framing(join_bmp(bmp), choose);
    }
    return join_bmp(bmp);
}

}  // namespace tileconv::fuzz
