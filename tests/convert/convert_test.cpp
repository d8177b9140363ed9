#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "bmp.h"
#include "cell_encoding.h"
#include "convert/convert.h"
#include "reader.h"
#include "system/processor.h"
#include "tileconv/pattern.h"

namespace tileconv {
namespace {

TEST(ColourWord, KeepsTheTopFourBitsOfEachComponent) {
    struct Case {
        std::uint8_t blue, green, red;
        ColourWord word;
    } cases[] = {
        {0xFF, 0x80, 0x10, 0x018F}, {0x00, 0x00, 0x00, 0x0000}, {0xFF, 0xFF, 0xFF, 0x0FFF},
        {0x0F, 0x0F, 0x0F, 0x0000}, {0x10, 0x20, 0x30, 0x0321},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colour_word(c.blue, c.green, c.red), c.word);
    }
}

// An 8-bit picture held as a plain pixel area, bottom-up unless asked
// otherwise, and a view of it from pixel (x, y) on.
struct HeldPicture {
    std::vector<std::uint8_t> pixels;
    Pictures reader = make_picture_reader();
    PictureView view;
};

void hold_picture(HeldPicture& picture, int width, int height, const std::vector<std::uint8_t>& top_down_rows,
                  std::int64_t x, std::int64_t y, bool top_down = false) {
    BmpHeader header;
    header.width = width;
    header.height = top_down ? -height : height;
    header.bits_per_pixel = 8;
    picture.pixels.assign(static_cast<std::size_t>(bmp::row_stride(width, 8) * height), 0);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            picture.pixels[static_cast<std::size_t>(pixel_offset(header, column, row))] =
                top_down_rows[static_cast<std::size_t>(row * width + column)];
        }
    }
    PictureReader& reader = *picture.reader;
    reader.file =
        PictureFile{SystemFile{}, picture.pixels.data(), static_cast<std::int64_t>(picture.pixels.size())};
    start_bands(reader.bands, reader.file, pixel_offset(header, x, y),
                pixel_offset(header, x, y + 1) - pixel_offset(header, x, y), 1, 1, reader.band);
    picture.view = PictureView{};
    picture.view.cells = CellGrid{1, 1};
    picture.view.reader = &reader;
}

// The held picture's cell, read and encoded as conversion reads and encodes
// the first cell of a row.
Pattern encode_cell(HeldPicture& picture) {
    const std::uint8_t* rows[8] = {};
    EXPECT_EQ(picture_cell_rows(picture.view, 0, rows), Reason::kNone);
    return encode_cell_rows(rows);
}

TEST(EncodeCell, PacksTwoPixelsPerByteLeftPixelHigh) {
    std::vector<std::uint8_t> rows(10 * 9, 0);
    for (int x = 0; x < 8; ++x) {
        rows[1 * 10 + 1 + x] = static_cast<std::uint8_t>(x + 1);   // row 0 of the cell at (1, 1)
        rows[8 * 10 + 1 + x] = static_cast<std::uint8_t>(15 - x);  // row 7
    }
    for (bool top_down : {false, true}) {
        HeldPicture picture;
        hold_picture(picture, 10, 9, rows, 1, 1, top_down);
        Pattern cell = encode_cell(picture);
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
    HeldPicture picture;
    hold_picture(picture, 8, 8, rows, 0, 0);
    Pattern cell = encode_cell(picture);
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
        ASSERT_EQ(encode_cell_bytewise(rows), encoded_by_definition(rows)) << "byte by byte, trial " << trial;
    }
}

// The ways of encoding a run of cells that this build and processor have:
// the one conversion takes, and each it may take.
using RunEncoder = std::size_t (*)(const std::uint8_t* const (&)[8], std::size_t, Pattern*);
std::vector<std::pair<const char*, RunEncoder>> ways_of_encoding_a_run() {
    std::vector<std::pair<const char*, RunEncoder>> ways = {{"the chosen way", encode_cells},
                                                            {"cell by cell", encode_cell_run}};
#if defined(TILECONV_SSSE3_CODE)
    if (processor_has_ssse3()) {
        ways.emplace_back("SSSE3", encode_cell_run_ssse3);
    }
#endif
    return ways;
}

// Cells of indices 0-15, the pictures a 16-colour palette can show: every way
// of encoding gives the pattern whose every pixel is the picture's, as
// pattern::set_pixel packs it.
TEST(EncodeCell, EveryWayPacksThePixelsAsThePatternDefinitionDoes) {
    std::mt19937 random(7);
    constexpr std::size_t kCells = 40;
    std::vector<std::uint8_t> pixels(8 * 8 * kCells);
    for (int trial = 0; trial < 200; ++trial) {
        for (std::uint8_t& p : pixels) {
            p = static_cast<std::uint8_t>(trial % 2 == 0 ? random() % 16 : (random() % 4 == 0) * 15);
        }
        const std::uint8_t* rows[8];
        for (int r = 0; r < 8; ++r) {
            rows[r] = pixels.data() + 8 * kCells * r;
        }
        std::vector<Pattern> packed(kCells);
        for (std::size_t i = 0; i < kCells; ++i) {
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    pattern::set_pixel(packed[i], x, y, rows[y][8 * i + static_cast<std::size_t>(x)]);
                }
            }
        }
        for (const auto& [name, run] : ways_of_encoding_a_run()) {
            std::vector<Pattern> cells(kCells);
            ASSERT_EQ(run(rows, kCells, cells.data()), kCells) << name;
            for (std::size_t i = 0; i < kCells; ++i) {
                ASSERT_EQ(cells[i], packed[i]) << name << ", trial " << trial << ", cell " << i;
            }
        }
        for (std::size_t i = 0; i < kCells; ++i) {
            const std::uint8_t* at[8];
            for (int r = 0; r < 8; ++r) {
                at[r] = rows[r] + 8 * i;
            }
            ASSERT_EQ(encode_cell_rows(at), packed[i]) << "one cell, trial " << trial << ", cell " << i;
            ASSERT_EQ(encode_cell_bytewise(at), packed[i]) << "byte by byte, trial " << trial << ", cell " << i;
        }
    }
}

// A run of cells side by side, as conversion encodes a row of cells (with
// the processor's fastest way): each cell as the definition says, cells with
// an index above 15 among them.
TEST(EncodeCell, ARunOfCellsGivesEachCellsWords) {
    std::mt19937 random(6);
    constexpr std::size_t kCells = 300;
    std::vector<std::uint8_t> pixels(8 * 8 * kCells);
    for (std::uint8_t& p : pixels) {
        p = static_cast<std::uint8_t>(random() % 16);
    }
    for (int i = 0; i < 40; ++i) {
        pixels[random() % pixels.size()] = static_cast<std::uint8_t>(random() % 256);
    }
    const std::uint8_t* rows[8];
    for (int r = 0; r < 8; ++r) {
        rows[r] = pixels.data() + 8 * kCells * r;
    }
    std::vector<Pattern> cells(kCells);
    for (const auto& [name, run] : ways_of_encoding_a_run()) {
        SCOPED_TRACE(name);
        std::size_t first_above_15 = run(rows, kCells, cells.data());
        std::size_t expected_first = kCells;
        for (std::size_t i = 0; i < kCells; ++i) {
            const std::uint8_t* at[8];
            for (int r = 0; r < 8; ++r) {
                at[r] = rows[r] + 8 * i;
                for (int x = 0; x < 8 && expected_first == kCells; ++x) {
                    expected_first = at[r][x] > 15 ? i : kCells;
                }
            }
            ASSERT_EQ(cells[i], encoded_by_definition(at)) << "cell " << i;
        }
        EXPECT_EQ(first_above_15, expected_first);
    }
    // With no pixel above 15 the run says so by its count.
    for (std::uint8_t& p : pixels) {
        p &= 15;
    }
    for (const auto& [name, run] : ways_of_encoding_a_run()) {
        EXPECT_EQ(run(rows, kCells, cells.data()), kCells) << name;
    }
}

}  // namespace
}  // namespace tileconv
