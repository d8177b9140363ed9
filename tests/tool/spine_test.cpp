// The built tileconv run in a scratch directory: the run as a whole, its
// files, its messages and its exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testkit/bmp_writer.h"
#include "testkit/png_writer.h"
#include "testkit/expected_text.h"
#include "testkit/message_bytes.h"
#include "testkit/run_tool.h"

namespace {

using testkit::Words;

const std::string kBlankPoolBlock = testkit::pattern_block({{}});

// The messages' Shift_JIS bytes, after the file name.
using testkit::shift_jis::kCannotCreate;
using testkit::shift_jis::kCannotWrite;
using testkit::shift_jis::kNotBmp;
using testkit::shift_jis::kNotFound;
using testkit::shift_jis::kTooManyPatterns;

TEST(Run, EmptyJobListWritesOnlyTheBlankPattern) {
    for (const char* job : {"", " \r\n\t\n",
                            "\x1A"
                            "a.bmp 0 0 8 8 x"}) {
        testkit::ScratchDir dir;
        dir.write("tilejob.txt", job);
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(dir.read("output.txt"),
                  "\r\n#define MAX_PCG 1\r\nunsigned short PCG_DAT[]={\r\n"
                  "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \r\n"
                  "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \r\n"
                  "};\r\n");
    }
}

// Files left by an earlier, longer run are emptied when opened, whether the
// run is complete or ends early.
TEST(Run, FilesOfALongerEarlierRunKeepNothingOfIt) {
    const std::string stale(300000, 'Z');
    struct Case {
        const char* job;
        int status;
        std::string output;
        std::string binary;
    } cases[] = {
        {"p.bmp 0 0 16 8 m.bin\n", 0,
         testkit::record_text("m.bin", testkit::default_palette(), {{0, 0}}, 2, 1) + kBlankPoolBlock,
         std::string(4 + 32, '\0')},
        {"p.bmp 0 0 16 8 m.bin\ngone.bmp 0 0 8 8 x\n", 255,
         testkit::record_text("m.bin", testkit::default_palette(), {{0, 0}}, 2, 1), std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        testkit::ScratchDir dir;
        dir.write("p.bmp", testkit::bmp_bytes(testkit::blank_picture(16, 8)));
        dir.write("output.txt", stale);
        dir.write("m.bin", stale);
        dir.write("tilejob.txt", c.job);
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, c.status) << c.job;
        EXPECT_EQ(dir.read("output.txt"), c.output) << c.job;
        EXPECT_EQ(dir.read("m.bin"), c.binary) << c.job;
    }
}

TEST(Run, MissingJobListCreatesNothing) {
    testkit::ScratchDir dir;
    dir.write("unrelated", "x");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "tilejob.txt" + kNotFound + "\n");
    EXPECT_FALSE(dir.exists("output.txt"));
}

TEST(Run, OutputThatCannotBeCreatedEndsTheRun) {
    testkit::ScratchDir dir;
    dir.write("tilejob.txt", "");
    std::filesystem::create_directory(dir.path / "output.txt");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "output.txt" + kCannotCreate + "\n");
}

TEST(Run, AFailedWriteIsReportedNotPassedOffAsSuccess) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no device that is always full, like /dev/full";
#endif
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    testkit::ScratchDir dir;
    dir.write("tilejob.txt", "");
    std::filesystem::create_symlink("/dev/full", dir.path / "output.txt");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "output.txt" + kCannotWrite + "\n");
}

// A 1024 x 1024 picture whose cells, in scan order, are numbered 1, 2, ...:
// word 0 of cell k is k and word 1 all pixels 15, so no two are mirrors of
// one another. The last cell is blank or numbered, as asked.
testkit::Picture numbered_cells(bool last_cell_blank) {
    testkit::Picture picture = testkit::blank_picture(1024, 1024);
    for (int i = 0; i < 16384; ++i) {
        if (i == 16383 && last_cell_blank) {
            break;
        }
        int k = i + 1;
        int x = (i % 128) * 8;
        int y = (i / 128) * 8;
        picture.at(x + 0, y) = static_cast<std::uint8_t>((k >> 4) & 0xF);
        picture.at(x + 1, y) = static_cast<std::uint8_t>(k & 0xF);
        picture.at(x + 2, y) = static_cast<std::uint8_t>((k >> 12) & 0xF);
        picture.at(x + 3, y) = static_cast<std::uint8_t>((k >> 8) & 0xF);
        for (int p = 4; p < 8; ++p) {
            picture.at(x + p, y) = 15;
        }
    }
    return picture;
}

std::string numbered_map_rows(int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i % 128 == 0) {
            text += "\t";
        }
        text += testkit::values({static_cast<std::uint16_t>(i + 1)});
        if (i % 128 == 127) {
            text += "\r\n";
        }
    }
    return text;
}

TEST(Run, APoolOf16384PatternsIsStillComplete) {
    testkit::ScratchDir dir;
    dir.write("big.bmp", testkit::bmp_bytes(numbered_cells(true)));
    dir.write("tilejob.txt", "big.bmp 0 0 1024 1024 big.bin\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    std::string text = dir.read("output.txt");
    EXPECT_NE(text.find("\r\n#define MAX_PCG 16384\r\n"), std::string::npos);
    std::string map = numbered_map_rows(16383);
    map += "0x0000, \r\n";
    EXPECT_NE(text.find("unsigned short big.bin[]={\r\n" + map + "};\r\n"), std::string::npos);
    // 16384 map words, then 16384 patterns of 32 bytes.
    EXPECT_EQ(dir.read("big.bin").size(), 16384u * 2 + 16384u * 32);
}

TEST(Run, ThePatternPastTheLimitEndsTheRunWhereItStands) {
    testkit::ScratchDir dir;
    dir.write("big.bmp", testkit::bmp_bytes(numbered_cells(false)));
    dir.write("tilejob.txt", "big.bmp 0 0 1024 1024 big.bin\nbig.bmp 0 0 8 8 never\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, kTooManyPatterns + "\n");
    std::string expected = testkit::record_text("big.bin", testkit::default_palette(), {}, 128, 128);
    expected.resize(expected.find("};\r\n#define W_"));  // the map stops mid-row
    expected += numbered_map_rows(16383);
    EXPECT_EQ(dir.read("output.txt"), expected);
    // The map words written until then, and no pattern words.
    EXPECT_EQ(dir.read("big.bin").size(), 16383u * 2);
}

// A record cut off at the limit never finishes its blocks, so it is not told
// of a pixel above 15 (here one whose upper bits are lost, leaving the
// patterns as they were).
TEST(Run, ARecordCutOffAtThePatternLimitIsNotToldOfAPixelAbove15) {
    testkit::Picture picture = numbered_cells(false);
    picture.at(0, 1) = 0x20;
    testkit::ScratchDir dir;
    dir.write("big.bmp", testkit::bmp_bytes(picture));
    dir.write("tilejob.txt", "big.bmp 0 0 1024 1024 big\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, kTooManyPatterns + "\n");
}

// A record whose picture is the binary file it (or an earlier record) sends
// its words to: the file was emptied when the stream opened on it, so the
// picture read next is empty, not the old file.
TEST(Run, ARecordThatReadsItsOwnBinaryFileFindsItEmpty) {
    const std::string old_picture = testkit::bmp_bytes(testkit::blank_picture(8, 8));
    const std::string blank_cell_x = testkit::record_text("x", testkit::default_palette(), {{0}}, 1, 1);
    struct Case {
        const char* job;
        std::string output_txt;
        std::string binary;
    } cases[] = {
        // This record switches the stream to map.bin, then reads it.
        {"map.bin 0 0 8 8 map.bin\np.bmp 0 0 8 8 x\n", blank_cell_x + kBlankPoolBlock, std::string(2 + 32, '\0')},
        // An earlier record's words still wait in the stream's buffer.
        {"p.bmp 0 0 8 8 map.bin\nmap.bin 0 0 8 8 x\n",
         testkit::record_text("map.bin", testkit::default_palette(), {{0}}, 1, 1) + kBlankPoolBlock,
         std::string(2 + 32, '\0')},
    };
    for (const Case& c : cases) {
        testkit::ScratchDir dir;
        dir.write("map.bin", old_picture);
        dir.write("p.bmp", testkit::bmp_bytes(testkit::blank_picture(8, 8)));
        dir.write("tilejob.txt", c.job);
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0) << c.job;
        EXPECT_EQ(run.output, "map.bin" + kNotBmp + "\n") << c.job;
        EXPECT_EQ(dir.read("output.txt"), c.output_txt) << c.job;
        EXPECT_EQ(dir.read("map.bin"), c.binary) << c.job;
    }
}

// A picture kept from earlier records is read afresh once the run's own
// binary stream writes over its file.
TEST(Run, APictureKeptFromEarlierRecordsIsReadAfreshOnceTheRunWritesOverIt) {
    const testkit::Picture blank = testkit::blank_picture(8, 8);
    const Words palette = testkit::default_palette();
    for (const std::string& old_picture : {testkit::bmp_bytes(blank), testkit::png_bytes(blank)}) {
        testkit::ScratchDir dir;
        dir.write("map.bin", old_picture);
        dir.write("p.bmp", testkit::bmp_bytes(blank));
        dir.write("tilejob.txt",
                  "map.bin 0 0 8 8 x\nmap.bin 0 0 8 8 y\np.bmp 0 0 8 8 map.bin\nmap.bin 0 0 8 8 z\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "map.bin" + kNotBmp + "\n");
        EXPECT_EQ(dir.read("output.txt"), testkit::record_text("x", palette, {{0}}, 1, 1) +
                                              testkit::record_text("y", palette, {{0}}, 1, 1) +
                                              testkit::record_text("map.bin", palette, {{0}}, 1, 1) +
                                              kBlankPoolBlock);
        EXPECT_EQ(dir.read("map.bin"), std::string(2 + 32, '\0'));
    }
}

bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// Killed at a moment of its own choosing over the files of a longer earlier
// run, the tool leaves the start of what it would have written and nothing
// of the earlier files.
TEST(Run, ARunKilledPartWayLeavesAPrefixOfItsOutput) {
    const std::string picture = testkit::bmp_bytes(numbered_cells(true));
    const std::string job = "big.bmp 0 0 1024 512 first\nbig.bmp 0 0 1024 1024 big.bin\n";
    testkit::ScratchDir complete;
    complete.write("big.bmp", picture);
    complete.write("tilejob.txt", job);
    ASSERT_EQ(testkit::run_tileconv(complete).status, 0);
    const std::string full_text = complete.read("output.txt");
    const std::string full_binary = complete.read("big.bin");

    const std::string stale(full_text.size() + 100000, 'Z');
    for (int delay_us : {0, 200, 1000, 3000}) {
        testkit::ScratchDir dir;
        dir.write("big.bmp", picture);
        dir.write("tilejob.txt", job);
        dir.write("output.txt", stale);
        dir.write("big.bin", stale);
        testkit::StartedTool tool(dir);
        ASSERT_TRUE(tool.started());
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits until the tool has touched output.txt (emptied it, or written
        // its first bytes over the old ones), then lets it run a little.
        auto untouched = [&] {
            std::ifstream file(dir.path / "output.txt", std::ios::binary);
            return std::filesystem::file_size(dir.path / "output.txt") >= stale.size() && file.get() == 'Z';
        };
        while (tool.running() && untouched() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        tool.kill();
        std::string text = dir.read("output.txt");
        EXPECT_TRUE(is_prefix(text, full_text)) << "after " << delay_us << " us: " << text.size() << " bytes";
        EXPECT_EQ(text.find('Z'), std::string::npos) << delay_us;
        if (dir.exists("big.bin") && dir.read("big.bin") != stale) {
            EXPECT_TRUE(is_prefix(dir.read("big.bin"), full_binary)) << delay_us;
        }
    }
}

}  // namespace
