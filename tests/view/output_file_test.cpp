// Writing tileview's files: a file is finished whole or removed, and each
// failure reads in its one wording with its exit status.
#include "output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "messages.h"
#include "testkit/run_tool.h"

namespace {

using tileview::Failure;
using tileview::Problem;

// A file that fails, whether at creation, while writing or for the caller's own reason, must be
// gone under its name afterwards.
TEST(OutputFile, FinishedWholeOrRemoved) {
    testkit::ScratchDir dir;
    std::string whole = (dir.path / "whole.txt").string();
    ASSERT_FALSE(tileview::write_text_file(whole, "two\r\nlines\r\n").failed());
    EXPECT_EQ(dir.read("whole.txt"), "two\r\nlines\r\n");

    // The writer knows why it stopped (an encoder out of memory, say): the
    // bytes written so far go with the file.
    std::string cut = (dir.path / "cut.png").string();
    tileview::OutputFile file;
    ASSERT_FALSE(tileview::open_output_file(file, cut).failed());
    EXPECT_TRUE(tileview::write_output(file, "half", 4));
    // A non-empty reason turns a finish that would succeed into a failure. The text carries that
    // reason in place of a system message, and the four bytes already written are removed with the
    // file.
    Failure failed = tileview::finish_output_file(file, "out of memory");
    EXPECT_EQ(tileview::failure_text(failed), "cannot write " + cut + ": out of memory");
    EXPECT_FALSE(std::filesystem::exists(cut));

    std::string nowhere = (dir.path / "no-such-dir" / "x.html").string();
    failed = tileview::write_text_file(nowhere, "x");
    EXPECT_EQ(failed.problem, Problem::kCannotCreate);
    // rfind at position 0 checks only the prefix, because the system's message after it differs
    // between platforms.
    EXPECT_EQ(tileview::failure_text(failed).rfind("cannot create " + nowhere + ": ", 0), 0u)
        << tileview::failure_text(failed);

#if !defined(_WIN32)
    // A full disk: the writes are buffered, so the failure may come only at
    // the close; either way the name is removed.
    std::string full = (dir.path / "full.bmp").string();
    // Writes to /dev/full fail with ENOSPC. The link gives it a name inside the scratch directory,
    // and symlink_status looks at the link itself, so the check sees whether the name was removed,
    // not whether /dev/full exists.
    std::filesystem::create_symlink("/dev/full", full);
    failed = tileview::write_text_file(full, std::string(100000, 'x'));
    EXPECT_EQ(failed.problem, Problem::kCannotWrite);
    EXPECT_EQ(tileview::failure_text(failed), "cannot write " + full + ": " + std::strerror(ENOSPC));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(full)));
#endif
}

// kCommandLine and kNotInThisBuild exit with 2, every other problem listed here with 1, and an
// empty Failure with 0 and empty text.
TEST(Messages, EachFailureInItsWordingWithItsStatus) {
    struct Case {
        Failure failure;
        const char* text;
        int status;
    };
    // The texts take four shapes: the detail alone when no file is named, "file:line: detail" for
    // kMalformed, "file: detail" for kTooLarge, and for the rest a verb phrase, the name and the
    // detail.
    const Case cases[] = {
        {{}, "", 0},
        {{Problem::kCommandLine, "", 0, "unknown option -x"}, "unknown option -x", 2},
        {{Problem::kNotInThisBuild, "", 0, "--serve is not in this build"}, "--serve is not in this build", 2},
        {{Problem::kCannotOpen, "in.txt", 0, "No such file"}, "cannot open in.txt: No such file", 1},
        {{Problem::kCannotRead, "in.txt", 0, "Is a directory"}, "cannot read in.txt: Is a directory", 1},
        {{Problem::kCannotCreate, "o/a.bmp", 0, "Denied"}, "cannot create o/a.bmp: Denied", 1},
        {{Problem::kCannotCreateDirectory, "o", 0, "Not a directory"},
         "cannot create directory o: Not a directory",
         1},
        {{Problem::kCannotWrite, "standard output", 0, "Broken pipe"},
         "cannot write standard output: Broken pipe",
         1},
        {{Problem::kCannotDraw, "the pattern sheet", 0, "out of memory"},
         "cannot draw the pattern sheet: out of memory",
         1},
        {{Problem::kCannotListen, "", 0, "cannot listen at 127.0.0.1:80"}, "cannot listen at 127.0.0.1:80", 1},
        {{Problem::kMalformed, "output.txt", 7, "expected \"};\""}, "output.txt:7: expected \"};\"", 1},
        {{Problem::kTooLarge, "a.png", 0, "a picture of 1 x 2 pixels does not fit a PNG file"},
         "a.png: a picture of 1 x 2 pixels does not fit a PNG file",
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileview::failure_text(c.failure), c.text);
        EXPECT_EQ(tileview::exit_status_of(c.failure), c.status) << c.text;
    }
}

}  // namespace
