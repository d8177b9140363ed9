// BMP files written by third-party encoders (made by
// real_encoders/make_files.py, which lists how in real_encoders/manifest.txt)
// go through the tool. A converted file must give cells equal, index for
// index, to the picture as Pillow decoded it, and a palette equal to its
// colour table to four bits a component; a refused file, the right message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver/messages.h"
#include "real_world_kit.h"
#include "testkit/run_tool.h"

namespace {

using realworld::DecodedPicture;

enum class Outcome { kConverted, kNotBmp, kNot256Colours };

struct EncoderFile {
    const char* name;
    Outcome outcome;
};

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class RealEncoderFile : public ::testing::TestWithParam<EncoderFile> {};

TEST_P(RealEncoderFile, ConvertsToTheDecodedPictureOrIsRefusedWithTheRightMessage) {
    const EncoderFile& file = GetParam();
    DecodedPicture picture;
    ASSERT_TRUE(realworld::read_decoded_picture(file.name, picture)) << file.name;
    // The largest rectangle of whole cells, against the bottom-right corner,
    // so the last cell column ends at the last pixel before the row padding.
    int x = picture.width % 8;
    int y = picture.height % 8;
    int columns = picture.width / 8;
    int rows = picture.height / 8;

    testkit::ScratchDir dir;
    std::string bytes = file_bytes(realworld::encoder_file_path(file.name));
    ASSERT_FALSE(bytes.empty()) << file.name;
    dir.write("pic.bmp", bytes);
    dir.write("tilejob.txt", "pic.bmp " + std::to_string(x) + " " + std::to_string(y) + " " +
                                 std::to_string(8 * columns) + " " + std::to_string(8 * rows) +
                                 " pic\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    std::string text = dir.read("output.txt");

    if (file.outcome != Outcome::kConverted) {
        std::string message = file.outcome == Outcome::kNotBmp
                                  ? "pic.bmp " + std::string(tileconv::kMsgNotBmp) + "\n"
                                  : std::string(tileconv::kMsgNot256Colours) + "\n";
        EXPECT_EQ(run.output, message);
        EXPECT_EQ(text.find("pic"), std::string::npos) << "a refused record wrote a block";
        return;
    }
    EXPECT_EQ(run.output, "");

    std::vector<std::uint16_t> palette = realworld::array_values(text, "short pal_pic[]={");
    ASSERT_EQ(palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(palette[i], realworld::expected_colour_word(picture, i)) << "colour " << i;
    }

    std::vector<std::uint16_t> map = realworld::array_values(text, "unsigned short pic[]={");
    std::vector<std::uint16_t> patterns = realworld::array_values(text, "unsigned short PCG_DAT[]={");
    long pattern_count = realworld::define_value(text, "MAX_PCG");
    EXPECT_EQ(realworld::define_value(text, "W_pic"), columns);
    EXPECT_EQ(realworld::define_value(text, "H_pic"), rows);
    ASSERT_EQ(map.size(), static_cast<std::size_t>(columns * rows));
    ASSERT_EQ(patterns.size(), static_cast<std::size_t>(pattern_count) * 16);

    int mismatches = 0;
    for (int cell = 0; cell < columns * rows; ++cell) {
        std::uint16_t word = map[static_cast<std::size_t>(cell)];
        ASSERT_LT(word & 0x3FFF, pattern_count) << "cell " << cell;
        int cell_x = x + 8 * (cell % columns);
        int cell_y = y + 8 * (cell / columns);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                int expected = realworld::expected_nibble(picture, cell_x, cell_x + c, cell_y + r);
                int got = realworld::cell_pixel(patterns, word, c, r);
                if (got != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << "pixel (" << cell_x + c << ", " << cell_y + r << "): got "
                                  << got << ", expected " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Three pictures: c4w10 (10x24, 4 colours), c16w20 (20x16, 16 colours) and
// c40w37 (37x19, 40 colours, so indices above 15).
const EncoderFile kEncoderFiles[] = {
    {"pillow_p8_c4w10.bmp", Outcome::kConverted},  // a colour table of 4 entries
    {"pillow_p8_c16w20.bmp", Outcome::kConverted},
    {"pillow_p8_c40w37.bmp", Outcome::kConverted},
    {"im_bmp3_c4w10.bmp", Outcome::kConverted},
    {"im_bmp3_c16w20.bmp", Outcome::kConverted},
    {"im_bmp3_c40w37.bmp", Outcome::kConverted},
    {"im_default_c4w10.bmp", Outcome::kConverted},  // 124-byte header
    {"im_default_c16w20.bmp", Outcome::kConverted},
    {"im_default_c40w37.bmp", Outcome::kConverted},
    {"im_rle_c4w10.bmp", Outcome::kConverted},  // RLE8, 124-byte header
    {"im_rle_c16w20.bmp", Outcome::kConverted},
    {"im_rle_c40w37.bmp", Outcome::kConverted},
    {"netpbm_bpp8_c4w10.bmp", Outcome::kConverted},
    {"netpbm_bpp8_c16w20.bmp", Outcome::kConverted},
    {"netpbm_bpp8_c40w37.bmp", Outcome::kConverted},
    // The 12-byte header of the OS/2 variant is not read.
    {"netpbm_os2_c16w20.bmp", Outcome::kNotBmp},
    // Left to choose their depth, both encoders write 4 bits per pixel for a
    // picture of at most 16 colours.
    {"im_bmp3_used_c4w10.bmp", Outcome::kNot256Colours},
    {"netpbm_auto_c4w10.bmp", Outcome::kNot256Colours},
};

std::string file_label(const ::testing::TestParamInfo<EncoderFile>& info) {
    std::string label = info.param.name;
    label.resize(label.rfind('.'));
    return label;
}

INSTANTIATE_TEST_SUITE_P(Encoders, RealEncoderFile, ::testing::ValuesIn(kEncoderFiles), file_label);

}  // namespace
