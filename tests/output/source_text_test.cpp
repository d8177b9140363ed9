/*
 * Checks the writers that turn values, palettes, tile maps, size defines and the pattern pool into
 * C source text, and the binary word stream. Each text test writes through a real text-mode
 * OutStream into a scratch directory and compares the file's bytes, so every LF must come back as
 * CR LF. Each value is written as "0x%04X, ", eight characters, and the tests check that text
 * against snprintf and against whole expected blocks.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "output/binary_stream.h"
#include "output/source_text.h"
#include "out_buffer.h"
#include "pool/pattern_pool.h"
#include "pool/pool_kit.h"
#include "value_text.h"
#include "testkit/run_tool.h"

namespace tileconv {
namespace {

// Writes through a real text-mode stream into a scratch file and returns its
// bytes, so the CR LF rule is part of what is checked.
template <typename Write>
std::string written_text(Write write) {
    testkit::ScratchDir dir;
    std::string path = (dir.path / "out.txt").string();
    OutStream out;
    EXPECT_EQ(out_open(out, path, StreamMode::kText), Reason::kNone);
    write(out);
    EXPECT_EQ(out_close(out), Reason::kNone);
    return dir.read("out.txt");
}

TEST(SourceText, EveryValueIsWrittenAsPrintfWouldWriteIt) {
    // The counter is 32 bits wide because a 16-bit one would wrap at 0xFFFF and the loop would
    // never end.
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "0x%04X, ", value);
        char got[kValueTextSize];
        format_value(got, static_cast<std::uint16_t>(value));
        // got is compared as exactly kValueTextSize bytes against the eight-character snprintf
        // text, so format_value writes no terminating zero.
        ASSERT_EQ(std::string(got, kValueTextSize), expected) << value;
    }
}

TEST(SourceText, PaletteBlockIsTwoLinesOfEightValues) {
    ColourWord colours[16];
    for (int i = 0; i < 16; ++i) {
        // Every entry is i * 0x111 except entry 3, which is 0x018F, so the expected text shows
        // that value in its own slot with upper-case hex digits.
        colours[i] = static_cast<ColourWord>(i == 3 ? 0x018F : i * 0x111);
    }
    // The name is written unchanged after "pal_", dot included, as the expected text shows.
    std::string text = written_text([&](OutStream& out) { write_palette_block(out, "st.bin", colours); });
    EXPECT_EQ(text,
              "short pal_st.bin[]={\r\n"
              "\t0x0000, 0x0111, 0x0222, 0x018F, 0x0444, 0x0555, 0x0666, 0x0777, \r\n"
              "\t0x0888, 0x0999, 0x0AAA, 0x0BBB, 0x0CCC, 0x0DDD, 0x0EEE, 0x0FFF, \r\n"
              "};\r\n");
}

TEST(SourceText, MapBlockAndDefines) {
    std::string text = written_text([](OutStream& out) {
        write_map_begin(out, "m");
        write_map_row_begin(out);
        const std::int32_t words[] = {0xC001, 0x0000};
        write_map_words(out, words, 2);
        write_map_row_end(out);
        write_map_row_begin(out);  // a row with no cells
        write_map_row_end(out);
        write_map_end(out);
        // Each define is (value + 7) / 8 with division toward zero: 20 gives 27 / 8 = 3, 8 gives
        // 1, -9 gives -2 / 8 = 0, INT32_MAX gives 268435456 with no 32-bit wrap, and INT32_MIN
        // gives -2147483641 / 8 = -268435455.
        write_size_defines(out, "m", 20, 8);
        write_size_defines(out, "z", 0, -9);
        write_size_defines(out, "e", INT32_MAX, INT32_MIN);
    });
    EXPECT_EQ(text,
              "unsigned short m[]={\r\n"
              "\t0xC001, 0x0000, \r\n"
              "\t\r\n"
              "};\r\n"
              "#define W_m 3\r\n#define H_m 1\r\n"
              "#define W_z 0\r\n#define H_z 0\r\n"
              "#define W_e 268435456\r\n#define H_e -268435455\r\n");
}

TEST(SourceText, PatternBlockOfTheBlankPoolAlone) {
    // A fresh pool holds one blank pattern, written as sixteen zero words on two lines of eight,
    // with MAX_PCG 1.
    PatternPool pool = pool_init();
    std::string text = written_text([&](OutStream& out) { write_pattern_block(out, pool_patterns(pool)); });
    EXPECT_EQ(text, testkit::pattern_block({Pattern{}}));
    const std::string zeros = "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \r\n";
    EXPECT_EQ(text, "\r\n#define MAX_PCG 1\r\nunsigned short PCG_DAT[]={\r\n" + zeros + zeros + "};\r\n");
}

TEST(SourceText, LongTextCrossesTheBufferIntact) {
    std::string name(3 * kOutBufferSize, 'a');
    name[kOutBufferSize - 1] = '\n';  // an LF right at a buffer boundary
    std::string text = written_text([&](OutStream& out) {
        out_put_text(out, name);
        for (int i = 0; i < 40000; ++i) {
            const std::int32_t word = i;
            write_map_words(out, &word, 1);  // one value at a time, as across any boundary
        }
    });
    // The text stream inserts a CR before the LF at index kOutBufferSize - 1, so the expected text
    // is one byte longer than name; each of the 40000 words then adds eight bytes, the last being
    // 39999, which is 0x9C3F.
    std::string expected = name.substr(0, kOutBufferSize - 1) + "\r" + name.substr(kOutBufferSize - 1);
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(text.size(), expected.size() + 40000 * 8);
    EXPECT_EQ(text.substr(expected.size() + 39999 * 8), "0x9C3F, ");
}

// Writes one word through the same int32 array interface the map writer takes.
void binary_put_word(BinaryStream& binary, std::uint16_t word) {
    std::int32_t words[] = {word};
    binary_put_words(binary, words, 1);
}

TEST(SourceText, BinaryStreamPutsWordsLowByteFirst) {
    testkit::ScratchDir dir;
    BinaryStream binary;
    std::string path = (dir.path / "a.bin").string();
    ASSERT_EQ(open_binary_stream(binary, path), Reason::kNone);
    EXPECT_EQ(binary.binary_on, 1);
    binary_put_word(binary, 0xC001);
    binary_put_word(binary, 0x0A0D);  // no CR LF translation in binary mode
    ASSERT_EQ(close_binary_stream(binary), Reason::kNone);
    // 0xC001 is stored as 01 C0, and 0x0A0D as 0D 0A with no CR added.
    EXPECT_EQ(dir.read("a.bin"), std::string("\x01\xC0\x0D\x0A", 4));
}

}  // namespace
}  // namespace tileconv
