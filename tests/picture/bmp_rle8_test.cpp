/*
 * Tests BMP row strides, pixel offsets and the 8-bit RLE decoder. decode_rle_into fills a window
 * top row first. The local decode_rle8 takes a window in stored terms, with rows counted from the
 * bottom, converts it, and flips the result back to bottom-first, so each expected picture can be
 * written in the order the RLE data lays out its rows. The window test checks every sub-rectangle
 * against one decode of the whole picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bmp.h"
#include "rle8.h"

namespace tileconv {
namespace {

// Forwards to bmp::row_stride so the table below reads as plain widths and depths.
std::int64_t stored_row_stride(std::int32_t width, std::uint16_t bits) { return bmp::row_stride(width, bits); }

// A window in the file's own terms: stored rows counted from the bottom row.
struct RleWindow {
    std::int64_t first_row = 0;
    std::int64_t rows = 0;
    std::int64_t first_column = 0;
    std::int64_t columns = 0;
};

// The window's pixels as the file stores them, bottom row first.
std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size, std::int64_t width,
                                      std::int64_t height, const RleWindow& stored) {
    // Stored rows counted from the bottom become picture rows counted from the top: with height 5,
    // first_row 1 and 2 rows, the window starts at picture row 5 - 1 - 2 = 2 and covers rows 2 and
    // 3.
    PictureWindow window{height - stored.first_row - stored.rows, stored.rows, stored.first_column,
                         stored.columns};
    std::vector<std::uint8_t> top_first;
    decode_rle_into(RleDepth::kEightBits, data, size, width, height, window, top_first);
    std::vector<std::uint8_t> bottom_first;
    // Reverses the top-first rows, each stored.columns bytes wide, so the last decoded row becomes
    // the first stored row.
    for (std::int64_t row = stored.rows - 1; row >= 0; --row) {
        auto start = top_first.begin() + row * stored.columns;
        bottom_first.insert(bottom_first.end(), start, start + stored.columns);
    }
    return bottom_first;
}

std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size, std::int64_t width,
                                      std::int64_t height) {
    return decode_rle8(data, size, width, height, RleWindow{0, height, 0, width});
}

TEST(RowStride, RoundsEightBitRowsUpToFourBytes) {
    struct Case {
        std::int32_t width;
        std::uint16_t bits;
        std::int64_t stride;
    } cases[] = {
        {8, 8, 8},
        {10, 8, 12},
        {1, 8, 4},
        {37, 8, 40},
        {0, 8, 0},
        {-5, 8, 0},
        {65536, 8, 65536},  // the whole 32-bit width counts
        {INT32_MAX, 8, 2147483648LL},
        {10, 4, 8},
        {10, 24, 32},
    };
    // The stride is width * bits rounded up to a multiple of 32 bits, in bytes: 10 at 8 bits is
    // 12, 10 at 4 bits is 40 bits and so 8, 10 at 24 bits is 240 bits and so 32. A negative width
    // gives 0, and INT32_MAX at 8 bits gives 2^31, which needs 64-bit arithmetic.
    for (const Case& c : cases) {
        EXPECT_EQ(stored_row_stride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
    }
}

TEST(PixelOffset, BottomUpStoresTheTopRowLast) {
    BmpHeader bitmap;
    bitmap.width = 10;  // rows of 12 bytes
    bitmap.height = 16;
    bitmap.bits_per_pixel = 8;
    // With width 10 the stride is 12, and bottom-up row y sits at (height - 1 - y) * 12 + x, so
    // (3, 1) is 14 * 12 + 3; with a negative height, row y sits at y * 12 + x.
    EXPECT_EQ(pixel_offset(bitmap, 0, 0), 15 * 12);
    EXPECT_EQ(pixel_offset(bitmap, 3, 1), 14 * 12 + 3);
    EXPECT_EQ(pixel_offset(bitmap, 9, 15), 9);
    bitmap.height = -16;  // top-down
    EXPECT_EQ(pixel_offset(bitmap, 0, 0), 0);
    EXPECT_EQ(pixel_offset(bitmap, 3, 1), 12 + 3);
}

std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& data, int width, int height) {
    return decode_rle8(data.data(), data.size(), width, height);
}

// In RLE8 a nonzero first byte is a run count followed by its colour; 0 0 ends a line, 0 1 ends
// the bitmap, 0 2 dx dy moves, and 0 n with n of 3 or more is a literal of n bytes padded to an
// even length.
TEST(Rle8, DecodesRunsLiteralsLineEndsAndMoves) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        int width, height;
        std::vector<std::uint8_t> picture;  // stored rows, bottom row first
    } cases[] = {
        {"runs and end of line", {2, 7, 1, 9, 0, 0, 3, 5, 0, 1}, 3, 2, {7, 7, 9, 5, 5, 5}},
        {"odd literal is padded", {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, 4, 1, {1, 2, 3, 4}},
        {"even literal", {0, 4, 1, 2, 3, 4, 0, 1}, 4, 1, {1, 2, 3, 4}},
        {"move right and up", {0, 2, 1, 1, 1, 6, 0, 1}, 3, 2, {0, 0, 0, 0, 6, 0}},
        // Moves from mid-row, by different amounts right and up: each adds to
        // where the last run ended, and the second moves only right.
        {"moves in mid-row",
         {2, 1, 0, 2, 3, 2, 1, 7, 0, 0, 1, 4, 0, 2, 4, 0, 1, 9, 0, 1},
         7,
         4,
         {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 4, 0, 0, 0, 0, 9, 0}},
        {"pixels past the row are dropped", {5, 3, 0, 0, 1, 4}, 2, 2, {3, 3, 4, 0}},
        {"rows past the last are dropped", {1, 1, 0, 0, 1, 2, 0, 0, 1, 3}, 1, 2, {1, 2}},
        {"data ending early leaves zeros", {2, 8}, 2, 2, {8, 8, 0, 0}},
        {"a literal cut short keeps what is there", {0, 5, 1, 2}, 4, 1, {1, 2, 0, 0}},
        {"a move cut short", {1, 4, 0, 2, 1}, 2, 1, {4, 0}},
        {"end of bitmap stops", {0, 1, 2, 9}, 2, 1, {0, 0}},
        {"no data", {}, 2, 1, {0, 0}},
    };
    // Trace of "move right and up": 0 2 1 1 moves from column 0 of stored row 0 to column 1 of
    // stored row 1, and the run 1 6 lands at index 3 + 1 = 4 of the bottom-first picture {0, 0, 0,
    // 0, 6, 0}.
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.data, c.width, c.height), c.picture) << c.what;
    }
}

// A window keeps exactly the pixels of the whole picture that lie inside it,
// whatever mix of runs, literals, moves and line ends crosses its edges.
TEST(Rle8, AWindowKeepsThePartOfTheWholePictureInsideIt) {
    const int width = 9, height = 5;
    std::vector<std::uint8_t> data = {4,  1,  0, 3, 2, 3, 4, 0,  3, 5, 0,  0,  // row 0
                                      0,  2,  2, 1, 0, 5, 6, 7,  8, 9, 10, 0,  // move, literal
                                      12, 11, 0, 0,                            // run past the end
                                      1,  12, 0, 2, 3, 0, 2, 13, 0, 0,         // move along the row
                                      9,  14, 0, 1};
    // The whole decode is the reference. Each window must equal the same rows and columns cut from
    // it, over all 15 row ranges and 45 column ranges of the 9 x 5 picture.
    std::vector<std::uint8_t> whole = decode(data, width, height);
    for (int first_row = 0; first_row < height; ++first_row) {
        for (int end_row = first_row + 1; end_row <= height; ++end_row) {
            for (int first_column = 0; first_column < width; ++first_column) {
                for (int end_column = first_column + 1; end_column <= width; ++end_column) {
                    // first_row counts from the bottom, matching the bottom-first order of whole.
                    RleWindow window{first_row, end_row - first_row, first_column, end_column - first_column};
                    std::vector<std::uint8_t> expected;
                    for (int row = first_row; row < end_row; ++row) {
                        for (int column = first_column; column < end_column; ++column) {
                            expected.push_back(whole[static_cast<std::size_t>(row * width + column)]);
                        }
                    }
                    ASSERT_EQ(decode_rle8(data.data(), data.size(), width, height, window), expected)
                        << "rows " << first_row << "-" << end_row << ", columns " << first_column << "-"
                        << end_column;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tileconv
