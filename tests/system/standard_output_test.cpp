#include <gtest/gtest.h>

#include <string>

#include "system/files.h"
#include "system/standard_output.h"
#include "testkit/scratch.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#else
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#endif

namespace tileconv {
namespace {

using testkit::read_with_stdio;
using testkit::ScratchDir;

// Points standard output at an open file for the life of the object, at the
// level the system layer writes to (the descriptor, or the process's handle).
class StandardOutputTo {
public:
    explicit StandardOutputTo(std::intptr_t target) {
        std::fflush(stdout);
#if defined(_WIN32)
        saved_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
        SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(target));
#else
        saved_ = dup(STDOUT_FILENO);
        dup2(static_cast<int>(target), STDOUT_FILENO);
#endif
    }
    ~StandardOutputTo() {
#if defined(_WIN32)
        SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(saved_));
#else
        dup2(static_cast<int>(saved_), STDOUT_FILENO);
        close(static_cast<int>(saved_));
#endif
    }
    StandardOutputTo(const StandardOutputTo&) = delete;
    StandardOutputTo& operator=(const StandardOutputTo&) = delete;

private:
    std::intptr_t saved_ = -1;
};

// "tiles.bmpが見つかりません" and a line feed, in Shift_JIS, in three pieces.
const std::string kName = "tiles.bmp";
const std::string kShiftJisText = "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

TEST(SystemStandardOutput, AFileGetsTheBytesAsGiven) {
    ScratchDir scratch;
    std::string path = scratch.file("messages.txt");
    SystemFile file;
    ASSERT_TRUE(open_file_to_write_over(path.c_str(), file));
    {
        StandardOutputTo redirect(file.handle);
        EXPECT_EQ(standard_output(), StandardOutput::kFileOrPipe);
        EXPECT_FALSE(wants_utf8(standard_output()));
        EXPECT_TRUE(write_standard_output(kName, MessagePiece::kFileName));
        EXPECT_TRUE(write_standard_output(kShiftJisText, MessagePiece::kText));
        EXPECT_TRUE(write_standard_output("\n", MessagePiece::kText));
        EXPECT_TRUE(write_standard_output("", MessagePiece::kText));
    }
    close_file(file);
    EXPECT_EQ(read_with_stdio(path), kName + kShiftJisText + "\n") << "no line end translated, no byte changed";
}

#if !defined(_WIN32)

// A pseudo-terminal stands in for the user's terminal.
TEST(SystemStandardOutput, ATerminalWantsUtf8WhenTheEnvironmentsLocaleSaysSo) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const char* saved = std::getenv("LC_ALL");
    std::string saved_lc_all = saved == nullptr ? "" : saved;
    std::string locale_before = std::setlocale(LC_CTYPE, nullptr);

    struct Case {
        const char* lc_all;
        StandardOutput expected;
    };
    const Case cases[] = {
        {"C.UTF-8", StandardOutput::kUtf8Terminal},
        {"C", StandardOutput::kTerminal},
        {"POSIX", StandardOutput::kTerminal},
        {"no_such_locale", StandardOutput::kTerminal},
    };
    {
        StandardOutputTo redirect(terminal);
        for (const Case& c : cases) {
            setenv("LC_ALL", c.lc_all, 1);
            EXPECT_EQ(standard_output(), c.expected) << "LC_ALL=" << c.lc_all;
        }
    }
    if (saved == nullptr) {
        unsetenv("LC_ALL");
    } else {
        setenv("LC_ALL", saved_lc_all.c_str(), 1);
    }
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), locale_before) << "the process's locale is left as it was";
    close(terminal);
    close(master);
}

#else

// A console of the test's own: what is written is read back as the
// characters in its cells.
TEST(SystemStandardOutput, AConsoleShowsTheCharactersOfTheTextAndOfTheName) {
    HANDLE console = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        // Wine gives a console only to a program started from a terminal;
        // the build runs this test once more under one and asks for it.
        ASSERT_EQ(std::getenv("TILECONV_REQUIRE_CONSOLE"), nullptr)
            << "no console (error " << GetLastError() << ")";
        GTEST_SKIP() << "not started from a console";
    }
    // Long enough to be written in several pieces, with a character of three
    // UTF-8 bytes, or a double-byte one, on every boundary a piece might have.
    std::string text;
    std::wstring text_expected;
    for (int i = 0; i < 120; ++i) {
        text += "\xe3\x81\x8c";  // が
        text_expected += L'\u304c';
    }
    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += i % 2 == 0 ? "\x82\xa0" : "a";  // あ in Shift_JIS where that is the code page
    }
    int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring name_expected(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), name_expected.data(), units);

    {
        StandardOutputTo redirect(reinterpret_cast<std::intptr_t>(console));
        EXPECT_EQ(standard_output(), StandardOutput::kConsole);
        EXPECT_TRUE(wants_utf8(standard_output()));
        EXPECT_TRUE(write_standard_output(name, MessagePiece::kFileName));
        EXPECT_TRUE(write_standard_output(text, MessagePiece::kText));
    }
    std::wstring expected = name_expected + text_expected;
    std::wstring shown(expected.size(), L'\0');
    DWORD read = 0;
    ASSERT_NE(ReadConsoleOutputCharacterW(console, shown.data(), static_cast<DWORD>(shown.size()), COORD{0, 0},
                                          &read),
              0);
    shown.resize(read);
    EXPECT_TRUE(shown == expected) << "the console shows other characters";
    CloseHandle(console);
}

#endif

}  // namespace
}  // namespace tileconv
