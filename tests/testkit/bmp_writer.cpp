#include "testkit/bmp_writer.h"

#include <algorithm>

namespace testkit {

Picture blank_picture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.index.assign(static_cast<std::size_t>(width) * height, 0);
    return picture;
}

Picture random_picture(int width, int height, int max_index, std::mt19937& random) {
    Picture picture = blank_picture(width, height);
    std::uniform_int_distribution<int> index(0, max_index);
    for (auto& pixel : picture.index) {
        pixel = static_cast<std::uint8_t>(index(random));
    }
    return picture;
}

void draw_cell(Picture& picture, int x, int y, const std::vector<std::string>& rows) {
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            picture.at(x + c, y + r) =
                static_cast<std::uint8_t>(std::stoi(rows[r].substr(c, 1), nullptr, 16));
        }
    }
}

std::vector<std::uint32_t> default_colours() {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < 16; ++i) {
        colours.push_back((i * 0x10 + 0x0F) << 16 | (0xF0 - i * 0x10) << 8 | (i * 0x11));
    }
    return colours;
}

void put_u16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string rle8_data(const Picture& picture) {
    std::string data;
    for (int stored = 0; stored < picture.height; ++stored) {
        int y = picture.height - 1 - stored;
        int x = 0;
        while (x < picture.width) {
            std::uint8_t value = picture.index[static_cast<std::size_t>(y) * picture.width + x];
            int run = 1;
            while (x + run < picture.width && run < 255 &&
                   picture.index[static_cast<std::size_t>(y) * picture.width + x + run] == value) {
                ++run;
            }
            data += static_cast<char>(run);
            data += static_cast<char>(value);
            x += run;
        }
        data += std::string("\0\0", 2);
    }
    data += std::string("\0\1", 2);
    return data;
}

std::string bmp_bytes(const Picture& picture, const BmpOptions& options) {
    std::vector<std::uint32_t> colours = options.colours.empty() ? default_colours() : options.colours;
    std::size_t table_at = 14 + options.info_header_size;
    std::size_t pixels_at = table_at + 4 * colours.size();
    std::size_t stride = (static_cast<std::size_t>(picture.width) * options.bits_per_pixel + 31) / 32 * 4;

    std::string pixels;
    if (options.rle8) {
        pixels = rle8_data(picture);
    } else {
        pixels.assign(stride * picture.height, '\0');
        for (int y = 0; y < picture.height; ++y) {
            int stored = options.top_down ? y : picture.height - 1 - y;
            for (int x = 0; x < picture.width && options.bits_per_pixel == 8; ++x) {
                pixels[stored * stride + x] =
                    static_cast<char>(picture.index[static_cast<std::size_t>(y) * picture.width + x]);
            }
        }
    }

    std::string bytes(pixels_at, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_u32(bytes, 2, static_cast<std::uint32_t>(pixels_at + pixels.size()));
    put_u32(bytes, 10, static_cast<std::uint32_t>(pixels_at));
    put_u32(bytes, 14, options.info_header_size);
    put_u32(bytes, 18, static_cast<std::uint32_t>(picture.width));
    put_u32(bytes, 22, static_cast<std::uint32_t>(options.top_down ? -picture.height : picture.height));
    put_u16(bytes, 26, 1);
    put_u16(bytes, 28, options.bits_per_pixel);
    put_u32(bytes, 30, options.rle8 ? 1 : 0);
    put_u32(bytes, 34, static_cast<std::uint32_t>(pixels.size()));
    put_u32(bytes, 46, static_cast<std::uint32_t>(colours.size()));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        bytes[table_at + 4 * i] = static_cast<char>(colours[i] & 0xFF);
        bytes[table_at + 4 * i + 1] = static_cast<char>((colours[i] >> 8) & 0xFF);
        bytes[table_at + 4 * i + 2] = static_cast<char>((colours[i] >> 16) & 0xFF);
    }
    return bytes + pixels;
}

}  // namespace testkit
