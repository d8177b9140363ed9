/*
 * Tests ColourIndex, which hands out a byte id for each 24-bit colour as pixels are met.
 * finish_colour_index then renumbers the pixels in the order colours first appear in the picture
 * and fills a sixteen-entry palette of colour words. The transparent key takes entry 0 when it is
 * present. Past sixteen entries, colours are only counted and finish returns false.
 */
#include "colour_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tileconv {
namespace {

// Ids handed out in the order pixels are met, then put into picture order.
TEST(ColourIndex, EntriesFollowPictureOrderWhateverOrderPixelsAreMet) {
    // Picture order: red, transparent, green, red, blue. Met bottom row first.
    const std::uint32_t picture[] = {0xFF0000, kTransparentKey, 0x00FF00, 0xFF0000, 0x0000FF};
    // Red and blue are met first, yet after finishing, ids follow first appearance in picture
    // order: transparent 0, red 1, green 2, blue 3.
    const int met_order[] = {3, 4, 0, 1, 2};
    ColourIndex index;
    std::vector<std::uint8_t> pixels(5);
    for (int at : met_order) {
        pixels[at] = colour_id(index, picture[at]);
    }
    EXPECT_EQ(colour_entries(index), 4);
    ColourWord colours[16];
    ASSERT_TRUE(finish_colour_index(index, pixels.data(), 5, colours));
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 0, 2, 1, 3}));
    // A colour word keeps the top four bits of each channel, so 0xFF0000 becomes 0x0F00; entry 4,
    // past the last one used, is 0.
    EXPECT_EQ(colours[0], 0x0000);
    EXPECT_EQ(colours[1], 0x0F00);
    EXPECT_EQ(colours[2], 0x00F0);
    EXPECT_EQ(colours[3], 0x000F);
    EXPECT_EQ(colours[4], 0x0000);
}

TEST(ColourIndex, WithoutTransparentPixelsTheFirstColourIsEntryZero) {
    ColourIndex index;
    std::uint8_t pixels[3] = {colour_id(index, 0x123456), colour_id(index, 0x123457), colour_id(index, 0x123456)};
    ColourWord colours[16];
    ASSERT_TRUE(finish_colour_index(index, pixels, 3, colours));
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 1);  // the same colour word, another colour: another entry
    EXPECT_EQ(colours[0], colours[1]);
}

TEST(ColourIndex, PastSixteenEntriesColoursAreOnlyCounted) {
    struct Case {
        int opaque;
        bool transparent;
        std::int64_t entries;
        bool fits;
    } cases[] = {{16, false, 16, true},
                 {15, true, 16, true},
                 {16, true, 17, false},
                 {17, false, 17, false},
                 {5000, true, 5001, false}};
    for (const Case& c : cases) {
        ColourIndex index;
        std::vector<std::uint8_t> pixels;
        // Repeating every colour checks that entries count distinct colours: 15 opaque plus
        // transparent makes 16 and fits, while 16 plus transparent makes 17 and does not.
        for (int round = 0; round < 2; ++round) {  // each colour twice: counted once
            for (int i = 0; i < c.opaque; ++i) {
                pixels.push_back(colour_id(index, static_cast<std::uint32_t>(i) * 2654435761u & 0xFFFFFF));
            }
        }
        if (c.transparent) {
            pixels.push_back(colour_id(index, kTransparentKey));
        }
        EXPECT_EQ(colour_entries(index), c.entries) << c.opaque;
        ColourWord colours[16];
        EXPECT_EQ(finish_colour_index(index, pixels.data(), static_cast<std::int64_t>(pixels.size()), colours),
                  c.fits)
            << c.opaque;
    }
}

}  // namespace
}  // namespace tileconv
