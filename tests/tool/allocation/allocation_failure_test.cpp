// A whole conversion run in this process with its N-th allocation made to
// fail, for N = 1, 2, 3, ... until a run makes no more allocations than N:
// every run ends with the out-of-memory message naming the file concerned
// and a status that is not success, and leaves a prefix of the complete
// run's files. Memory is the machine's: no record is left out of a run that
// passes for complete.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/run.h"
#include "failing_allocator.h"
#include "testkit/bmp_writer.h"
#include "testkit/png_writer.h"
#include "testkit/message_bytes.h"
#include "testkit/run_tool.h"

namespace {

// "メモリが足りません"
const std::string kOutOfMemory = testkit::shift_jis::kOutOfMemory + "\n";

// a.bmp named twice in a row is held whole for its second record; c.png is
// decoded whole and kept.
const char* const kJob =
    "a.bmp 0 0 256 128 plain\n"
    "a.bmp 8 8 64 64 again\n"
    "b.bmp 0 0 128 128 runs.bin\n"
    "c.png 0 0 256 128 indexed\n";

// The status given to a run that let an exception out.
constexpr int kEscaped = 1000;

struct RunFiles {
    int status = -1;
    std::string output;  // standard output
    std::string text;    // output.txt
    std::string binary;  // runs.bin
    bool has_text = false;
};

// Random cells: 1280 distinct patterns over the three records, so the pool
// outgrows its first memory and moves.
void write_job(const testkit::ScratchDir& dir) {
    std::mt19937 random(7);
    testkit::BmpOptions rle;
    rle.rle8 = true;
    dir.write("a.bmp", testkit::bmp_bytes(testkit::random_picture(256, 128, 15, random)));
    dir.write("b.bmp", testkit::bmp_bytes(testkit::random_picture(128, 128, 15, random), rle));
    dir.write("c.png", testkit::png_bytes(testkit::random_picture(256, 128, 15, random)));
    dir.write("tilejob.txt", kJob);
}

// This process's standard output sent to a file of the current folder, for
// as long as it lives. The tool writes to the system's standard output (the
// descriptor on POSIX, the standard handle on Windows), not through stdio.
class CaughtStandardOutput {
public:
    explicit CaughtStandardOutput(const char* file) {
        std::fflush(stdout);
#if defined(_WIN32)
        saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
        caught_ = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, caught_);
#else
        saved_ = dup(STDOUT_FILENO);
        int caught = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(caught, STDOUT_FILENO);
        close(caught);
#endif
    }
    ~CaughtStandardOutput() {
        std::fflush(stdout);
#if defined(_WIN32)
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        CloseHandle(caught_);
#else
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
#endif
    }
    CaughtStandardOutput(const CaughtStandardOutput&) = delete;
    CaughtStandardOutput& operator=(const CaughtStandardOutput&) = delete;

private:
#if defined(_WIN32)
    HANDLE saved_ = nullptr;
    HANDLE caught_ = nullptr;
#else
    int saved_ = -1;
#endif
};

// run_tool in `dir`, its standard output caught in a file there.
RunFiles run_in(const testkit::ScratchDir& dir, long failing_allocation, bool& failed) {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    RunFiles files;
    {
        CaughtStandardOutput caught("stdout.bin");
        testkit::fail_allocation(failing_allocation);
        try {
            files.status = tileconv::run_tool();
        } catch (...) {
            files.status = kEscaped;
        }
        failed = testkit::stop_failing();
    }
    std::filesystem::current_path(before);
    files.output = dir.read("stdout.bin");
    files.has_text = dir.exists("output.txt");
    files.text = dir.read("output.txt");
    files.binary = dir.read("runs.bin");
    return files;
}

RunFiles reference_run() {
    testkit::ScratchDir dir;
    write_job(dir);
    bool failed = false;
    return run_in(dir, 0, failed);
}

bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

TEST(AllocationFailure, EveryFailedAllocationEndsInItsMessage) {
    const RunFiles complete = reference_run();
    ASSERT_EQ(complete.status, 0);
    ASSERT_EQ(complete.output, "");
    long n = 1;
    int ended = 0;
    for (;; ++n) {
        testkit::ScratchDir dir;
        write_job(dir);
        bool failed = false;
        RunFiles run = run_in(dir, n, failed);
        if (!failed) {
            // Past the run's last allocation: the complete run.
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(run.text, complete.text);
            EXPECT_EQ(run.binary, complete.binary);
            break;
        }
        SCOPED_TRACE("allocation " + std::to_string(n) + ": " + run.output);
        std::string file = run.output.size() > kOutOfMemory.size()
                               ? run.output.substr(0, run.output.size() - kOutOfMemory.size())
                               : "";
        ASSERT_EQ(run.output, file + kOutOfMemory);
        EXPECT_TRUE(run.status == tileconv::kExitFailure || run.status == tileconv::kExitAborted) << run.status;
        EXPECT_TRUE(file == "tilejob.txt" || file == "output.txt" || file == "runs.bin" || file == "a.bmp" ||
                    file == "b.bmp" || file == "c.png");
        EXPECT_TRUE(is_prefix(run.text, complete.text));
        EXPECT_TRUE(is_prefix(run.binary, complete.binary));
        ++ended;
        ASSERT_LT(n, 100000);
    }
    std::printf("%ld allocations in a complete run, each of which ended the run when it failed\n", n - 1);
    EXPECT_GT(ended, 0);
}

}  // namespace
