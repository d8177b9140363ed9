/*
 * Checks how record names become file names: safe_stem replaces each byte a file system may
 * reject, unique_stem adds a number until a stem differs from every stem in its set (ignoring
 * case), and printable_name escapes bytes for messages.
 */
#include "file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNames, UnsafeNamesGetACleanedStem) {
    struct Case {
        std::string name;
        std::string stem;
    };
    // Device names get a leading underscore, but COM and LPT only with a digit 1 to 9, so COM0 and
    // console stay; a leading or trailing dot becomes an underscore, and a 200-byte name is cut to
    // 120.
    const Case cases[] = {
        {"hero", "hero"},
        {"map.bin", "map.bin"},  // a binary-stream record's name is a usable file name
        {"Lv-1_a", "Lv-1_a"},
        {"a/b", "a_b"},
        {"..\\win", "_._win"},
        {"a:b*c?<d>|\"e", "a_b_c__d___e"},
        {"\x82\xa0\x82\xa2", "____"},  // bytes of a multi-byte encoding
        {"tab\x01", "tab_"},
        {"", "unnamed"},
        {".", "_"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"end.", "end_"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"com1", "_com1"},
        {"LPT9", "_LPT9"},
        {"COM0", "COM0"},
        {"console", "console"},
        {std::string(200, 'a'), std::string(120, 'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileview::safe_stem(c.name), c.stem) << tileview::printable_name(c.name);
    }
}

// Stems are compared ignoring case, since some file systems do.
TEST(FileNames, StemsStayUniqueIgnoringCase) {
    // Every call below shares this set, in order: the third "hero" finds both hero and HERO_2
    // taken when case is ignored, so it gets _3.
    std::set<std::string> taken;
    EXPECT_EQ(tileview::unique_stem("patterns", taken), "patterns");
    EXPECT_EQ(tileview::unique_stem("Patterns", taken), "Patterns_2");
    EXPECT_EQ(tileview::unique_stem("hero", taken), "hero");
    EXPECT_EQ(tileview::unique_stem("HERO", taken), "HERO_2");
    EXPECT_EQ(tileview::unique_stem("hero", taken), "hero_3");
    EXPECT_EQ(tileview::unique_stem("hero_2", taken), "hero_2_2");
}

TEST(FileNames, MessagesShowEveryByte) {
    EXPECT_EQ(tileview::printable_name("a\"b\\c\x01\x82 d"), "a\\\"b\\\\c\\x01\\x82 d");
}

}  // namespace
