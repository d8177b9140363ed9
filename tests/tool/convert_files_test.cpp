// The built tileconv converting real BMP files: every byte of output.txt, of
// the binary files and of standard output, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/bmp_writer.h"
#include "testkit/expected_text.h"
#include "testkit/message_bytes.h"
#include "testkit/run_tool.h"

namespace {

using testkit::Picture;
using testkit::Words;

// Pattern A has no symmetry; B is left-right symmetric.
const std::vector<std::string> kA = {"12345678", "00000000", "00000000", "00000000",
                                     "00000000", "00000000", "00000000", "00000009"};
// Row order kept and each row reversed: the left-right mirror of kA.
const std::vector<std::string> kALeftRight = {"87654321", "00000000", "00000000", "00000000",
                                              "00000000", "00000000", "00000000", "90000000"};
// Rows in reverse order and each row kept: the top-bottom mirror of kA.
const std::vector<std::string> kATopBottom = {"00000009", "00000000", "00000000", "00000000",
                                              "00000000", "00000000", "00000000", "12345678"};
// Both mirrors at once, a half turn, so the last row is the first row read backwards.
const std::vector<std::string> kATurned = {"90000000", "00000000", "00000000", "00000000",
                                           "00000000", "00000000", "00000000", "87654321"};
const std::vector<std::string> kB = {"00000000", "00000000", "00000000", "11111111",
                                     "00000000", "00000000", "00000000", "00000000"};
// Value-initialised, so all sixteen words are zero; every expected pattern table in this file
// lists it first, as pattern 0.
const std::array<std::uint16_t, 16> kBlankWords{};
// Two words per pixel row, eight rows. Each byte holds two pixels, the left one in its high
// nibble, and the row's first pixel pair is the word's low byte. Row 0 "12345678" gives bytes
// 0x12, 0x34, 0x56, 0x78, so the words are 0x3412 and 0x7856. Row 7 ends in the pixels 0 and 9, so
// its second word, the last of the sixteen, is 0x0900.
const std::array<std::uint16_t, 16> kAWords = {0x3412, 0x7856, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0900};
// Row 3 of kB is all 1s, so its two words, the seventh and eighth, are both 0x1111.
const std::array<std::uint16_t, 16> kBWords = {0, 0, 0, 0, 0, 0, 0x1111, 0x1111, 0, 0, 0, 0, 0, 0, 0, 0};

// The messages' Shift_JIS bytes, after the file name.
using testkit::shift_jis::kCannotCreate;
using testkit::shift_jis::kCompressed;
using testkit::shift_jis::kCutShort;
using testkit::shift_jis::kIndexAbove15;
using testkit::shift_jis::kIndexAbove15After;
using testkit::shift_jis::kNot256Colours;
using testkit::shift_jis::kNotBmp;
using testkit::shift_jis::kNotFound;
using testkit::shift_jis::kOutsidePicture;

// 32 x 16: A and its three mirrors, then B, A, a blank cell and B again.
Picture first_picture() {
    // Cell (16, 8) is left blank so the map shows pattern 0 beside the others.
    Picture picture = testkit::blank_picture(32, 16);
    testkit::draw_cell(picture, 0, 0, kA);
    testkit::draw_cell(picture, 8, 0, kALeftRight);
    testkit::draw_cell(picture, 16, 0, kATopBottom);
    testkit::draw_cell(picture, 24, 0, kATurned);
    testkit::draw_cell(picture, 0, 8, kB);
    testkit::draw_cell(picture, 8, 8, kA);
    testkit::draw_cell(picture, 24, 8, kB);
    return picture;
}

// 32 x 16 with cells off the 8-pixel grid, at (3, 5), (11, 5) and (19, 5).
Picture second_picture() {
    Picture picture = testkit::blank_picture(32, 16);
    testkit::draw_cell(picture, 3, 5, kALeftRight);
    testkit::draw_cell(picture, 11, 5, kA);
    testkit::draw_cell(picture, 19, 5, kATurned);
    return picture;
}

Picture a_alone() {
    Picture picture = testkit::blank_picture(8, 8);
    testkit::draw_cell(picture, 0, 0, kA);
    return picture;
}

// Top row of the first record's map. A is pattern 1 in each cell, with bit 14 set for the
// left-right mirror (0x4001), bit 15 for the top-bottom one (0x8001) and both for the half turn
// (0xC001); a mirror adds no pattern of its own.
const Words kFirstRow0 = {0x0001, 0x4001, 0x8001, 0xC001};
// Second row: B is pattern 2, A is again 1 and the blank cell is 0.
const Words kFirstRow1 = {0x0002, 0x0001, 0x0000, 0x0002};

// The second record's cells are mirrors of A, already stored by the first record, so the one table
// at the end keeps three patterns. A width of 20 covers three cells, the last at x 19 to 26, still
// inside the 32-pixel picture. The job list also uses CRLF line ends.
TEST(Convert, RecordsShareOnePatternTableWithMirrorFlags) {
    testkit::ScratchDir dir;
    dir.write("p1.bmp", testkit::bmp_bytes(first_picture()));
    dir.write("p2.bmp", testkit::bmp_bytes(second_picture()));
    dir.write("tilejob.txt", "p1.bmp 0 0 32 16 first\r\np2.bmp 3 5 20 8 second\r\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    // Empty standard output means the run printed no message at all.
    EXPECT_EQ(run.output, "");
    Words palette = testkit::default_palette();
    EXPECT_EQ(dir.read("output.txt"),
              testkit::record_text("first", palette, {kFirstRow0, kFirstRow1}, 4, 2) +
                  testkit::record_text("second", palette, {{0x4001, 0x0001, 0xC001}}, 3, 1) +
                  testkit::pattern_block({kBlankWords, kAWords, kBWords}));
}

// Returns the options as one expression so each variant row below can be filled inside an
// aggregate initialiser.
testkit::BmpOptions bmp_options(bool top_down, std::uint32_t header_size, bool rle8) {
    testkit::BmpOptions options;
    options.top_down = top_down;
    options.info_header_size = header_size;
    options.rle8 = rle8;
    return options;
}

// The default options stand for the bottom-up picture with a 40-byte header, and each other
// variant must match it.
TEST(Convert, StorageVariantsGiveTheSameResult) {
    struct Variant {
        const char* what;
        testkit::BmpOptions options;
    } variants[] = {
        {"bottom-up, 40-byte header", {}},
        {"top-down", bmp_options(true, 40, false)},
        {"108-byte header", bmp_options(false, 108, false)},
        {"124-byte header", bmp_options(false, 124, false)},
        {"RLE8", bmp_options(false, 40, true)},
        {"RLE8, 124-byte header", bmp_options(false, 124, true)},
    };
    // One expected text serves all variants: storage order, header size and RLE8 must not change a
    // single byte of output.txt.
    std::string expected =
        testkit::record_text("first", testkit::default_palette(), {kFirstRow0, kFirstRow1}, 4, 2) +
        testkit::pattern_block({kBlankWords, kAWords, kBWords});
    for (const Variant& v : variants) {
        // A fresh directory per variant, so no output.txt carries over from the case before.
        testkit::ScratchDir dir;
        dir.write("p1.bmp", testkit::bmp_bytes(first_picture(), v.options));
        dir.write("tilejob.txt", "p1.bmp 0 0 32 16 first\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0) << v.what;
        EXPECT_EQ(run.output, "") << v.what;
        EXPECT_EQ(dir.read("output.txt"), expected) << v.what;
    }
}

// flat gets one column and no rows, thin gets no columns and three rows (17 pixels take three
// cells) and neg gets nothing, yet each still writes its record block. wide needs a second cell at
// x 8 to 15, beyond the 8-pixel picture, so it is refused with the outside-picture message and
// writes no block.
TEST(Convert, RectanglesWithoutCellsStillWriteTheirBlocks) {
    testkit::ScratchDir dir;
    dir.write("a.bmp", testkit::bmp_bytes(a_alone()));
    dir.write("tilejob.txt",
              "a.bmp 0 0 8 0 flat\n"
              "a.bmp 0 0 0 17 thin\n"
              "a.bmp 0 0 -9 -9 neg\n"
              "a.bmp 0 0 12 8 wide\n");  // 12 wide takes a second cell only if it fits
    testkit::ToolRun run = testkit::run_tileconv(dir);
    Words palette = testkit::default_palette();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "a.bmp" + kOutsidePicture + "\n");
    EXPECT_EQ(dir.read("output.txt"), testkit::record_text("flat", palette, {}, 1, 0) +
                                          testkit::record_text("thin", palette, {{}, {}, {}}, 0, 3) +
                                          testkit::record_text("neg", palette, {}, 0, 0) +
                                          testkit::pattern_block({kBlankWords}));
}

// A colour table of four entries where the tool reads sixteen palette words.
TEST(Convert, ColourEntriesOutsideTheTableAreZero) {
    testkit::ScratchDir dir;
    testkit::BmpOptions four_colours;
    four_colours.colours = {0x10FF80, 0xFFFFFF, 0x000000, 0x123456};
    dir.write("a.bmp", testkit::bmp_bytes(a_alone(), four_colours));
    dir.write("tilejob.txt", "a.bmp 0 0 8 8 few\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    // Entries 4 to 15 are not in the file's table and stay zero; entry 2 is black and so zero
    // anyway.
    Words palette(16, 0);
    // Each component keeps its upper four bits, in the same order: 0x10FF80 gives 1, F and 8, that
    // is 0x1F8.
    palette[0] = 0x1F8;
    palette[1] = 0xFFF;
    // Likewise 0x123456 gives 1, 3 and 5.
    palette[3] = 0x135;
    EXPECT_EQ(dir.read("output.txt"), testkit::record_text("few", palette, {{0x0001}}, 1, 1) +
                                          testkit::pattern_block({kBlankWords, kAWords}));
}

// A row of cells goes through in runs of 256: the cells after the first run
// must come from their own columns, not from where the run before began.
TEST(Convert, ARowOfMoreThan256CellsKeepsEveryCellInItsPlace) {
    // 300 cells make one full run of 256 and a second run of 44.
    constexpr int kCells = 300;
    testkit::Picture picture = testkit::blank_picture(8 * kCells, 8);
    std::vector<std::array<std::uint16_t, 16>> patterns = {kBlankWords};
    Words map;
    for (int k = 1; k <= kCells; ++k) {
        // Row 0 encodes as the words k and 0xFFFF; no two are mirrors.
        int x = 8 * (k - 1);
        // Pixels 0 and 1 form the low byte of word 0 and pixels 2 and 3 its high byte. k = 0x12C
        // gives the pixels 2, C, 0 and 1, and so the word 0x012C.
        picture.at(x + 0, 0) = static_cast<std::uint8_t>((k >> 4) & 0xF);
        picture.at(x + 1, 0) = static_cast<std::uint8_t>(k & 0xF);
        picture.at(x + 2, 0) = static_cast<std::uint8_t>((k >> 12) & 0xF);
        picture.at(x + 3, 0) = static_cast<std::uint8_t>((k >> 8) & 0xF);
        for (int p = 4; p < 8; ++p) {
            // Pixels 4 to 7 at 15 make word 1 equal to 0xFFFF.
            picture.at(x + p, 0) = 15;
        }
        std::array<std::uint16_t, 16> words{};
        words[0] = static_cast<std::uint16_t>(k);
        words[1] = 0xFFFF;
        patterns.push_back(words);
        // With the blank as pattern 0 and every cell new, cell k becomes pattern k, and the map
        // reads 1 to 300 with no flags.
        map.push_back(static_cast<std::uint16_t>(k));
    }
    testkit::ScratchDir dir;
    dir.write("wide.bmp", testkit::bmp_bytes(picture));
    // 2400 is 8 times 300, the whole row of cells.
    dir.write("tilejob.txt", "wide.bmp 0 0 2400 8 wide\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(dir.read("output.txt"), testkit::record_text("wide", testkit::default_palette(), {map}, kCells, 1) +
                                          testkit::pattern_block(patterns));
}

// A pixel above 15 is encoded as ever (its upper bits spill into the pixel
// to its left, or are lost at a half row's left end) and the run goes on,
// but each record that has one is told of once, after its blocks: the first
// such pixel in the order cells are converted.
TEST(Convert, APixelAbove15IsNamedOnceAfterItsRecord) {
    // 24 x 16 gives three cell columns and two cell rows.
    testkit::Picture picture = testkit::blank_picture(24, 16);
    picture.at(2, 7) = 37;    // first cell, last row
    // Its low nibble is 0 and pixel 0 is a half row's left end, so the cell encodes as blank and
    // the first record's map gets 0 there.
    picture.at(8, 0) = 0x30;  // second cell, first row: found later
    picture.at(22, 9) = 200;  // past a 4-pixel rectangle, inside its cell
    testkit::ScratchDir dir;
    dir.write("p.bmp", testkit::bmp_bytes(picture));
    // first holds two such pixels but is named only for 37, whose cell is converted first.
    // narrow's cell (16, 8) runs past the record's 4-pixel width and holds (22, 9). clean holds no
    // such pixel. outside needs x 20 to 27 in a 24-wide picture.
    dir.write("tilejob.txt",
              "p.bmp 0 0 16 8 first\np.bmp 16 8 4 8 narrow\np.bmp 0 8 8 8 clean\np.bmp 20 0 8 8 outside\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    // Notes come in record order, each one after its own record, then the refusal of outside.
    EXPECT_EQ(run.output, "p.bmp" + kIndexAbove15 + "37 (2, 7)" + kIndexAbove15After + "\n" + "p.bmp" +
                              kIndexAbove15 + "200 (22, 9)" + kIndexAbove15After + "\n" + "p.bmp" +
                              kOutsidePicture + "\n");
    Words palette = testkit::default_palette();
    std::array<std::uint16_t, 16> spilled{};  // 0x25 in pixel 2 of row 7: 0x2 spills into pixel 1
    spilled[14] = 0x5002;
    std::array<std::uint16_t, 16> narrow{};  // 0xC8 in pixel 6 of row 1
    // Pixel 6 keeps the 8 in the high nibble of the high byte, and the C spills into pixel 5, the
    // low nibble of the low byte; word 3 is row 1's second word.
    narrow[3] = 0x800C;
    // The spilled cell becomes pattern 1 and narrow's cell pattern 2; clean adds nothing new.
    EXPECT_EQ(dir.read("output.txt"), testkit::record_text("first", palette, {{0x0001, 0x0000}}, 2, 1) +
                                          testkit::record_text("narrow", palette, {{0x0002}}, 1, 1) +
                                          testkit::record_text("clean", palette, {{0x0000}}, 1, 1) +
                                          testkit::pattern_block({kBlankWords, spilled, narrow}));
}

// The binary stream: which names switch it on, and what each file receives.
// Cells are converted in runs of 256: a pixel above 15 past the first run is
// still named at its place in the picture, counting the cells of the runs
// before its own, for a record at the picture's left and for one further in.
TEST(Convert, APixelAbove15PastTheFirstRunOfCellsIsNamedAtItsPlace) {
    // 2064 pixels make 258 cells; x 2050 lies in cell 256, counting from 0, which is the first
    // cell of the second run.
    testkit::Picture picture = testkit::blank_picture(2064, 8);
    picture.at(2050, 3) = 20;
    testkit::ScratchDir dir;
    dir.write("p.bmp", testkit::bmp_bytes(picture));
    // further starts at x 1 and covers 257 cells, x 1 to 2056; its last cell, x 2049 to 2056,
    // holds the pixel and lies past that record's own first run of 256.
    dir.write("tilejob.txt", "p.bmp 0 0 2064 8 wide\np.bmp 1 0 2056 8 further\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    const std::string named = "p.bmp" + kIndexAbove15 + "20 (2050, 3)" + kIndexAbove15After + "\n";
    // Both records name the same picture coordinates, whatever x the record starts at.
    EXPECT_EQ(run.output, named + named);
}

TEST(BinaryStream, SwitchesOnAtTheFirstBinNameEvenForASkippedRecord) {
    std::string blank16x8 = testkit::bmp_bytes(testkit::blank_picture(16, 8));
    // A copy whose bit count, at header offset 28, says 24, so the record naming it is refused.
    std::string true_colour = blank16x8;
    testkit::put_le16(true_colour, 28, 24);
    struct Case {
        const char* what;
        std::string job;
        std::vector<std::pair<std::string, std::string>> files;  // expected binary files
        std::vector<std::string> absent;
    } cases[] = {
        {"the 36-byte file", "z.bmp 0 0 16 8 stage1.bin\n", {{"stage1.bin", std::string(36, '\0')}}, {}},
        {".bin in the middle",
         "a.bmp 0 0 8 8 a.binx\n",
         {{"a.binx", testkit::le_bytes({0x0001}) + testkit::le_bytes(Words(32, 0)).substr(0, 32) +
                         testkit::le_bytes(Words(kAWords.begin(), kAWords.end()))}},
         {}},
        {"upper case does not count", "a.bmp 0 0 8 8 a.BIN\n", {}, {"a.BIN"}},
        {"records before the switch send nothing; a rejected record switches it on",
         "a.bmp 0 0 8 8 early\nrgb.bmp 0 0 16 8 on.bin\nz.bmp 0 0 16 8 late\n",
         {{"on.bin", testkit::le_bytes({0, 0}) + std::string(32, '\0') +
                         testkit::le_bytes(Words(kAWords.begin(), kAWords.end()))}},
         {}},
        {"the same name again appends",
         "a.bmp 0 0 8 8 s.bin\na.bmp 0 0 8 8 s.bin\n",
         {{"s.bin", testkit::le_bytes({1, 1}) + std::string(32, '\0') +
                        testkit::le_bytes(Words(kAWords.begin(), kAWords.end()))}},
         {}},
        {"a new name takes over",
         "a.bmp 0 0 8 8 one.bin\nz.bmp 0 0 16 8 two.bin\n",
         {{"one.bin", testkit::le_bytes({1})},
          {"two.bin", testkit::le_bytes({0, 0}) + std::string(32, '\0') +
                          testkit::le_bytes(Words(kAWords.begin(), kAWords.end()))}},
         {}},
    };
    // Each case runs in a fresh directory with the same three bitmaps. Together the cases show
    // that each converted record's map reaches the current binary file as little-endian 16-bit
    // words. At the end of the run the whole pattern table follows: 32 zero bytes for the blank,
    // then A, even when A came from a record before the switch. It goes to the last file named.
    for (const Case& c : cases) {
        testkit::ScratchDir dir;
        dir.write("a.bmp", testkit::bmp_bytes(a_alone()));
        dir.write("z.bmp", blank16x8);
        dir.write("rgb.bmp", true_colour);
        dir.write("tilejob.txt", c.job);
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0) << c.what;
        for (const auto& [name, bytes] : c.files) {
            EXPECT_EQ(dir.read(name), bytes) << c.what << ": " << name;
        }
        // A name that ends in ".BIN" must not create a file.
        for (const std::string& name : c.absent) {
            EXPECT_FALSE(dir.exists(name)) << c.what << ": " << name;
        }
    }
}

// The record's name in output.txt is the binary file's name itself, with ".bin" kept.
TEST(BinaryStream, TheBinNameIsAlsoTheIdentifierStem) {
    testkit::ScratchDir dir;
    dir.write("z.bmp", testkit::bmp_bytes(testkit::blank_picture(16, 8)));
    dir.write("tilejob.txt", "z.bmp 0 0 16 8 stage1.bin\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("output.txt"),
              testkit::record_text("stage1.bin", testkit::default_palette(), {{0, 0}}, 2, 1) +
                  testkit::pattern_block({kBlankWords}));
}

// The second record's binary file would lie in a directory that does not exist, so the run ends
// with status 255, and output.txt keeps the first record but no pattern block.
TEST(BinaryStream, AFileThatCannotBeCreatedEndsTheRun) {
    testkit::ScratchDir dir;
    dir.write("a.bmp", testkit::bmp_bytes(a_alone()));
    dir.write("tilejob.txt", "a.bmp 0 0 8 8 first\na.bmp 0 0 8 8 nodir/x.bin\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "nodir/x.bin" + kCannotCreate + "\n");
    EXPECT_EQ(dir.read("output.txt"), testkit::record_text("first", testkit::default_palette(), {{1}}, 1, 1));
}

TEST(Run, AMissingBitmapEndsTheRunWithoutThePatternBlock) {
    // Runs once with the bitmap absent and once with a directory in its place; both cases must
    // give the not-found message.
    for (bool directory : {false, true}) {
        testkit::ScratchDir dir;
        dir.write("a.bmp", testkit::bmp_bytes(a_alone()));
        if (directory) {
            std::filesystem::create_directory(dir.path / "gone.bmp");
        }
        dir.write("tilejob.txt",
                  "a.bmp 0 0 8 8 one\na.bmp 0 0 8 8 two.bin\ngone.bmp 0 0 8 8 three\n"
                  "a.bmp 0 0 8 8 four\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 255);
        // The run stops at three, so four is never read.
        EXPECT_EQ(run.output, "gone.bmp" + kNotFound + "\n");
        Words palette = testkit::default_palette();
        EXPECT_EQ(dir.read("output.txt"), testkit::record_text("one", palette, {{1}}, 1, 1) +
                                              testkit::record_text("two.bin", palette, {{1}}, 1, 1));
        // two.bin has two's map word but no patterns, since the run ended before the table was
        // written.
        EXPECT_EQ(dir.read("two.bin"), testkit::le_bytes({1}));
    }
}

// A bad bitmap, then a good one: the bad record is reported and writes
// nothing, the run goes on.
struct Rejection {
    // Names the case in failure messages.
    const char* what;
    std::string file;
    std::string rectangle;  // x y width height
    std::string message;    // after the file name
};

// Builds the 8 x 8 picture of A afresh on each call.
std::string a_bytes() { return testkit::bmp_bytes(a_alone()); }

// The bytes are taken by value, so each case edits its own copy and good stays as written.
std::string with_u32(std::string bytes, std::size_t at, std::uint32_t value) {
    testkit::put_le32(bytes, at, value);
    return bytes;
}

std::string with_u16(std::string bytes, std::size_t at, std::uint16_t value) {
    testkit::put_le16(bytes, at, value);
    return bytes;
}

// Width and height, at offsets 18 and 22, both set to 100000 over run-length data made for 8 x 8:
// more pixels than so short a file could encode.
std::string rle_huge_picture() {
    testkit::BmpOptions rle;
    rle.rle8 = true;
    std::string bytes = testkit::bmp_bytes(a_alone(), rle);
    testkit::put_le32(bytes, 18, 100000);
    testkit::put_le32(bytes, 22, 100000);
    return bytes;
}

TEST(Convert, RejectedRecordsAreReportedAndSkipped) {
    const std::string good = a_bytes();
    // Height at offset 22 set to -8 makes a top-down picture, which with RLE8 gets the compression
    // message.
    const std::string rle_top_down =
        with_u32(testkit::bmp_bytes(a_alone(), bmp_options(false, 40, true)), 22, static_cast<std::uint32_t>(-8));
    // The order of some cases shows which check wins: the bit depth is judged before compression,
    // and the rectangle before the file's length.
    Rejection cases[] = {
        {"empty file", "", "0 0 8 8", kNotBmp},
        {"no BM signature", with_u16(good, 0, 0x4D58), "0 0 8 8", kNotBmp},
        {"shorter than 54 bytes", good.substr(0, 53), "0 0 8 8", kNotBmp},
        {"20-byte header", with_u32(good, 14, 20), "0 0 8 8", kNotBmp},
        {"header past the end", with_u32(good, 14, 1000), "0 0 8 8", kNotBmp},
        {"height INT32_MIN", with_u32(good, 22, 0x80000000u), "0 0 8 8", kNotBmp},
        // True colour is read: an 8-bit file's rows are too few for 16 or 24 bits.
        {"16 bits", with_u16(good, 28, 16), "0 0 8 8", kCutShort},
        {"3 bits", with_u16(good, 28, 3), "0 0 8 8", kNot256Colours},
        {"24 bits", with_u16(good, 28, 24), "0 0 8 8", kCutShort},
        {"depth before compression", with_u16(with_u32(good, 30, 2), 28, 3), "0 0 8 8", kNot256Colours},
        {"RLE4 at 16 bits", with_u16(with_u32(good, 30, 2), 28, 16), "0 0 8 8", kCompressed},
        {"RLE4", with_u32(good, 30, 2), "0 0 8 8", kCompressed},
        {"bit fields", with_u32(good, 30, 3), "0 0 8 8", kCompressed},
        {"RLE8 top-down", rle_top_down, "0 0 8 8", kCompressed},
        {"left of the picture", good, "-1 0 8 8", kOutsidePicture},
        {"above the picture", good, "0 -1 8 8", kOutsidePicture},
        {"past the right edge", good, "1 0 8 8", kOutsidePicture},
        {"last cell past the bottom", good, "0 0 8 9", kOutsidePicture},
        {"picture with no pixels", with_u32(good, 18, 0), "0 0 8 8", kOutsidePicture},
        {"negative picture width", with_u32(good, 18, 0xFFFFFFF8u), "0 0 8 8", kOutsidePicture},
        {"rectangle before length", good.substr(0, good.size() - 1), "0 0 16 8", kOutsidePicture},
        {"pixel area one byte short", good.substr(0, good.size() - 1), "0 0 8 8", kCutShort},
        {"pixel offset past the end", with_u32(good, 10, 0xFFFFFFFFu), "0 0 8 8", kCutShort},
        {"RLE8 larger than its file could hold", rle_huge_picture(), "0 0 8 8", kCutShort},
    };
    // The bad record is named bad.bin, so even when refused it switches the binary stream on, and
    // bad.bin then receives ok's map and the pattern table.
    for (const Rejection& c : cases) {
        testkit::ScratchDir dir;
        dir.write("bad.bmp", c.file);
        dir.write("a.bmp", good);
        dir.write("tilejob.txt", "bad.bmp " + c.rectangle + " bad.bin\na.bmp 0 0 8 8 ok\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        // The not-256-colours message is printed without the file name in front of it.
        std::string expected_message = c.message == kNot256Colours ? kNot256Colours : "bad.bmp" + c.message;
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.output, expected_message + "\n") << c.what;
        // Nothing of the bad record reaches output.txt, only ok's block and the patterns blank and
        // A.
        EXPECT_EQ(dir.read("output.txt"), testkit::record_text("ok", testkit::default_palette(), {{1}}, 1, 1) +
                                              testkit::pattern_block({kBlankWords, kAWords}))
            << c.what;
        EXPECT_EQ(dir.read("bad.bin"), testkit::le_bytes({1}) + std::string(32, '\0') +
                                           testkit::le_bytes(Words(kAWords.begin(), kAWords.end())))
            << c.what;
    }
}

}  // namespace
