// The built tileconv given arguments: help, the version and anything else
// are answered before the job list is read or output.txt is touched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"

namespace {

std::string unknown(const std::string& argument) {
    return "tileconv: unknown argument '" + argument + "'; tileconv takes none (try 'tileconv --help')\n";
}

// A folder where a run would convert a record, rewrite output.txt and make
// m.bin: none of it may happen.
struct JobFolder {
    testkit::ScratchDir dir;
    std::filesystem::file_time_type then;
    JobFolder() {
        dir.write("p.bmp", testkit::bmp_bytes(testkit::blank_picture(8, 8)));
        dir.write("tilejob.txt", "p.bmp 0 0 8 8 m.bin\n");
        dir.write("output.txt", "the user's own output\r\n");
        then = std::filesystem::last_write_time(dir.path / "output.txt") - std::chrono::hours(24 * 400);
        std::filesystem::last_write_time(dir.path / "output.txt", then);
    }
    void expect_untouched(const std::string& what) const {
        EXPECT_EQ(dir.read("output.txt"), "the user's own output\r\n") << what;
        EXPECT_EQ(std::filesystem::last_write_time(dir.path / "output.txt"), then) << what;
        EXPECT_FALSE(dir.exists("m.bin")) << what;
    }
};

TEST(CommandLine, AnswersWithoutReadingOrWriting) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // the whole of it, or for help its first line
    } cases[] = {
        {{"--help"}, 0, "Usage: tileconv\n"},
        {{"-h"}, 0, "Usage: tileconv\n"},
        {{"--version", "-h"}, 0, "Usage: tileconv\n"},
        {{"--version"}, 0, "tileconv 1.0\n"},
        {{"oops"}, 2, unknown("oops")},
        {{"tilejob.txt"}, 2, unknown("tilejob.txt")},
        {{"--help", "--verbose"}, 2, unknown("--verbose")},
        {{"-H"}, 2, unknown("-H")},
        {{""}, 2, unknown("")},
    };
    for (const Case& c : cases) {
        std::string what = ::testing::PrintToString(c.arguments);
        JobFolder folder;
        testkit::ToolRun run = testkit::run_program(folder.dir.path, TILECONV_EXE, c.arguments);
        EXPECT_EQ(run.status, c.status) << what;
        if (c.output.starts_with("Usage")) {
            EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << what;
        } else {
            EXPECT_EQ(run.output, c.output) << what;
        }
        folder.expect_untouched(what);
    }
}

// The usage reads on any terminal: ASCII lines within 80 columns, saying
// what is read and written, how it ends and where the manual is.
TEST(CommandLine, UsageIsShortAsciiAndSaysWhatMatters) {
    JobFolder folder;
    testkit::ToolRun run = testkit::run_program(folder.dir.path, TILECONV_EXE, {"--help"});
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LT(line.size(), 80u) << line;
        for (unsigned char c : line) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
        }
    }
    for (const char* words :
         {"tilejob.txt", "output.txt", ".bin", "current directory", "--version", " 2 bad", "man tileconv"}) {
        EXPECT_NE(run.output.find(words), std::string::npos) << words;
    }
}

// No arguments: the conversion, as always.
TEST(CommandLine, NoArgumentsRunsTheJob) {
    JobFolder folder;
    testkit::ToolRun run = testkit::run_program(folder.dir.path, TILECONV_EXE, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(folder.dir.read("output.txt"), "the user's own output\r\n");
    EXPECT_TRUE(folder.dir.exists("m.bin"));
}

}  // namespace
