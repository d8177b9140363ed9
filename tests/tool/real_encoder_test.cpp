// BMP and PNG files written by third-party encoders (made by
// real_encoders/make_files.py and make_png_files.py, which list how in
// real_encoders/manifest.txt and png/manifest.txt) go through the tool. A converted file must give cells equal, index for
// index, to the picture as Pillow decoded it, and a palette equal to its
// colour table to four bits a component; a refused file, the right message.
// A converted file must also give the same output.txt as an 8-bit BMP of the
// same indices and colour table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "real_world_kit.h"
#include "testkit/bmp_writer.h"
#include "testkit/message_bytes.h"
#include "testkit/run_tool.h"
#include "tileconv/pattern.h"

namespace {

using testkit::DecodedPicture;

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

// The largest rectangle of whole cells, against the bottom-right corner, so
// the last cell column ends at the last pixel before any row padding.
struct WholeCells {
    int x, y, columns, rows;
};

WholeCells whole_cells(const DecodedPicture& picture) {
    return {picture.width % 8, picture.height % 8, picture.width / 8, picture.height / 8};
}

// One run of the tool on a job of one record, "pic", over the file's bytes.
testkit::ToolRun convert(const testkit::ScratchDir& dir, const std::string& stored_as, const std::string& bytes,
                         const WholeCells& cells) {
    dir.write(stored_as, bytes);
    dir.write("tilejob.txt", stored_as + " " + std::to_string(cells.x) + " " + std::to_string(cells.y) + " " +
                                 std::to_string(8 * cells.columns) + " " + std::to_string(8 * cells.rows) +
                                 " pic\n");
    return testkit::run_tileconv(dir);
}

void expect_refusal(const testkit::ToolRun& run, const std::string& text, const std::string& stored_as,
                    Outcome outcome) {
    std::string message = outcome == Outcome::kNotBmp ? stored_as + testkit::shift_jis::kNotBmp + "\n"
                                                      : testkit::shift_jis::kNot256Colours + "\n";
    EXPECT_EQ(run.output, message);
    EXPECT_EQ(text.find("pic"), std::string::npos) << "a refused record wrote a block";
}

// The record's palette and cells in output.txt against the decoded picture.
void expect_decoded_picture(const std::string& text, const DecodedPicture& picture, const WholeCells& cells) {
    std::vector<std::uint16_t> palette = testkit::array_values(text, "short pal_pic[]={");
    ASSERT_EQ(palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(palette[i], testkit::expected_colour_word(picture, i)) << "colour " << i;
    }

    std::vector<std::uint16_t> map = testkit::array_values(text, "unsigned short pic[]={");
    std::vector<std::uint16_t> patterns = testkit::array_values(text, "unsigned short PCG_DAT[]={");
    long pattern_count = testkit::define_value(text, "MAX_PCG");
    EXPECT_EQ(testkit::define_value(text, "W_pic"), cells.columns);
    EXPECT_EQ(testkit::define_value(text, "H_pic"), cells.rows);
    ASSERT_EQ(map.size(), static_cast<std::size_t>(cells.columns * cells.rows));
    ASSERT_EQ(patterns.size(), static_cast<std::size_t>(pattern_count) * 16);

    int mismatches = 0;
    for (int cell = 0; cell < cells.columns * cells.rows; ++cell) {
        std::uint16_t word = map[static_cast<std::size_t>(cell)];
        ASSERT_LT(tileconv::pattern::index_of(word), pattern_count) << "cell " << cell;
        int cell_x = cells.x + 8 * (cell % cells.columns);
        int cell_y = cells.y + 8 * (cell / cells.columns);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                int expected = testkit::expected_nibble(picture, cell_x, cell_x + c, cell_y + r);
                int got = testkit::cell_pixel(patterns, word, c, r);
                if (got != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << "pixel (" << cell_x + c << ", " << cell_y + r << "): got " << got
                                  << ", expected " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// What converting an encoder's file over its whole cells gave.
struct EncoderRun {
    DecodedPicture picture;  // the independent decoder's reading
    WholeCells cells;
    std::string text;  // output.txt
    bool converted = false;
};

// Converts the file under the name `as` and checks the result: the reading's
// palette and cells, or the refusal its outcome names.
void convert_encoder_file(const EncoderFile& file, const std::string& as, EncoderRun& result) {
    ASSERT_TRUE(testkit::read_decoded_picture(file.name, result.picture)) << file.name;
    result.cells = whole_cells(result.picture);
    std::string bytes = file_bytes(testkit::encoder_file_path(file.name));
    ASSERT_FALSE(bytes.empty()) << file.name;

    testkit::ScratchDir dir;
    testkit::ToolRun run = convert(dir, as, bytes, result.cells);
    EXPECT_EQ(run.status, 0);
    result.text = dir.read("output.txt");
    if (file.outcome != Outcome::kConverted) {
        expect_refusal(run, result.text, as, file.outcome);
        return;
    }
    // A picture of more than 16 colours converts with one line that says so.
    ASSERT_EQ(run.output, testkit::index_above_15_line(result.picture, as, result.cells.x, result.cells.y,
                                                       result.cells.columns, result.cells.rows))
        << "the record was not converted";
    expect_decoded_picture(result.text, result.picture, result.cells);
    result.converted = true;
}

// An 8-bit BMP of the same indices and colour table (entries as the file
// has them, however few) must give the same bytes as a converted file.
void expect_eight_bit_twin(const EncoderRun& result) {
    if (!result.converted) {
        return;
    }
    const DecodedPicture& picture = result.picture;
    testkit::Picture twin = testkit::blank_picture(picture.width, picture.height);
    twin.index = picture.index;
    testkit::BmpOptions options;
    options.colours = picture.colour_table;
    testkit::ScratchDir twin_dir;
    testkit::ToolRun twin_run = convert(twin_dir, "pic.bmp", testkit::bmp_bytes(twin, options), result.cells);
    EXPECT_EQ(twin_run.output, testkit::index_above_15_line(picture, "pic.bmp", result.cells.x, result.cells.y,
                                                            result.cells.columns, result.cells.rows));
    EXPECT_EQ(result.text, twin_dir.read("output.txt"));
}

class RealEncoderFile : public ::testing::TestWithParam<EncoderFile> {};

TEST_P(RealEncoderFile, ConvertsToTheDecodedPictureOrIsRefusedWithTheRightMessage) {
    EncoderRun result;
    ASSERT_NO_FATAL_FAILURE(convert_encoder_file(GetParam(), "pic.bmp", result));
    expect_eight_bit_twin(result);
}

// The PNG files, apart so that a filter on "PngEncoders" picks them.
class RealEncoderPngFile : public ::testing::TestWithParam<EncoderFile> {};

TEST_P(RealEncoderPngFile, ConvertsToTheDecodedPictureLikeItsBmpTwinOrIsRefused) {
    EncoderRun result;
    ASSERT_NO_FATAL_FAILURE(convert_encoder_file(GetParam(), "pic.png", result));
    expect_eight_bit_twin(result);
}

// Four pictures: c4w10 (10x24, 4 colours), c16w20 (20x16, 16 colours),
// c40w37 (37x19, 40 colours, so indices above 15) and c2w17 (17x17, 2
// colours).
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
    {"pillow_p8_c2w17.bmp", Outcome::kConverted},
    {"im_bmp3_c2w17.bmp", Outcome::kConverted},
    {"im_default_c2w17.bmp", Outcome::kConverted},
    {"im_rle_c2w17.bmp", Outcome::kConverted},
    {"netpbm_bpp8_c2w17.bmp", Outcome::kConverted},
    {"netpbm_os2_c16w20.bmp", Outcome::kConverted},  // 12-byte OS/2 header, 8 bits
    // Left to choose their depth, the encoders write 4 bits per pixel for a
    // picture of 3 to 16 colours and 1 bit for two colours, with a table of
    // the colours used.
    {"im_bmp3_used_c4w10.bmp", Outcome::kConverted},
    {"im_bmp3_used_c16w20.bmp", Outcome::kConverted},
    {"im_bmp3_used_c2w17.bmp", Outcome::kConverted},  // 1 bit
    {"im_used_c4w10.bmp", Outcome::kConverted},       // 124-byte header
    {"im_used_c16w20.bmp", Outcome::kConverted},
    {"im_used_c2w17.bmp", Outcome::kConverted},
    {"im_bmp2_used_c4w10.bmp", Outcome::kConverted},  // 12-byte OS/2 header
    {"im_bmp2_used_c16w20.bmp", Outcome::kConverted},
    {"im_bmp2_used_c2w17.bmp", Outcome::kConverted},
    {"netpbm_auto_c4w10.bmp", Outcome::kConverted},
    {"netpbm_auto_c16w20.bmp", Outcome::kConverted},
    {"netpbm_auto_c2w17.bmp", Outcome::kConverted},
    {"netpbm_bpp4_c4w10.bmp", Outcome::kConverted},
    {"netpbm_bpp4_c16w20.bmp", Outcome::kConverted},
    {"netpbm_bpp4_c2w17.bmp", Outcome::kConverted},
    {"netpbm_os2_bpp4_c4w10.bmp", Outcome::kConverted},  // 12-byte OS/2 header, 4 bits
    {"netpbm_os2_bpp4_c16w20.bmp", Outcome::kConverted},
    {"netpbm_os2_bpp4_c2w17.bmp", Outcome::kConverted},
    {"netpbm_bpp1_c2w17.bmp", Outcome::kConverted},
    {"netpbm_os2_bpp1_c2w17.bmp", Outcome::kConverted},  // 12-byte OS/2 header, 1 bit
    {"pillow_1bit_c2w17.bmp", Outcome::kConverted},      // black and white
    // GIMP: the depth the palette needs, 124-byte header, RLE4 when asked.
    {"gimp_c4w10.bmp", Outcome::kConverted},
    {"gimp_c16w20.bmp", Outcome::kConverted},
    {"gimp_c2w17.bmp", Outcome::kConverted},
    {"gimp_rle_c4w10.bmp", Outcome::kConverted},
    {"gimp_rle_c16w20.bmp", Outcome::kConverted},
};

std::string file_label(const ::testing::TestParamInfo<EncoderFile>& info) {
    std::string label = info.param.name;
    label.resize(label.rfind('.'));
    return label;
}

INSTANTIATE_TEST_SUITE_P(Encoders, RealEncoderFile, ::testing::ValuesIn(kEncoderFiles), file_label);

// Pictures c4w10, c16w20 and c40w37 as above, and c2w17 (17x17, 2 colours);
// what each encoder wrote is listed in real_encoders/png/manifest.txt.
// Palettes hold 2 to 256 entries, at 1, 2, 4 and 8 bits per pixel; the
// optimiser's files started at 8 bits with 256 entries.
const EncoderFile kPngEncoderFiles[] = {
    {"png/pillow_p_c2w17.png", Outcome::kConverted},   // 1 bit
    {"png/pillow_p_c4w10.png", Outcome::kConverted},   // 2 bits
    {"png/pillow_p_c16w20.png", Outcome::kConverted},  // 4 bits
    {"png/pillow_p_c40w37.png", Outcome::kConverted},
    {"png/pillow_bits4_c4w10.png", Outcome::kConverted},  // 4 bits, entries 4-15 black
    {"png/pillow_bits8_c2w17.png", Outcome::kConverted},
    {"png/pillow_bits8_c4w10.png", Outcome::kConverted},
    {"png/pillow_bits8_c16w20.png", Outcome::kConverted},
    {"png/pillow_bits8_c40w37.png", Outcome::kConverted},
    // ImageMagick reorders the palette and adds gAMA, cHRM, tIME and tEXt.
    {"png/im_png8_c2w17.png", Outcome::kConverted},
    {"png/im_png8_c4w10.png", Outcome::kConverted},
    {"png/im_png8_c16w20.png", Outcome::kConverted},
    {"png/im_png8_c40w37.png", Outcome::kConverted},
    {"png/im_png8_adam7_c4w10.png", Outcome::kConverted},
    {"png/im_png8_adam7_c40w37.png", Outcome::kConverted},
    // Left to choose, it adds a background entry to the palette (bKGD).
    {"png/im_default_c2w17.png", Outcome::kConverted},   // 2 bits, 3 entries
    {"png/im_default_c4w10.png", Outcome::kConverted},   // 4 bits, 5 entries
    {"png/im_default_c16w20.png", Outcome::kConverted},  // 8 bits, 17 entries
    {"png/im_default_c40w37.png", Outcome::kConverted},
    {"png/netpbm_auto_c2w17.png", Outcome::kConverted},
    {"png/netpbm_auto_c4w10.png", Outcome::kConverted},
    {"png/netpbm_auto_c16w20.png", Outcome::kConverted},
    {"png/netpbm_auto_c40w37.png", Outcome::kConverted},
    {"png/netpbm_palette_c2w17.png", Outcome::kConverted},
    {"png/netpbm_palette_c4w10.png", Outcome::kConverted},
    {"png/netpbm_palette_c16w20.png", Outcome::kConverted},
    {"png/netpbm_palette_c40w37.png", Outcome::kConverted},
    {"png/netpbm_adam7_c4w10.png", Outcome::kConverted},  // 2 bits, interlaced
    {"png/netpbm_adam7_c40w37.png", Outcome::kConverted},
    {"png/optipng_c2w17.png", Outcome::kConverted},
    {"png/optipng_c4w10.png", Outcome::kConverted},
    {"png/optipng_c16w20.png", Outcome::kConverted},
    {"png/optipng_c40w37.png", Outcome::kConverted},
};

std::string png_file_label(const ::testing::TestParamInfo<EncoderFile>& info) {
    std::string label = info.param.name;
    label = label.substr(label.find('/') + 1);
    label.resize(label.rfind('.'));
    return label;
}

INSTANTIATE_TEST_SUITE_P(PngEncoders, RealEncoderPngFile, ::testing::ValuesIn(kPngEncoderFiles), png_file_label);

// True-colour files (true_colour/make_files.py), each against its twin: the
// 8-bit BMP of the entries Pillow reads in it, under the same name. Both
// give the same output.txt and standard output, and the record converts.
class RealEncoderTrueColourFile : public ::testing::TestWithParam<const char*> {};

TEST_P(RealEncoderTrueColourFile, ConvertsAsItsEightBitTwin) {
    std::string name = GetParam();
    std::string bytes = file_bytes(testkit::encoder_file_path(name));
    std::string twin_name = "true_colour/" + name.substr(name.rfind('/') + 1) + ".twin.bmp";
    std::string twin_bytes = file_bytes(testkit::encoder_file_path(twin_name));
    ASSERT_FALSE(bytes.empty()) << name;
    ASSERT_FALSE(twin_bytes.empty()) << twin_name;
    // The whole cells against the bottom-right corner, as the twin's header says.
    int width = static_cast<int>(testkit::get_le32(twin_bytes, 18));
    int height = static_cast<int>(testkit::get_le32(twin_bytes, 22));
    std::string jobs = "pic " + std::to_string(width % 8) + " " + std::to_string(height % 8) + " " +
                       std::to_string(width / 8 * 8) + " " + std::to_string(height / 8 * 8) +
                       " whole\npic 0 0 8 8 corner\npic 0 0 0 0 empty\n";
    testkit::ScratchDir dir;
    testkit::ScratchDir twin_dir;
    dir.write("pic", bytes);
    twin_dir.write("pic", twin_bytes);
    dir.write("tilejob.txt", jobs);
    twin_dir.write("tilejob.txt", jobs);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    testkit::ToolRun twin_run = testkit::run_tileconv(twin_dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.output, twin_run.output);
    std::string text = dir.read("output.txt");
    EXPECT_NE(text.find("short pal_whole[]"), std::string::npos);
    EXPECT_EQ(text, twin_dir.read("output.txt"));
}

INSTANTIATE_TEST_SUITE_P(TrueColourEncoders, RealEncoderTrueColourFile,
                         ::testing::Values("true_colour/pil_rgb.png", "true_colour/pil_rgba.png",
                                           "true_colour/pil_l.png", "true_colour/pil_la.png",
                                           "true_colour/pil_rgb.bmp", "true_colour/pil_rgba.bmp",
                                           "true_colour/im_default.bmp", "true_colour/im_default_alpha.bmp",
                                           "true_colour/im_png24.png", "true_colour/im_png32.png",
                                           "true_colour/netpbm_24.bmp", "png/im_default_grey16w20.png"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string label = info.param;
                             label = label.substr(label.find('/') + 1);
                             label[label.rfind('.')] = '_';
                             return label;
                         });

}  // namespace
