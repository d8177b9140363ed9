// Which mutation a picture gets, cross-over of two pictures, and rectangles
// that fit a picture.
#include "picture_mutator.h"
#include "testkit/byte_order.h"
#include "testkit/png_rows.h"

#include <algorithm>
#include <cstdlib>


namespace tileconv::fuzz {

// The test kit's PNG chunk and row tools and its byte order helpers.
using namespace testkit;

namespace {

// Long enough for the 12-byte OS/2 header, the shortest the tool reads.
bool is_bmp(std::string_view bytes) { return bytes.size() >= 26 && bytes.starts_with("BM"); }

// Keeps the first `keep` chunks of `a` (none up to all) and appends the chunks of `b` from index
// `from` on; join_png writes fresh lengths and CRCs. Both tails are dropped. For example, with
// keep 1 and from 1 you get a's first chunk followed by everything after b's first chunk.
std::string cross_png(std::string_view a, std::string_view b, Chooser& choose) {
    PngParts first;
    PngParts second;
    split_png(a, first);
    split_png(b, second);
    PngParts out;
    std::size_t keep = choose.below(first.chunks.size() + 1);
    std::size_t from = choose.below(second.chunks.size() + 1);
    out.chunks.assign(first.chunks.begin(), first.chunks.begin() + static_cast<std::ptrdiff_t>(keep));
    out.chunks.insert(out.chunks.end(), second.chunks.begin() + static_cast<std::ptrdiff_t>(from),
                      second.chunks.end());
    return join_png(out);
}

// The headers and colour table of one file, the pixels of the other.
std::string cross_bmp(std::string_view a, std::string_view b, Chooser& choose) {
    // The little-endian word at offset 10 is the BMP pixel data offset. It is clamped to the
    // file's size so that substr never starts past the end.
    std::size_t head = std::min<std::size_t>(get_le32(a, 10), a.size());
    std::size_t pixels = std::min<std::size_t>(get_le32(b, 10), b.size());
    std::string out = std::string(a.substr(0, head)) + std::string(b.substr(pixels));
    // Three times in four, the file size field at offset 2 is made to match the crossed length.
    // Otherwise it keeps a's stale value.
    if (!choose.one_in(4)) {
        put_le32(out, 2, static_cast<std::uint32_t>(out.size()));
    }
    return out;
}

// `room` is how far a rectangle of `cells` whole cells can move and still fit. Example: extent 100
// and 3 cells give room 76, so the result is 0 to 76, 77 (past the edge) or 0 to -8. When the
// cells overhang the picture, room is negative and the usual case yields 0.
std::int32_t choose_coordinate(std::int64_t extent, std::int64_t cells, Chooser& choose) {
    std::int64_t room = extent - 8 * cells;
    switch (choose.below(8)) {
        case 0:
            return static_cast<std::int32_t>(room + 1);  // one pixel past the edge
        case 1:
            return -static_cast<std::int32_t>(choose.below(9));
        default:
            return room > 0 ? static_cast<std::int32_t>(choose.below(static_cast<std::size_t>(room) + 1)) : 0;
    }
}

// One time in eight the length is an odd value. Otherwise it may be the extent rounded down to
// whole cells. Most often it is 8 times 1 to `cells`, with `cells` kept between 1 and 64. Example:
// extent 100 gives cells 12, so a length of 8 to 96, less 0 to 7 when ragged.
std::int32_t choose_length(std::int64_t extent, Chooser& choose) {
    constexpr std::int32_t kOdd[] = {0, -8, 1, 7, 9, 0x7FFFFFFF, INT32_MIN};
    if (choose.one_in(8)) {
        return choose.pick(kOdd);
    }
    if (choose.one_in(8) && extent > 0 && extent <= (1 << 20)) {
        return static_cast<std::int32_t>(extent / 8 * 8);  // the whole picture, wide bands included
    }
    std::int64_t cells = std::max<std::int64_t>(1, std::min<std::int64_t>(extent / 8, 64));
    std::int64_t length = 8 * (1 + static_cast<std::int64_t>(choose.below(static_cast<std::size_t>(cells))));
    if (choose.one_in(4)) {
        length -= static_cast<std::int64_t>(choose.below(8));  // ragged: whole cells reach past it
    }
    return static_cast<std::int32_t>(length);
}

struct Rectangle {
    std::int32_t x, y, width, height;
};

Rectangle choose_rectangle_values(const PictureSize& size, Chooser& choose) {
    Rectangle r{};
    r.width = choose_length(size.width, choose);
    r.height = choose_length(size.height, choose);
    // Widening before adding 7 keeps 0x7FFFFFFF from overflowing. A width of 9 counts as 2 cells,
    // and a width of -8 counts as 0.
    r.x = choose_coordinate(size.width, (static_cast<std::int64_t>(r.width) + 7) / 8, choose);
    r.y = choose_coordinate(size.height, (static_cast<std::int64_t>(r.height) + 7) / 8, choose);
    return r;
}

}  // namespace

std::string mutate_picture(std::string_view picture, std::size_t max_size, Chooser& choose, ByteMutator bytes,
                           Framing* framing) {
    Framing ignored = Framing::kSound;
    // With no caller slot, the framing result goes to a local and is lost. Bytes without the PNG
    // signature all go to the BMP mutation.
    Framing& result = framing != nullptr ? *framing : ignored;
    if (picture.starts_with(kPngSignature)) {
        return mutate_png(picture, max_size, choose, bytes, result);
    }
    return mutate_bmp(picture, max_size, choose, bytes, result);
}

std::string cross_pictures(std::string_view a, std::string_view b, std::size_t max_size, Chooser& choose) {
    std::string out;
    if (a.starts_with(kPngSignature) && b.starts_with(kPngSignature)) {
        out = cross_png(a, b, choose);
    } else if (is_bmp(a) && is_bmp(b)) {
        out = cross_bmp(a, b, choose);
    } else {
        // Neither pair matched, so the result is a prefix of `a` and a suffix of `b`. Either cut
        // may be empty or whole.
        std::size_t from_a = choose.below(a.size() + 1);
        std::size_t from_b = choose.below(b.size() + 1);
        out = std::string(a.substr(0, from_a)) + std::string(b.substr(from_b));
    }
    out.resize(std::min(out.size(), max_size));
    return out;
}

PictureSize picture_size(std::string_view picture) {
    PngParts png;
    PngGeometry geometry;
    if (picture.starts_with(kPngSignature) && picture.size() >= 33) {
        // 33 bytes are the signature plus one 13-byte IHDR chunk. Only that much is split, and
        // without a leading IHDR the size is 0 x 0.
        split_png(picture.substr(0, 33), png);
        if (geometry_of(png, geometry)) {
            return {geometry.width, geometry.height};
        }
        return {};
    }
    // A 12-byte info header is the OS/2 form, with 16-bit width and height at 18 and 20.
    if (is_bmp(picture) && get_le32(picture, 14) == 12) {  // 16-bit sizes
        return {get_le16(picture, 18), get_le16(picture, 20)};
    }
    if (is_bmp(picture) && picture.size() >= 26 + 4) {
        auto height = static_cast<std::int32_t>(get_le32(picture, 22));
        // A negative height marks a top-down BMP, so its magnitude is used. It is taken in 64 bits
        // so that INT32_MIN does not overflow.
        return {static_cast<std::int32_t>(get_le32(picture, 18)), std::abs(static_cast<std::int64_t>(height))};
    }
    return {};
}

std::string choose_rectangle(const PictureSize& size, Chooser& choose) {
    Rectangle r = choose_rectangle_values(size, choose);
    std::string bytes(16, '\0');
    // Negative values are stored as their two's complement bits.
    put_le32(bytes, 0, static_cast<std::uint32_t>(r.x));
    put_le32(bytes, 4, static_cast<std::uint32_t>(r.y));
    put_le32(bytes, 8, static_cast<std::uint32_t>(r.width));
    put_le32(bytes, 12, static_cast<std::uint32_t>(r.height));
    return bytes;
}

std::string choose_record_fields(const PictureSize& size, Chooser& choose) {
    // These are the same values as choose_rectangle gives, written as decimal text separated by
    // spaces.
    Rectangle r = choose_rectangle_values(size, choose);
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

}  // namespace tileconv::fuzz
