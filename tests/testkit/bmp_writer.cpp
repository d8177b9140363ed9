/*
 * Builds BMP files in memory for tests from a Picture of colour indices. blank_picture and
 * random_picture create pictures, and draw_cell paints 8x8 cells into them. bmp_bytes then lays
 * out the file header, info header, colour table and pixel data. It takes the pixel data from the
 * caller's run-length bytes, rle8_data, rle4_data (rle_ops turned into bytes by rle_bytes) or
 * packed uncompressed rows, in that order of preference. Every field offset comes from the
 * tileconv::bmp constants, and put_le16/put_le32 write the fields little-endian into a string
 * sized up front to the pixel data offset.
 */
#include "testkit/bmp_writer.h"

#include <algorithm>

#include "testkit/byte_order.h"
#include "tileconv/bmp_layout.h"

namespace testkit {

namespace bmp = tileconv::bmp;

Picture blank_picture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    // The cast comes before the multiply so the pixel count is computed in size_t, not int; every
    // index starts at 0.
    picture.index.assign(static_cast<std::size_t>(width) * height, 0);
    return picture;
}

Picture random_picture(int width, int height, int max_index, std::mt19937& random) {
    Picture picture = blank_picture(width, height);
    // Both bounds are inclusive, so max_index 15 gives values 0 to 15; anything above 255 is cut
    // by the cast below.
    std::uniform_int_distribution<int> index(0, max_index);
    for (auto& pixel : picture.index) {
        pixel = static_cast<std::uint8_t>(index(random));
    }
    return picture;
}

// Each of the 8 strings supplies one row and each character one hex digit, so "0F......" puts 0 at
// (x, y) and 15 at (x+1, y). rows must hold at least 8 strings of at least 8 characters, and the
// cell must lie inside the picture, because at() indexes the vector directly.
void draw_cell(Picture& picture, int x, int y, const std::vector<std::string>& rows) {
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            picture.at(x + c, y + r) = static_cast<std::uint8_t>(std::stoi(rows[r].substr(c, 1), nullptr, 16));
        }
    }
}

std::vector<std::uint32_t> default_colours() {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Red rises as i*0x10+0x0F, green falls as 0xF0-i*0x10 and blue is i*0x11. So i = 0 gives
        // 0x0FF000, i = 1 gives 0x1FE011 and i = 15 gives 0xFF00FF, and all 16 colours differ.
        colours.push_back((i * 0x10 + 0x0F) << 16 | (0xF0 - i * 0x10) << 8 | (i * 0x11));
    }
    return colours;
}

// Writes only encoded runs (count, value) and no literals. Each run stops at the row end or at 255
// pixels, so a row of 300 equal pixels becomes runs of 255 and 45. Rows go from the picture's
// bottom row up, each closed by the end-of-line escape, and the end-of-bitmap escape follows the
// last row.
std::string rle8_data(const Picture& picture) {
    std::string data;
    for (int stored = 0; stored < picture.height; ++stored) {
        // stored counts rows in file order, so stored 0 is the picture's last row.
        int y = picture.height - 1 - stored;
        int x = 0;
        while (x < picture.width) {
            std::uint8_t value = picture.index[static_cast<std::size_t>(y) * picture.width + x];
            int run = 1;
            // 255 is the largest count a single byte can hold.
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

// Picks, at each x, between a run and a literal. Three or more equal pixels become a run.
// Otherwise the span grows until a run of three could start or it reaches 255 pixels. Example: the
// row 5 5 5 1 2 3 7 7 gives a run of three 5s, then the literal 1 2 3 7 7, because no run of three
// starts after x = 3. The row 1 2 gives two runs of one.
std::vector<RleOp> rle_ops(const Picture& picture) {
    std::vector<RleOp> ops;
    for (int stored = 0; stored < picture.height; ++stored) {
        const std::uint8_t* row =
            picture.index.data() + static_cast<std::size_t>(picture.height - 1 - stored) * picture.width;
        int x = 0;
        while (x < picture.width) {
            // Counts equal pixels from at, capped at the row end and at 255. It decides whether a
            // run starts and also where a literal must stop.
            auto run_at = [&](int at) {
                int run = 1;
                while (at + run < picture.width && run < 255 && row[at + run] == row[at]) {
                    ++run;
                }
                return run;
            };
            int run = run_at(x);
            if (run >= 3) {
                ops.push_back({RleOp::Kind::kRun, run, 0, {row[x]}});
                x += run;
                continue;
            }
            int end = x;
            // The literal stops before any position where a run of three begins, so that run is
            // emitted as a run on the next pass of the loop.
            while (end < picture.width && end - x < 255 && run_at(end) < 3) {
                ++end;
            }
            // Spans shorter than three become runs of one, because a literal's count byte of 0, 1
            // or 2 after the zero byte would read as the end-of-line, end-of-bitmap or delta
            // escape.
            if (end - x >= 3) {
                ops.push_back({RleOp::Kind::kLiteral, end - x, 0, std::vector<std::uint8_t>(row + x, row + end)});
            } else {
                for (int i = x; i < end; ++i) {
                    ops.push_back({RleOp::Kind::kRun, 1, 0, {row[i]}});
                }
            }
            x = end;
        }
        ops.push_back({RleOp::Kind::kEndOfLine, 0, 0, {}});
    }
    ops.push_back({RleOp::Kind::kEndOfPicture, 0, 0, {}});
    return ops;
}

// Turns each step into bytes. A run is a count and a value; at 4 bits the first value fills the
// high nibble and the second value, or the first again, the low one. A literal is 0, its pixel
// count, its pixels (two per byte at 4 bits, high nibble first) and a zero pad byte when the value
// bytes are odd in number. End of line, end of picture and delta are two-byte escapes, and a delta
// is followed by its column and row offsets.
std::string rle_bytes(const std::vector<RleOp>& ops, int bits, std::vector<std::size_t>* op_ends) {
    std::string data;
    for (const RleOp& op : ops) {
        switch (op.kind) {
            case RleOp::Kind::kRun: {
                std::uint8_t even = op.pixels.at(0);
                // A run with one value repeats it in both nibbles, so a 4-bit run of index 3
                // stores 0x33.
                std::uint8_t odd = op.pixels.size() > 1 ? op.pixels[1] : even;
                data += static_cast<char>(op.count);
                data += static_cast<char>(bits == 4 ? (even & 0xF) << 4 | (odd & 0xF) : even);
                break;
            }
            case RleOp::Kind::kLiteral: {
                data += '\0';
                data += static_cast<char>(op.pixels.size());
                std::string values;
                for (std::size_t i = 0; i < op.pixels.size(); ++i) {
                    if (bits == 8) {
                        values += static_cast<char>(op.pixels[i]);
                    } else if (i % 2 == 0) {
                        // An even-numbered pixel opens a new byte in its high nibble, and the next
                        // pixel ORs into the low nibble of that same byte.
                        values += static_cast<char>((op.pixels[i] & 0xF) << 4);
                    } else {
                        values.back() = static_cast<char>(values.back() | (op.pixels[i] & 0xF));
                    }
                }
                // Pads to an even byte count. 5 pixels at 8 bits make 5 bytes plus one zero; 5
                // pixels at 4 bits pack into 3 bytes plus one zero.
                data += values + std::string(values.size() % 2, '\0');
                break;
            }
            case RleOp::Kind::kEndOfLine:
                data += std::string("\0\0", 2);
                break;
            case RleOp::Kind::kEndOfPicture:
                data += std::string("\0\1", 2);
                break;
            case RleOp::Kind::kDelta:
                data += std::string("\0\2", 2);
                data += static_cast<char>(op.count);
                data += static_cast<char>(op.up);
                break;
        }
        // op_ends[k] is the data length through step k; for example, a run followed by an end of
        // line gives 2 and 4.
        if (op_ends != nullptr) {
            op_ends->push_back(data.size());
        }
    }
    return data;
}

std::string rle4_data(const Picture& picture) { return rle_bytes(rle_ops(picture), 4); }

std::string bmp_bytes(const Picture& picture, const BmpOptions& options) {
    // An empty colour list means the 16 default colours, so the table always gets entries.
    std::vector<std::uint32_t> colours = options.colours.empty() ? default_colours() : options.colours;
    bool core = options.info_header_size == bmp::kCoreHeaderSize;
    auto entry_size = static_cast<std::size_t>(core ? bmp::kCoreColourEntrySize : bmp::kColourEntrySize);
    std::size_t table_at = bmp::kFileHeaderSize + options.info_header_size;
    std::size_t pixels_at = table_at + entry_size * colours.size();
    int bits = options.bits_per_pixel;
    auto stride = static_cast<std::size_t>(bmp::row_stride(picture.width, bits));

    std::string pixels;
    // Pixel data in priority order: raw rle_data, then rle8, then rle4, else packed rows. rle_data
    // wins even when rle8 or rle4 is also set.
    if (!options.rle_data.empty()) {
        pixels = options.rle_data;
    } else if (options.rle8) {
        pixels = rle8_data(picture);
    } else if (options.rle4) {
        pixels = rle4_data(picture);
    } else {
        // The buffer starts zeroed so packing can OR bits in, and each row takes stride bytes as
        // row_stride computes them.
        pixels.assign(stride * picture.height, '\0');
        for (int y = 0; y < picture.height; ++y) {
            // Bottom-up files store the picture's last row first unless top_down is set.
            int stored = options.top_down ? y : picture.height - 1 - y;
            // Depths other than 1, 2, 4 and 8 skip this loop, which leaves every row zero.
            for (int x = 0; x < picture.width && (bits == 1 || bits == 2 || bits == 4 || bits == 8); ++x) {
                unsigned index = picture.index[static_cast<std::size_t>(y) * picture.width + x] &
                                 ((1u << bits) - 1);
                std::size_t bit = static_cast<std::size_t>(x) * bits;
                char& byte = pixels[stored * stride + bit / 8];
                // The leftmost pixel takes the high bits. At 2 bits, x = 5 is bit 10, which lands
                // in byte 1, shifted left by 8-2-2 = 4.
                byte = static_cast<char>(byte | index << (8 - bits - bit % 8));
            }
        }
    }

    // Header bytes up to the pixel data offset start as zero, so any field or colour-entry byte
    // not written below stays zero.
    std::string bytes(pixels_at, '\0');
    put_le16(bytes, bmp::kSignatureAt, bmp::kSignature);
    // The file size counts the headers, the colour table and the pixel data.
    put_le32(bytes, bmp::kFileSizeAt, static_cast<std::uint32_t>(pixels_at + pixels.size()));
    put_le32(bytes, bmp::kPixelDataOffsetAt, static_cast<std::uint32_t>(pixels_at));
    put_le32(bytes, bmp::kInfoHeaderSizeAt, options.info_header_size);
    if (core) {
        put_le16(bytes, bmp::kCoreWidthAt, static_cast<std::uint16_t>(picture.width));
        put_le16(bytes, bmp::kCoreHeightAt, static_cast<std::uint16_t>(picture.height));
        put_le16(bytes, bmp::kCoreHeightAt + 2, 1);  // planes
        put_le16(bytes, bmp::kCoreBitsPerPixelAt, options.bits_per_pixel);
    } else {
        put_le32(bytes, bmp::kWidthAt, static_cast<std::uint32_t>(picture.width));
        put_le32(bytes, bmp::kHeightAt,
                 static_cast<std::uint32_t>(options.top_down ? -picture.height : picture.height));
        put_le16(bytes, bmp::kPlanesAt, 1);
        put_le16(bytes, bmp::kBitsPerPixelAt, options.bits_per_pixel);
    }
    // Compression, image size and colours used are written only when the header reaches
    // kInfoHeaderSize bytes; shorter headers get none of these fields.
    if (options.info_header_size >= bmp::kInfoHeaderSize) {
        bool rle = options.rle8 || options.rle4 || !options.rle_data.empty();
        // Raw rle_data is marked RLE4 when bits_per_pixel is 4 and RLE8 otherwise.
        bool rle4 = options.rle4 || (options.rle_data.size() > 0 && bits == 4);
        put_le32(bytes, bmp::kCompressionAt, !rle ? bmp::kUncompressed : rle4 ? bmp::kRle4 : bmp::kRle8);
        put_le32(bytes, bmp::kImageSizeAt, static_cast<std::uint32_t>(pixels.size()));
        put_le32(bytes, bmp::kColoursUsedAt, static_cast<std::uint32_t>(colours.size()));
    }
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Each 0xRRGGBB colour is stored blue, green, red, so 0x1FE011 becomes the bytes 11 E0 1F.
        bytes[table_at + entry_size * i] = static_cast<char>(colours[i] & 0xFF);
        bytes[table_at + entry_size * i + 1] = static_cast<char>((colours[i] >> 8) & 0xFF);
        bytes[table_at + entry_size * i + 2] = static_cast<char>((colours[i] >> 16) & 0xFF);
    }
    return bytes + pixels;
}

}  // namespace testkit
