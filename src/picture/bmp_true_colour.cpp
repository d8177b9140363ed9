// The rows of a BMP picture of 16, 24 or 32 bits a pixel, turned into colour
// indices of the picture's own colours.
#include <algorithm>
#include <bit>

#include "bmp.h"
#include "colour_index.h"

namespace tileconv {

namespace {

// Rows are read from the file a few hundred KiB at a time.
constexpr std::int64_t kReadBytes = std::int64_t{256} << 10;

// One channel of a bit-field pixel, widened to 8 bits: a narrower field by
// repeating its bits, a wider one keeping its high 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int narrow_by = 0;  // bits dropped from a field wider than 8
    std::uint8_t widened[256] = {};
};

void set_up_channel(std::uint32_t mask, Channel& channel) {
    channel.mask = mask;
    if (mask == 0) {
        return;
    }
    channel.shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    channel.narrow_by = width > 8 ? width - 8 : 0;
    int bits = std::min(width, 8);
    for (std::uint32_t v = 0; v < (1u << bits); ++v) {
        std::uint32_t repeated = 0;
        int have = 0;
        while (have < 8) {
            repeated = repeated << bits | v;
            have += bits;
        }
        channel.widened[v] = static_cast<std::uint8_t>(repeated >> (have - 8));
    }
}

std::uint32_t channel_value(const Channel& channel, std::uint32_t pixel) {
    return channel.widened[((pixel & channel.mask) >> channel.shift) >> channel.narrow_by];
}

struct Layout {
    int bytes_per_pixel = 3;
    bool bytes_in_order = false;  // blue, green, red bytes, no alpha
    Channel channels[4];          // red, green, blue, alpha
};

void index_row(const Layout& layout, const std::uint8_t* row, std::int64_t width, std::uint8_t* out,
               ColourIndex& index) {
    int step = layout.bytes_per_pixel;
    if (layout.bytes_in_order) {
        for (std::int64_t x = 0; x < width; ++x, row += step) {
            std::uint32_t key = std::uint32_t{row[2]} << 16 | std::uint32_t{row[1]} << 8 | row[0];
            out[x] = colour_id(index, key);
        }
        return;
    }
    const Channel* c = layout.channels;
    for (std::int64_t x = 0; x < width; ++x, row += step) {
        std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8;
        if (step == 4) {
            pixel |= std::uint32_t{row[2]} << 16 | std::uint32_t{row[3]} << 24;
        }
        std::uint32_t key = c[3].mask != 0 && (pixel & c[3].mask) == 0
                                ? kTransparentKey
                                : channel_value(c[0], pixel) << 16 | channel_value(c[1], pixel) << 8 |
                                      channel_value(c[2], pixel);
        out[x] = colour_id(index, key);
    }
}

}  // namespace

bool bmp_rows_in_file(const BmpHeader& header) {
    auto stride = static_cast<std::uint64_t>(bmp::row_stride(header.width, header.bits_per_pixel));
    auto rows = static_cast<std::uint64_t>(picture_height(header));
    auto size = static_cast<std::uint64_t>(header.file_size);
    std::uint64_t start = header.pixel_data_offset;
    if (stride == 0 || rows == 0) {
        return true;
    }
    // Divided, not multiplied: a forged header's rows times its stride may
    // pass any 64-bit size.
    return start <= size && rows <= (size - start) / stride;
}

Reason index_bmp_picture(const PictureFile& file, const BmpHeader& header, std::uint8_t* pixels,
                         ColourIndex& index, std::vector<std::uint8_t>& buffer) {
    if (!bmp_rows_in_file(header)) {
        return Reason::kCutShort;
    }
    std::int64_t width = header.width > 0 ? header.width : 0;
    std::int64_t height = picture_height(header);
    std::int64_t stride = bmp::row_stride(width, header.bits_per_pixel);
    if (width == 0 || height == 0) {
        return Reason::kNone;
    }
    Layout layout;
    layout.bytes_per_pixel = header.bits_per_pixel / 8;
    layout.bytes_in_order = header.compression == bmp::kUncompressed && header.bits_per_pixel != 16;
    for (int i = 0; i < 4; ++i) {
        set_up_channel(header.masks[i], layout.channels[i]);
    }
    std::int64_t rows_a_read = std::max<std::int64_t>(1, kReadBytes / stride);
    for (std::int64_t stored = 0; stored < height; stored += rows_a_read) {
        std::int64_t rows = std::min(rows_a_read, height - stored);
        std::int64_t at = static_cast<std::int64_t>(header.pixel_data_offset) + stored * stride;
        const std::uint8_t* bytes = picture_bytes(file, at, static_cast<std::size_t>(rows * stride), buffer);
        if (bytes == nullptr) {
            return Reason::kNotFound;
        }
        for (std::int64_t r = 0; r < rows; ++r) {
            std::int64_t y = header.height < 0 ? stored + r : height - 1 - (stored + r);
            index_row(layout, bytes + r * stride, width, pixels + y * width, index);
        }
    }
    return Reason::kNone;
}

}  // namespace tileconv
