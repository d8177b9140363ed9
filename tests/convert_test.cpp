#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convert/convert.h"

namespace tileconv {
namespace {

TEST(ColourWord, KeepsTheTopFourBitsOfEachComponent) {
    struct Case {
        std::uint8_t blue, green, red;
        ColourWord word;
    } cases[] = {
        {0xFF, 0x80, 0x10, 0x018F},
        {0x00, 0x00, 0x00, 0x0000},
        {0xFF, 0xFF, 0xFF, 0x0FFF},
        {0x0F, 0x0F, 0x0F, 0x0000},
        {0x10, 0x20, 0x30, 0x0321},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colour_word(c.blue, c.green, c.red), c.word);
    }
}

// A bottom-up 8-bit picture held as a plain pixel area.
LoadedBitmap picture_of(int width, int height, const std::vector<std::uint8_t>& top_down_rows,
                        bool top_down = false) {
    LoadedBitmap bitmap;
    bitmap.width = width;
    bitmap.height = top_down ? -height : height;
    bitmap.bits_per_pixel = 8;
    bitmap.stride = stored_row_stride(width, 8);
    bitmap.decoded.assign(static_cast<std::size_t>(bitmap.stride * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.decoded[static_cast<std::size_t>(pixel_offset(bitmap, x, y))] =
                top_down_rows[static_cast<std::size_t>(y * width + x)];
        }
    }
    bitmap.pixels = bitmap.decoded.data();
    return bitmap;
}

TEST(EncodeCell, PacksTwoPixelsPerByteLeftPixelHigh) {
    std::vector<std::uint8_t> rows(10 * 9, 0);
    for (int x = 0; x < 8; ++x) {
        rows[1 * 10 + 1 + x] = static_cast<std::uint8_t>(x + 1);   // row 0 of the cell at (1, 1)
        rows[8 * 10 + 1 + x] = static_cast<std::uint8_t>(15 - x);  // row 7
    }
    for (bool top_down : {false, true}) {
        LoadedBitmap bitmap = picture_of(10, 9, rows, top_down);
        Pattern cell = encode_cell(bitmap, 1, 1);
        EXPECT_EQ(cell[0], 0x3412);
        EXPECT_EQ(cell[1], 0x7856);
        EXPECT_EQ(cell[14], 0xDCFE);
        EXPECT_EQ(cell[15], 0x98BA);
        for (int j = 2; j < 14; ++j) {
            EXPECT_EQ(cell[j], 0) << j;
        }
    }
}

TEST(EncodeCell, IndicesAbove15SpillIntoTheNibbleToTheirLeft) {
    std::vector<std::uint8_t> rows(8 * 8, 0);
    // Pixels 0x12, 0x34, 0x56, 0x78 give v = 0x13578: each index's high nibble
    // is ORed into its left neighbour's, and only the low 16 bits count.
    rows[0] = 0x12;
    rows[1] = 0x34;
    rows[2] = 0x56;
    rows[3] = 0x78;
    rows[4] = 0xFF;
    LoadedBitmap bitmap = picture_of(8, 8, rows);
    Pattern cell = encode_cell(bitmap, 0, 0);
    EXPECT_EQ(cell[0], 0x7835);
    // Pixels 0xFF, 0, 0, 0 give v = 0xFF000: the low nibble of 0xFF lands in
    // pixel 0, its high nibble is cut off.
    EXPECT_EQ(cell[1], 0x00F0);
}

// The encoding written out pixel by pixel, as the format defines it: v collects the
// four indices of a half row, four bits apart, and its bytes are swapped.
Pattern encoded_by_definition(const std::uint8_t* const (&rows)[8]) {
    Pattern cell{};
    for (int r = 0; r < 8; ++r) {
        for (int h = 0; h < 2; ++h) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                v = (v << 4) | rows[r][4 * h + i];
            }
            cell[2 * r + h] = static_cast<std::uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
        }
    }
    return cell;
}

// Cells of indices 0-15 take the packed way, cells with any index above 15
// the byte-by-byte one; both must give the encoding's words.
TEST(EncodeCell, EveryWayGivesTheWordsOfTheDefinition) {
    std::mt19937 random(5);
    std::vector<std::uint8_t> pixels(8 * 8 * 3);  // rows of 24 bytes, cell at column 8
    for (int trial = 0; trial < 20000; ++trial) {
        int kind = trial % 4;  // 0-1 indices below 16, 2 one index above, 3 any bytes
        for (std::uint8_t& p : pixels) {
            p = static_cast<std::uint8_t>(kind == 3 ? random() % 256 : random() % 16);
        }
        if (kind == 2) {
            pixels[random() % pixels.size()] |= static_cast<std::uint8_t>(16 << (random() % 4));
        }
        const std::uint8_t* rows[8];
        for (int r = 0; r < 8; ++r) {
            rows[r] = pixels.data() + 24 * r + 8;
        }
        ASSERT_EQ(encode_cell_rows(rows), encoded_by_definition(rows)) << "trial " << trial;
    }
}

}  // namespace
}  // namespace tileconv
