// The fuzzers' picture mutator: what it writes as sound must be sound (every
// PNG chunk whole with its CRC, a BMP's sizes agreeing), and what it rebuilds
// must still be the picture (image data filtered again, rows written as
// RLE8), or the fuzzers would stop at the first check as random bytes do.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "loaded_picture.h"
#include "picture_mutator.h"
#include "png_picture.h"
#include "testkit/bmp_writer.h"
#include "testkit/byte_order.h"
#include "testkit/png_rows.h"
#include "testkit/png_writer.h"

namespace tileconv::fuzz {

// The test kit's PNG chunk and row tools and its byte order helpers.
using namespace testkit;
namespace {

std::size_t flip_a_byte(std::uint8_t* data, std::size_t size, std::size_t /*max_size*/) {
    if (size > 0) {
        data[size / 2] ^= 0x5A;
    }
    return size;
}

testkit::Picture stripes(int width, int height, int depth) {
    testkit::Picture picture = testkit::blank_picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>((x / 3 + y * 5) % (1 << depth));
        }
    }
    return picture;
}

// Whether the bytes after the signature are whole chunks, each with its CRC.
bool whole_chunks_with_crcs(const std::string& png) {
    std::size_t at = 8;
    while (at < png.size()) {
        if (png.size() - at < 12) {
            return false;
        }
        std::uint32_t length = get_be32(png, at);
        if (length > png.size() - at - 12) {
            return false;
        }
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), 4 + length);
        if (get_be32(png, at + 8 + length) != crc) {
            return false;
        }
        at += 12 + length;
    }
    return true;
}

TEST(FuzzMutator, PngWrittenAsSoundHasWholeChunksWithTheirCrcs) {
    std::vector<std::string> seeds;
    for (int depth : {1, 4, 8}) {
        testkit::PngOptions options;
        options.bit_depth = depth;
        options.interlaced = depth == 4;
        options.idat_piece = 25;
        seeds.push_back(testkit::png_bytes(stripes(19, 11, depth), options));
    }
    int sound = 0;
    for (unsigned seed = 0; seed < 600; ++seed) {
        Chooser choose(seed);
        std::string png = seeds[seed % seeds.size()];
        // Mutations on mutations, as a fuzzer's corpus grows.
        for (int generation = 0; generation < 3; ++generation) {
            Framing framing = Framing::kSound;
            png = mutate_png(png, 1 << 16, choose, flip_a_byte, framing);
            if (framing == Framing::kSound) {
                ++sound;
                ASSERT_TRUE(whole_chunks_with_crcs(png)) << "seed " << seed << ", generation " << generation;
            }
            if (!png.starts_with(kPngSignature) || !whole_chunks_with_crcs(png)) {
                break;  // a cut file is for the fuzzers, not for more mutations here
            }
        }
    }
    EXPECT_GT(sound, 1000);  // breaking the framing is one mutation of many
}

// Image data cut into rows, unfiltered, filtered again with every filter type
// and deflated decodes through the tool's reader to the same pixels.
TEST(FuzzMutator, ImageDataFilteredAgainDecodesToTheSamePixels) {
    for (bool interlaced : {false, true}) {
        for (int depth : {2, 8}) {
            testkit::Picture picture = stripes(21, 13, depth);
            testkit::PngOptions options;
            options.bit_depth = depth;
            options.interlaced = interlaced;
            PngParts png;
            ASSERT_TRUE(split_png(testkit::png_bytes(picture, options), png));
            PngGeometry geometry;
            ASSERT_TRUE(geometry_of(png, geometry));
            std::string stream;
            for (PngChunk& chunk : png.chunks) {
                if (chunk.type == "IDAT") {
                    stream += chunk.data;
                    chunk.data.clear();  // empty IDAT chunks are allowed
                }
            }
            ImageRows image = rows_of(inflate_bytes(stream, 1 << 20), geometry);
            unfilter(image);
            for (std::size_t r = 0; r < image.rows.size(); ++r) {
                image.rows[r].filter = static_cast<std::uint8_t>(r % 5);
            }
            refilter(image);
            for (PngChunk& chunk : png.chunks) {
                if (chunk.type == "IDAT") {
                    chunk.data = deflate_bytes(filtered_bytes(image), 6, 15, 0);
                    break;
                }
            }
            std::string file = join_png(png);
            PictureFile memory{-1, reinterpret_cast<const std::uint8_t*>(file.data()),
                               static_cast<std::int64_t>(file.size())};
            PngHeader header;
            ASSERT_EQ(read_png_header(memory, header), Reason::kNone);
            std::vector<std::uint8_t> pixels;
            ASSERT_EQ(decode_png_window(memory, header, {0, 13, 0, 21}, pixels), Reason::kNone);
            EXPECT_EQ(pixels, picture.index) << "depth " << depth << (interlaced ? ", interlaced" : "");
        }
    }
}

// A sound BMP's file size and pixel offset agree with the file, and a plain
// picture rewritten as RLE8 codes (runs, literals, moves) decodes to itself.
TEST(FuzzMutator, BmpWrittenAsSoundHasSizesThatAgreeAndRle8OfTheSamePixels) {
    testkit::Picture picture = stripes(24, 16, 4);
    for (int x = 3; x < 20; ++x) {
        picture.at(x, 5) = 0;  // zeros for the moves to skip
        picture.at(x, 6) = 0;
    }
    const std::string plain = testkit::bmp_bytes(picture);
    std::vector<std::uint8_t> stored;  // the rows bottom first, as RLE8 keeps them
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            stored.push_back(picture.at(x, y));
        }
    }
    int rewritten = 0;
    for (unsigned seed = 0; seed < 600; ++seed) {
        Chooser choose(seed);
        Framing framing = Framing::kSound;
        std::string bmp = mutate_bmp(plain, 1 << 16, choose, flip_a_byte, framing);
        if (framing != Framing::kSound) {
            continue;
        }
        ASSERT_EQ(get_le32(bmp, 2), bmp.size()) << "seed " << seed;
        std::uint32_t offset = get_le32(bmp, 10);
        ASSERT_LE(offset, bmp.size()) << "seed " << seed;
        ASSERT_GE(offset, 14 + get_le32(bmp, 14)) << "seed " << seed;
        bool same_size = get_le32(bmp, 18) == 24 && get_le32(bmp, 22) == 16;
        if (get_le32(bmp, 30) == 1 && same_size) {
            auto data = reinterpret_cast<const std::uint8_t*>(bmp.data()) + offset;
            EXPECT_EQ(decode_rle(bmp::kRle8, data, bmp.size() - offset, 24, 16), stored) << "seed " << seed;
            ++rewritten;
        }
    }
    EXPECT_GT(rewritten, 10);
}

// The same for pictures of 4 bits behind the Windows and both OS/2 headers:
// sizes agree, a picture rewritten as RLE4 codes (runs, pairs, literals,
// moves) decodes to itself, and a header changed to the 12-byte one keeps the
// colour table's entries in three bytes.
TEST(FuzzMutator, BmpOfEveryHeaderWrittenAsSoundHasSizesThatAgreeAndRle4OfTheSamePixels) {
    testkit::Picture picture = stripes(24, 16, 4);
    for (int x = 3; x < 20; ++x) {
        picture.at(x, 5) = 0;
        picture.at(x, 6) = static_cast<std::uint8_t>(x % 2 == 0 ? 3 : 12);  // a pair for RLE4's runs
    }
    std::vector<std::uint8_t> stored;
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            stored.push_back(picture.at(x, y));
        }
    }
    std::vector<std::string> seeds;
    for (std::uint32_t header : {40u, 12u, 16u}) {
        testkit::BmpOptions options;
        options.bits_per_pixel = 4;
        options.info_header_size = header;
        seeds.push_back(testkit::bmp_bytes(picture, options));
    }
    int rewritten = 0;
    int made_core = 0;
    for (unsigned seed = 0; seed < 1800; ++seed) {
        Chooser choose(seed);
        Framing framing = Framing::kSound;
        const std::string& from = seeds[seed % seeds.size()];
        std::string bmp = mutate_bmp(from, 1 << 16, choose, flip_a_byte, framing);
        if (framing != Framing::kSound) {
            continue;
        }
        ASSERT_EQ(get_le32(bmp, 2), bmp.size()) << "seed " << seed;
        std::uint32_t info = get_le32(bmp, 14);
        ASSERT_TRUE(info == 12 || info == 16 || info >= 40) << "seed " << seed;
        std::uint32_t offset = get_le32(bmp, 10);
        ASSERT_LE(offset, bmp.size()) << "seed " << seed;
        ASSERT_GE(offset, 14 + info) << "seed " << seed;
        PictureSize size = picture_size(bmp);
        bool same_size = size.width == 24 && size.height == 16;
        if (info >= 40 && get_le32(bmp, 30) == 2 && get_le16(bmp, 28) == 4 && same_size) {
            auto data = reinterpret_cast<const std::uint8_t*>(bmp.data()) + offset;
            EXPECT_EQ(decode_rle(bmp::kRle4, data, bmp.size() - offset, 24, 16), stored) << "seed " << seed;
            ++rewritten;
        }
        if (info == 12 && get_le32(from, 14) != 12 && offset >= 26 + 3) {
            EXPECT_EQ(bmp.substr(26, 3), from.substr(14 + get_le32(from, 14), 3)) << "seed " << seed;
            ++made_core;
        }
    }
    EXPECT_GT(rewritten, 10);
    EXPECT_GT(made_core, 10);
}

}  // namespace
}  // namespace tileconv::fuzz
