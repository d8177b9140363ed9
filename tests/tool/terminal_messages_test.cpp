// Messages on a terminal: UTF-8 text when the terminal's locale says UTF-8,
// the Shift_JIS bytes everywhere else (other locales, pipes, files), so that
// scripts reading the bytes see no change.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>

#include "testkit/bmp_writer.h"
#include "testkit/message_bytes.h"
#include "testkit/true_colour_writer.h"
#include "testkit/run_tool.h"

namespace {

#if defined(_WIN32)
constexpr const char* kNoTerminal =
    "Windows has no pseudo-terminal or locale for the tool's messages; "
    "a console takes them as characters, checked by the system layer's tests";
#else

// One terminal run: status is the tool's exit code, 1000 plus the signal number when a signal
// ended it, or -1 when forkpty failed; output is every byte read from the terminal's master side.
struct TerminalRun {
    int status = -1;
    std::string output;
};

// Runs the built tool in `dir` on a pseudo-terminal in raw mode (no CR added
// before LF), with LC_ALL set to `locale`.
TerminalRun run_on_terminal(const testkit::ScratchDir& dir, const char* locale) {
    TerminalRun run;
    termios raw{};
    // The raw attributes are given to the terminal when it is created, before the child runs, so
    // none of the tool's bytes are ever translated.
    cfmakeraw(&raw);
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, &raw, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    // The child changes to the scratch directory because the tool reads tilejob.txt from its
    // working directory; statuses 126 and 127 mark a failed chdir or exec, and the tests do not
    // expect either.
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) {
            _exit(126);
        }
        // LC_ALL overrides LANG and every LC_ category, so the case's locale is the one the tool
        // sees.
        setenv("LC_ALL", locale, 1);
        execl(TILECONV_EXE, TILECONV_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    char chunk[4096];
    // The master side is drained before waitpid: if the parent waited first, a tool that filled
    // the terminal's buffer would block on its write and never exit.
    for (;;) {
        ssize_t got = read(terminal, chunk, sizeof chunk);
        if (got <= 0) {
            break;  // EIO once the tool has exited and closed its side
        }
        run.output.append(chunk, static_cast<std::size_t>(got));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    // For example, a tool killed by SIGSEGV (11) reports 1011, which matches no expected status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return run;
}
#endif

TEST(TerminalMessages, UnicodeOnlyOnATerminalWhoseLocaleSaysSo) {
#if defined(_WIN32)
    GTEST_SKIP() << kNoTerminal;
#else
    testkit::ScratchDir dir;
    dir.write("tilejob.txt", "gone.bmp 0 0 8 8 x\n");
    const std::string shift_jis = "gone.bmp" + testkit::shift_jis::kNotFound + "\n";
    const std::string utf8 = "gone.bmp" + testkit::utf8::kNotFound + "\n";
    struct Case {
        const char* locale;
        std::string expected;
    } cases[] = {
        {"C.UTF-8", utf8},
        {"C", shift_jis},
        {"POSIX", shift_jis},
    };
    for (const Case& c : cases) {
        TerminalRun run = run_on_terminal(dir, c.locale);
        EXPECT_EQ(run.status, 255) << c.locale;
        EXPECT_EQ(run.output, c.expected) << c.locale;
    }
    // Through a pipe the bytes stay Shift_JIS, whatever the locale.
    setenv("LC_ALL", "C.UTF-8", 1);
    testkit::ToolRun piped = testkit::run_tileconv(dir);
    // Unset straight after the piped run so that later tests in this process do not run under the
    // UTF-8 locale.
    unsetenv("LC_ALL");
    EXPECT_EQ(piped.status, 255);
    EXPECT_EQ(piped.output, shift_jis);
#endif
}

TEST(TerminalMessages, AMessageAfterTheNameAndABlankKeepsItsLayoutInUnicode) {
#if defined(_WIN32)
    GTEST_SKIP() << kNoTerminal;
#else
    testkit::ScratchDir dir;
    // These are 73 bytes of text that are no BMP; unlike a missing file, they leave the exit
    // status at 0.
    dir.write("bad.bmp", "not a picture at all, long enough to hold a header of fifty-four bytes...");
    dir.write("tilejob.txt", "bad.bmp 0 0 8 8 x\n");
    TerminalRun run = run_on_terminal(dir, "C.UTF-8");
    EXPECT_EQ(run.status, 0);
    // Only the first line is checked; with no newline, find gives npos, npos + 1 wraps to 0, and
    // the empty prefix fails the comparison instead of throwing.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), "bad.bmp" + testkit::utf8::kNotBmp + "\n");
#endif
}

TEST(TerminalMessages, APixelAbove15IsToldWithItsNumbersInUnicode) {
#if defined(_WIN32)
    GTEST_SKIP() << kNoTerminal;
#else
    testkit::ScratchDir dir;
    testkit::Picture picture = testkit::blank_picture(8, 8);
    // Index 16 is one past the largest 4-bit index, 15; the message gives the value and its (x, y)
    // between its two fixed parts.
    picture.at(3, 5) = 16;
    dir.write("p.bmp", testkit::bmp_bytes(picture));
    dir.write("tilejob.txt", "p.bmp 0 0 8 8 x\n");
    TerminalRun run = run_on_terminal(dir, "C.UTF-8");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "p.bmp" + testkit::utf8::kIndexAbove15 + "16 (3, 5)" + testkit::utf8::kIndexAbove15After + "\n");
#endif
}

TEST(TerminalMessages, TooManyColoursIsToldWithItsCountInUnicode) {
#if defined(_WIN32)
    GTEST_SKIP() << kNoTerminal;
#else
    testkit::ScratchDir dir;
    testkit::TrueColourPicture picture{8, 8, std::vector<std::uint32_t>(64)};
    // i * 0x040404 gives 64 distinct greys, from 0x000000 up to 0xFCFCFC at i = 63, so the count
    // told is 64.
    for (std::uint32_t i = 0; i < 64; ++i) {
        picture.pixels[i] = testkit::kOpaque | i * 0x040404;
    }
    dir.write("p.png", testkit::true_colour_png(picture));
    dir.write("tilejob.txt", "p.png 0 0 8 8 x\n");
    TerminalRun run = run_on_terminal(dir, "C.UTF-8");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "p.png" + testkit::utf8::kTooManyColours + "64" + testkit::utf8::kTooManyColoursAfter + "\n");
#endif
}

}  // namespace
