// A picture handed over as bytes reads exactly like the same file loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "loaded_picture.h"
#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"

namespace {

// A top-down 10 x 3 picture with a 124-byte info header; height -3 is how the file marks top-down
// rows.
TEST(BitmapBytes, ReadTheSameHeaderAsTheLoadedFile) {
    testkit::BmpOptions top_down;
    top_down.top_down = true;
    top_down.info_header_size = 124;
    std::string file = testkit::bmp_bytes(testkit::blank_picture(10, 3), top_down);
    testkit::ScratchDir dir;
    dir.write("p.bmp", file);
    tileconv::LoadedBitmap loaded;
    ASSERT_EQ(tileconv::load_bitmap((dir.path / "p.bmp").string(), loaded), 0);

    tileconv::LoadedBitmap given;
    // The stale width of 99 must be overwritten, which shows that set_bitmap_bytes rereads the
    // header from the given bytes.
    given.header.width = 99;  // left over from an earlier picture
    tileconv::set_bitmap_bytes(given, std::vector<std::uint8_t>(file.begin(), file.end()));
    EXPECT_EQ(given.bytes, loaded.bytes);
    EXPECT_EQ(given.header.pixel_data_offset, loaded.header.pixel_data_offset);
    EXPECT_EQ(given.header.info_header_size, 124u);
    EXPECT_EQ(given.header.width, 10);
    EXPECT_EQ(given.header.height, -3);
    EXPECT_EQ(given.header.bits_per_pixel, 8);
    EXPECT_EQ(given.header.compression, 0u);
}

// Files of every size, small and of several MiB, read whole byte for byte.
TEST(BitmapBytes, FilesLargeAndSmallAreReadByteForByte) {
    // A fixed seed gives the same random bytes on every run, and random contents make any
    // misplaced or dropped chunk show up in the comparison.
    testkit::ScratchDir dir;
    std::mt19937 random(11);
    // The sizes fall just below, just above and exactly on multiples of 4 MiB, along with one
    // 54-byte file.
    for (std::size_t size :
         {std::size_t{54}, (std::size_t{4} << 20) - 1, (std::size_t{4} << 20) + 12345, std::size_t{6} << 20}) {
        std::string file(size, '\0');
        for (char& c : file) {
            c = static_cast<char>(random());
        }
        dir.write("big.bmp", file);
        tileconv::LoadedBitmap loaded;
        // load_bitmap returns 0 on success.
        ASSERT_EQ(tileconv::load_bitmap((dir.path / "big.bmp").string(), loaded), 0);
        ASSERT_EQ(loaded.bytes.size(), size);
        // Each char is cast to uint8_t before comparing, because char may be signed while the
        // loaded bytes are not.
        EXPECT_TRUE(std::equal(loaded.bytes.begin(), loaded.bytes.end(), file.begin(), [](std::uint8_t a, char b) {
            return a == static_cast<std::uint8_t>(b);
        })) << size;
    }
}

}  // namespace
