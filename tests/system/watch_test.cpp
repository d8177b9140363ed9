// The system pieces tileview --serve stands on: file stamps, Shift_JIS text
// from the converter, and the path of a program beside this one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/programs.h"
#include "system/text_encoding.h"
#include "system/watch.h"
#include "testkit/scratch.h"

namespace tileconv {
namespace {

using testkit::ScratchDir;
using testkit::write_with_stdio;

TEST(SystemWatch, AStampChangesWithTheSizeAndWithTheTimeOfChange) {
    ScratchDir scratch;
    std::string path = scratch.file("output.txt");
    EXPECT_FALSE(file_stamp(path.c_str()).exists);
    ASSERT_TRUE(write_with_stdio(path, "abc"));
    FileStamp first = file_stamp(path.c_str());
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3);
    EXPECT_EQ(file_stamp(path.c_str()), first) << "the same file, looked at twice";

    // The same size, a later time of change (set, so no clock tick is waited for).
    ASSERT_TRUE(write_with_stdio(path, "xyz"));
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    FileStamp rewritten = file_stamp(path.c_str());
    EXPECT_EQ(rewritten.size, 3);
    EXPECT_NE(rewritten.modified, first.modified);

    ASSERT_TRUE(write_with_stdio(path, "abcd"));
    EXPECT_EQ(file_stamp(path.c_str()).size, 4);
    std::filesystem::remove(path);
    EXPECT_FALSE(file_stamp(path.c_str()).exists);
}

TEST(SystemTextEncoding, ShiftJisBecomesUtf8AndBrokenBytesBecomeReplacements) {
    const struct {
        std::string shift_jis;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        // tileconv's own messages: kana, kanji and full-width digits.
        {"tilejob.txt\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
         "tilejob.txtが見つかりません"},
        {"\x82\x50\x82\x55\x90\x46", "１６色"},
        {"\xb1\xb2", "ｱｲ"},  // half-width katakana, one byte each
        // A lead byte with nothing after it, and one with a byte after it
        // that ends no character.
        {"a\x82", "a\xEF\xBF\xBD"},
        {"\x81 b", "\xEF\xBF\xBD b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shift_jis_to_utf8(c.shift_jis), c.utf8) << c.utf8;
    }
}

TEST(SystemPrograms, AProgramBesideThisOneIsNamedInThisOnesFolder) {
    std::string path = program_beside_this_one("tileconv");
    EXPECT_NE(path.find("tileconv"), std::string::npos);
#if defined(__linux__) && !defined(TILECONV_PLAIN_POSIX)
    EXPECT_EQ(std::filesystem::path(path).parent_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path());
#endif
}

}  // namespace
}  // namespace tileconv
