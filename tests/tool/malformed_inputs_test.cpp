// Hand-made malformed inputs a fuzzer is slow to reach, each run through the
// built tool: every one must end in its defined message and exit status, or
// in a correct conversion. (The plain rejections, a bitmap that is a
// directory and an uncreatable binary file are in convert_files_test.cpp.)
#include <gtest/gtest.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "system/memory.h"
#include "testkit/bmp_writer.h"
#include "testkit/expected_text.h"
#include "testkit/message_bytes.h"
#include "testkit/run_tool.h"

namespace {

using testkit::Picture;
using testkit::Words;

// The messages' Shift_JIS bytes, after the file name.
using testkit::shift_jis::kCompressed;
using testkit::shift_jis::kCutShort;
using testkit::shift_jis::kIndexAbove15;
using testkit::shift_jis::kIndexAbove15After;
using testkit::shift_jis::kNoName;
using testkit::shift_jis::kNotBmp;
using testkit::shift_jis::kNotFound;
using testkit::shift_jis::kOutOfMemory;
using testkit::shift_jis::kOutsidePicture;
using testkit::shift_jis::kSameName;


const std::string kOnlyBlankPattern = testkit::pattern_block({{}});

// 16 x 16, every cell different, so a conversion that read the wrong rows or
// a wrong offset shows in the map and the patterns.
Picture four_cells() {
    Picture picture = testkit::blank_picture(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>((x * 3 + y * 5 + (x / 8) * 7) % 16);
        }
    }
    return picture;
}

testkit::BmpOptions with_storage(bool top_down, bool rle8) {
    testkit::BmpOptions options;
    options.top_down = top_down;
    options.rle8 = rle8;
    return options;
}

std::string with_u32(std::string bytes, std::size_t at, std::uint32_t value) {
    testkit::put_le32(bytes, at, value);
    return bytes;
}

struct Outcome {
    int status = 0;
    std::string output;       // standard output
    std::string output_text;  // output.txt
};

Outcome run_job(const std::map<std::string, std::string>& files, const std::string& job_list) {
    testkit::ScratchDir dir;
    for (const auto& [name, bytes] : files) {
        dir.write(name, bytes);
    }
    dir.write("tilejob.txt", job_list);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    return {run.status, run.output, dir.read("output.txt")};
}

// A rejected record writes nothing; the run completes with the blank pattern.
void expect_rejected(const Outcome& outcome, const std::string& message, const std::string& what) {
    EXPECT_EQ(outcome.status, 0) << what;
    EXPECT_EQ(outcome.output, "bad.bmp" + message + "\n") << what;
    EXPECT_EQ(outcome.output_text, kOnlyBlankPattern) << what;
}

TEST(MalformedBitmap, AHeaderCutAtEveryLengthIsRejected) {
    const std::string whole = testkit::bmp_bytes(four_cells());
    ASSERT_EQ(whole.substr(10, 4), std::string("\x76\0\0\0", 4));  // pixels at 118
    for (std::size_t length = 0; length <= 118; ++length) {
        Outcome outcome = run_job({{"bad.bmp", whole.substr(0, length)}}, "bad.bmp 0 0 8 8 cut\n");
        // Past the 54 bytes of the headers the file reads as a picture whose
        // pixels are missing.
        expect_rejected(outcome, length < 54 ? kNotBmp : kCutShort, "length " + std::to_string(length));
    }
}

TEST(MalformedBitmap, APixelAreaOneByteShortStillConvertsTheCellsItHolds) {
    // The missing byte is the last pixel of the last stored row: the top row
    // of a bottom-up picture, the bottom row of a top-down one.
    struct Case {
        const char* what;
        bool top_down;
        const char* rectangle;
        bool converts;
    };
    const Case cases[] = {
        {"bottom-up, bottom cells", false, "0 8 16 8", true},
        {"bottom-up, top cells", false, "0 0 16 8", false},
        {"top-down, top cells", true, "0 0 16 8", true},
        {"top-down, bottom cells", true, "0 8 16 8", false},
    };
    for (const Case& c : cases) {
        std::string whole = testkit::bmp_bytes(four_cells(), with_storage(c.top_down, false));
        std::string job = std::string("bad.bmp ") + c.rectangle + " part\n";
        Outcome outcome = run_job({{"bad.bmp", whole.substr(0, whole.size() - 1)}}, job);
        if (c.converts) {
            Outcome from_whole = run_job({{"bad.bmp", whole}}, job);
            ASSERT_EQ(from_whole.status, 0) << c.what;
            EXPECT_EQ(outcome.status, 0) << c.what;
            EXPECT_EQ(outcome.output, "") << c.what;
            EXPECT_EQ(outcome.output_text, from_whole.output_text) << c.what;
        } else {
            expect_rejected(outcome, kCutShort, c.what);
        }
    }
}

TEST(MalformedBitmap, AnRle8PictureWithItsDataPastTheEndReadsAsBlank) {
    // Run-length data that stops early leaves the rest of the picture at
    // index 0; data that is not there at all stops at once.
    std::string file = with_u32(testkit::bmp_bytes(four_cells(), with_storage(false, true)), 10, 0xFFFFFFFFu);
    Outcome outcome = run_job({{"bad.bmp", file}}, "bad.bmp 0 0 16 16 r\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.output_text,
              testkit::record_text("r", testkit::default_palette(), {{0, 0}, {0, 0}}, 2, 2) + kOnlyBlankPattern);
}

TEST(MalformedBitmap, ExtremePictureSizesAreRejected) {
    constexpr std::uint32_t kMinusOne = 0xFFFFFFFFu;
    constexpr std::uint32_t kMin = 0x80000000u;
    constexpr std::uint32_t kMax = 0x7FFFFFFFu;
    struct Case {
        const char* what;
        bool rle8;
        std::size_t field;  // 18 width, 22 height
        std::uint32_t value;
        const std::string& message;
    };
    // Width 0 and height INT32_MIN of a plain picture are among the plain
    // rejections.
    const Case cases[] = {
        {"width -1", false, 18, kMinusOne, kOutsidePicture},
        {"width INT32_MIN", false, 18, kMin, kOutsidePicture},
        {"width INT32_MAX", false, 18, kMax, kCutShort},
        {"height 0", false, 22, 0, kOutsidePicture},
        {"height -1", false, 22, kMinusOne, kOutsidePicture},
        {"height INT32_MAX", false, 22, kMax, kCutShort},
        {"RLE8 width 0", true, 18, 0, kOutsidePicture},
        {"RLE8 width -1", true, 18, kMinusOne, kOutsidePicture},
        {"RLE8 width INT32_MIN", true, 18, kMin, kOutsidePicture},
        {"RLE8 width INT32_MAX", true, 18, kMax, kCutShort},
        {"RLE8 height 0", true, 22, 0, kOutsidePicture},
        {"RLE8 height -1", true, 22, kMinusOne, kCompressed},
        {"RLE8 height INT32_MIN", true, 22, kMin, kNotBmp},
        {"RLE8 height INT32_MAX", true, 22, kMax, kCutShort},
    };
    for (const Case& c : cases) {
        std::string file =
            with_u32(testkit::bmp_bytes(four_cells(), with_storage(false, c.rle8)), c.field, c.value);
        expect_rejected(run_job({{"bad.bmp", file}}, "bad.bmp 0 0 8 8 big\n"), c.message, c.what);
    }
}

// Whether an allocation the machine cannot grant reaches the tool as a
// failure it can handle. ASan's and valgrind's allocators end the process
// instead, and with overcommit always on the kernel grants the memory and
// kills the process once it is touched.
bool allocation_failure_is_reported() {
#ifdef __SANITIZE_ADDRESS__
    return false;
#endif
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos) {
        return false;
    }
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    int mode = 0;
    return !(overcommit >> mode) || mode != 1;
}

// RAM plus swap in bytes, 0 when unknown. Where there is no /proc/meminfo
// (Windows, macOS), as the system tells the tool.
std::uintmax_t machine_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uintmax_t kib = 0;
    std::uintmax_t total = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemTotal:" || key == "SwapTotal:") {
            total += kib * 1024;
        }
        meminfo.ignore(64, '\n');
    }
    return total != 0 ? total : tileconv::machine_memory_bytes();
}

// Memory is the machine's fault, not the job's: the run ends, so that a
// build calling the tool never goes on with an output that lacks a record.
TEST(MalformedBitmap, AFileOrPictureTooLargeForMemoryEndsTheRun) {
    if (!allocation_failure_is_reported()) {
        GTEST_SKIP() << "this allocator ends the process on a failed allocation";
    }
    // Sparse files: one of 1 TiB, and run-length data of zeros for a picture
    // of twice the machine's memory, no more pixels than the file could encode,
    // with a record that needs the whole picture.
    std::uintmax_t rle_size = (machine_memory() / 128 / 65536 + 1) * 65536;
    auto rle_height = static_cast<std::uint32_t>(rle_size / 256);
    std::string rle_header = testkit::bmp_bytes(testkit::blank_picture(8, 8), with_storage(false, true));
    rle_header = with_u32(with_u32(rle_header, 18, 65536), 22, rle_height);
    const struct {
        const char* what;
        std::string start;
        std::uintmax_t size;
        std::string record;
    } cases[] = {
        {"a 1 TiB file", testkit::bmp_bytes(four_cells()), std::uintmax_t{1} << 40, "0 0 8 8"},
        {"an RLE8 picture of twice the memory", rle_header, rle_size, "0 0 65536 " + std::to_string(rle_height)},
    };
    ASSERT_GT(machine_memory(), 0u);
    for (const auto& c : cases) {
        testkit::ScratchDir dir;
        dir.write("bad.bmp", c.start);
        std::error_code error;
        testkit::resize_file(dir.path / "bad.bmp", c.size, error);
        if (error) {
            GTEST_SKIP() << "no sparse file of " << c.size << " bytes here: " << error.message();
        }
        dir.write("p.bmp", testkit::bmp_bytes(testkit::blank_picture(8, 8)));
        dir.write("tilejob.txt", "bad.bmp " + c.record + " big\np.bmp 0 0 8 8 ok\n");
        testkit::ToolRun run = testkit::run_tileconv(dir);
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(run.output, "bad.bmp" + kOutOfMemory + "\n") << c.what;
        EXPECT_EQ(dir.read("output.txt"), "") << c.what;
    }
    // Only the cells' part of a run-length picture is decoded, so a small
    // record of that same picture converts.
    testkit::ScratchDir dir;
    dir.write("bad.bmp", rle_header);
    std::error_code error;
    testkit::resize_file(dir.path / "bad.bmp", rle_size, error);
    ASSERT_FALSE(error) << error.message();
    dir.write("tilejob.txt", "bad.bmp 8 16 8 8 small\n");
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(dir.read("output.txt"),
              testkit::record_text("small", testkit::default_palette(), {{0}}, 1, 1) + kOnlyBlankPattern);
}

// Under a real limit on its address space, set before the tool starts, a
// pool that cannot grow ends the run with its message and status 255, never
// with a signal, and output.txt keeps the start of what a complete run
// writes.
TEST(MalformedBitmap, APoolThatCannotGrowEndsTheRunWithItsMessage) {
#if defined(TILECONV_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "under an emulator the address-space limit falls on the emulator, not on the tool";
#endif
    if (!allocation_failure_is_reported()) {
        GTEST_SKIP() << "this allocator ends the process on a failed allocation";
    }
    if (!testkit::memory_limits_hold()) {
        GTEST_SKIP() << "this system does not keep a process's memory limit (Wine takes a job object's "
                        "limit and keeps none of it)";
    }
    std::mt19937 random(3);
    const std::string picture = testkit::bmp_bytes(testkit::random_picture(1024, 1016, 15, random));
    testkit::ScratchDir complete;
    complete.write("big.bmp", picture);
    complete.write("tilejob.txt", "big.bmp 0 0 1024 1016 big\n");
    ASSERT_EQ(testkit::run_tileconv(complete).status, 0);
    // The least address space in which the tool completes an empty job, in
    // steps of 256 KiB, plus 1 MiB: room for the picture's buffers and the
    // pool's first memory, not for its large block.
    testkit::ScratchDir empty;
    empty.write("tilejob.txt", "");
    std::uint64_t base = 1 << 20;
    while (testkit::run_tileconv_in_address_space(empty, base).status != 0) {
        base += 256 << 10;
        ASSERT_LT(base, std::uint64_t{1} << 32);
    }
    testkit::ScratchDir dir;
    dir.write("big.bmp", picture);
    dir.write("tilejob.txt", "big.bmp 0 0 1024 1016 big\n");
    testkit::ToolRun run = testkit::run_tileconv_in_address_space(dir, base + (1 << 20));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "big.bmp" + kOutOfMemory + "\n");
    std::string text = dir.read("output.txt");
    EXPECT_LT(text.size(), complete.read("output.txt").size());
    EXPECT_EQ(complete.read("output.txt").compare(0, text.size(), text), 0);
}

TEST(MalformedBitmap, ANamedPipeIsNotWaitedFor) {
    testkit::ScratchDir dir;
#if defined(_WIN32)
    // Windows keeps named pipes out of folders, under \\.\pipe\, where a
    // job list can name one as well. The tool connects at once to a pipe
    // that waits for a client; reading it would wait for this end to write.
    std::string name = "\\\\.\\pipe\\" + dir.path.filename().string();
    HANDLE pipe_end =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe_end, INVALID_HANDLE_VALUE);
    auto release = [&] { DisconnectNamedPipe(pipe_end); };
#else
    std::string name = "pipe.bmp";
    std::string pipe = (dir.path / name).string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto release = [&] {
        int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
    };
#endif
    dir.write("tilejob.txt", name + " 0 0 8 8 x\n");
    // Were the tool to wait for a writer, this one would release it after
    // ten seconds, and the test would fail instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> had_to_release{false};
    std::thread watchdog([&] {
        for (int tenth = 0; tenth < 100 && !done; ++tenth) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!done) {
            had_to_release = true;
            release();
        }
    });
    testkit::ToolRun run = testkit::run_tileconv(dir);
    done = true;
    watchdog.join();
#if defined(_WIN32)
    CloseHandle(pipe_end);
#endif
    EXPECT_FALSE(had_to_release);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, name + kNotFound + "\n");
}

TEST(MalformedJobList, AJobListTooLargeForMemoryEndsTheRunAtOnce) {
    if (!allocation_failure_is_reported()) {
        GTEST_SKIP() << "this allocator ends the process on a failed allocation";
    }
    testkit::ScratchDir dir;
    dir.write("tilejob.txt", "p.bmp 0 0 8 8 x\n");
    std::error_code error;
    testkit::resize_file(dir.path / "tilejob.txt", std::uintmax_t{1} << 40, error);
    if (error) {
        GTEST_SKIP() << "no sparse file of 1 TiB here: " << error.message();
    }
    testkit::ToolRun run = testkit::run_tileconv(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "tilejob.txt" + kOutOfMemory + "\n");
    EXPECT_FALSE(dir.exists("output.txt"));
}

TEST(MalformedJobList, OddTokensEndInTheirDefinedOutcome) {
    const std::string blank = testkit::bmp_bytes(testkit::blank_picture(8, 8));
    // Colour index 16 at a half row's left end: its upper bits are lost, the
    // cell converts as blank, and the record is told of it.
    testkit::Picture index_16 = testkit::blank_picture(8, 8);
    index_16.at(0, 0) = 16;
    const std::string pixel_16_note = "q.bmp" + kIndexAbove15 + "16 (0, 0)" + kIndexAbove15After + "\n";
    const std::string megabyte_name(1 << 20, 'Q');
    const std::string megabyte_path(1 << 20, 'p');
    const Words palette = testkit::default_palette();
    const std::string converted_blank_cell = testkit::record_text("na", palette, {{0}}, 1, 1);
    struct Case {
        const char* what;
        std::string job_list;
        int status;
        std::string output;
        std::string output_text;
    };
    const Case cases[] = {
        {"a 1 MB token as the bitmap name", megabyte_path, 255, megabyte_path + kNotFound + "\n", ""},
        {"a 1 MB number saturates", "p.bmp " + std::string(1 << 20, '9') + " 0 8 8 big\n", 0,
         "p.bmp" + kOutsidePicture + "\n", kOnlyBlankPattern},
        {"a 1 MB name is written whole", "p.bmp 0 0 8 8 " + megabyte_name, 0, "",
         testkit::record_text(megabyte_name, palette, {{0}}, 1, 1) + kOnlyBlankPattern},
        {"NUL bytes end the stored names", std::string("p.bmp\0junk 0 0 8 8 na\0me\n", 25), 0, "",
         converted_blank_cell + kOnlyBlankPattern},
        {"a bitmap name of NUL bytes is empty", std::string("\0\0 0 0 8 8 x\n", 13), 255, kNotFound + "\n", ""},
        // The NUL stops the width's scan: the record keeps width 0 and the
        // empty name, and "\0" 8 8 starts the next record.
        {"a NUL inside a number",
         std::string("p.bmp 0 0\0"
                     "8 8 x\n",
                     16),
         255, "p.bmp" + kNoName + "\n" + kNotFound + "\n", testkit::record_text("", palette, {}, 0, 0)},
        // Names that make C identifiers twice, or none: converted as they
        // stand, and told of after the record's blocks.
        {"a first record cut short has no name", "p.bmp 0 0 8 8\n", 0, "p.bmp" + kNoName + "\n",
         testkit::record_text("", palette, {{0}}, 1, 1) + kOnlyBlankPattern},
        {"a last record cut short keeps the name before", "p.bmp 0 0 8 8 na\np.bmp 0 0 8 8\n", 0,
         "na" + kSameName + "\n", converted_blank_cell + converted_blank_cell + kOnlyBlankPattern},
        {"a name given again, told after the pixel's note",
         "p.bmp 0 0 8 8 na\np.bmp 0 0 8 8 nb\nq.bmp 0 0 8 8 na\np.bmp 0 0 8 8 na\n", 0,
         pixel_16_note + "na" + kSameName + "\n" + "na" + kSameName + "\n",
         converted_blank_cell + testkit::record_text("nb", palette, {{0}}, 1, 1) + converted_blank_cell +
             converted_blank_cell + kOnlyBlankPattern},
        {"a skipped record's name is not taken", "p.bmp 8 0 8 8 na\np.bmp 0 0 8 8 na\n", 0,
         "p.bmp" + kOutsidePicture + "\n", converted_blank_cell + kOnlyBlankPattern},
        {"a path into a folder that does not exist", "nodir/p.bmp 0 0 8 8 x\n", 255,
         "nodir/p.bmp" + kNotFound + "\n", ""},
        {"a path through a file", "p.bmp/p.bmp 0 0 8 8 x\n", 255, "p.bmp/p.bmp" + kNotFound + "\n", ""},
    };
    for (const Case& c : cases) {
        Outcome outcome = run_job({{"p.bmp", blank}, {"q.bmp", testkit::bmp_bytes(index_16)}}, c.job_list);
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_EQ(outcome.output, c.output) << c.what;
        EXPECT_EQ(outcome.output_text, c.output_text) << c.what;
    }
}

}  // namespace
