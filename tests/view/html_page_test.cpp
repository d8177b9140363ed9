// index.html as text: names escaped wherever they appear, every record's
// data (picture, colours, map words and counts) for the page's script to lay
// out, the sheet and the totals. The page as a browser shows it, the records
// laid out, is checked in browser_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_page.h"
#include "page_text.h"
#include "view_kit.h"

namespace {

using testkit::contains;

TEST(HtmlPage, EscapesMarkupQuotesAndControlCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"hero", "hero"},
        {"a&b", "a&amp;b"},
        {"<script>", "&lt;script&gt;"},
        {"\"x\"", "&quot;x&quot;"},
        {"it's", "it&#39;s"},
        {"&amp;", "&amp;amp;"},
        {std::string("a\x01"
                     "b\x7F",
                     4),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"\xE6\x97\xA5", "\xE6\x97\xA5"},  // UTF-8 passes as it is
    };
    for (const auto& [raw, escaped] : cases) {
        EXPECT_EQ(tileview::html_escape(raw), escaped) << raw;
    }
}

// The records' data sits in a <script> block: nothing in a name may end the
// block, open a comment or break the JSON.
TEST(HtmlPage, JsonStringsCannotEndTheirScriptBlock) {
    const std::pair<std::string, std::string> cases[] = {
        {"hero", "\"hero\""},
        {"</script><b>", "\"\\u003C/script\\u003E\\u003Cb\\u003E\""},
        {"<!--&", "\"\\u003C!--\\u0026\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("t\tn\n\x00\x7F", 6), "\"t\\u0009n\\u000A\\u0000\\u007F\""},
        {"\xE6\x97\xA5", "\"\xE6\x97\xA5\""},  // UTF-8 passes as it is
    };
    for (const auto& [raw, quoted] : cases) {
        EXPECT_EQ(tileview::json_string(raw), quoted) << raw;
    }
}

TEST(HtmlPage, EveryRecordWithPictureColoursWordsAndCounts) {
    tileview::ViewDocument document;
    tileview::ViewRecord hero;
    hero.name = "<b>\"hero\"&'x'";
    hero.line = 1;
    hero.columns = 2;
    hero.rows = 1;
    hero.map = {0x0001, 0xC001};
    hero.colours[1] = 0x0F80;
    tileview::ViewRecord empty;
    empty.name = "empty";
    empty.line = 9;
    document.records = {hero, empty};
    document.patterns.resize(2);

    std::string page = tileview::html_page(document, {"_b__hero___x_", ""}, "patterns", "out<1>.txt");
    EXPECT_FALSE(contains(page, "<b>")) << "a record name was written as markup";
    EXPECT_TRUE(contains(page, "<title>out&lt;1&gt;.txt: tileview</title>"));
    EXPECT_TRUE(contains(page,
                         "{\"id\":\"record-1\",\"name\":\"\\u003Cb\\u003E\\\"hero\\\"\\u0026'x'\","
                         "\"columns\":2,\"rows\":1,\"line\":1,\"scale\":4,\"picture\":\"_b__hero___x_.png\""));
    EXPECT_TRUE(contains(page, "\"map\":\"0001C001\",\"palette\":0,"));
    EXPECT_TRUE(contains(page, "\"palettes\":[\"0000 #000000 0F80 #FF8800 0000 #000000"));
    EXPECT_TRUE(contains(page, "\"map\":\"\",\"palette\":1,")) << "the second record's colours differ";
    // Cells, blank, added, as-is, left-right, top-bottom, turned, own.
    EXPECT_TRUE(contains(page, "\"counts\":[2,0,1,0,0,0,1,1]}"));
    EXPECT_TRUE(contains(page, "{\"id\":\"record-2\",\"name\":\"empty\",\"columns\":0,\"rows\":0,\"line\":9,"));
    EXPECT_TRUE(contains(page, "\"picture\":\"\",\"tile\":0,\"versions\":\"\",\"map\":\"\""));
    EXPECT_TRUE(contains(page, "<img src=\"patterns.png\" width=\"512\" height=\"32\""));
    EXPECT_TRUE(contains(page, "data-count=\"2\""));
    EXPECT_TRUE(contains(page, "patterns used: 2 of 16384"));
    EXPECT_TRUE(contains(page, "<tr><th>... turned 180 degrees</th><td>1</td></tr>")) << "the totals";
    // A file opened alone: its script is in it, and it loads nothing but
    // the pictures beside it.
    EXPECT_FALSE(contains(page, "<script src"));
    EXPECT_FALSE(contains(page, "http"));
}

// Wide maps are shown at a smaller whole multiple, never below one.
TEST(HtmlPage, ScaleShrinksForWideMaps) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {2, "\"scale\":4,"},    // 16 pixels at 4 x
        {32, "\"scale\":4,"},   // 256 pixels at 4 x
        {48, "\"scale\":2,"},   // 384 pixels at 2 x
        {200, "\"scale\":1,"},  // 1600 pixels at 1 x
    };
    for (const auto& [columns, width] : cases) {
        tileview::ViewDocument document;
        tileview::ViewRecord record;
        record.name = "r";
        record.columns = columns;
        record.rows = 1;
        record.map.assign(static_cast<std::size_t>(columns), 0);
        document.records = {record};
        document.patterns.resize(1);
        std::string page = tileview::html_page(document, {"r"}, "patterns", "output.txt");
        EXPECT_TRUE(contains(page, std::string(width) + "\"picture\":\"r.png\"")) << columns;
    }
}

// The "Nearly the same" section: pairs within 8 pixels gathered into groups,
// the largest first; each drawn pair with its differing pixels marked; the
// cells using each pattern, under the record's escaped name; and per record
// the patterns no other record uses.
TEST(HtmlPage, NearlyTheSameGroupsPairsMarksAndUses) {
    tileview::ViewDocument document;
    document.patterns.resize(5);
    document.patterns[1][0] = 0x0010;   // one dot at (0, 0): 1 pixel from the blank pattern
    document.patterns[2].fill(0x2121);  // rows of 2 1 2 1 ...
    document.patterns[3] = document.patterns[2];
    document.patterns[3][5] ^= 0x0001;  // pixel (5, 2)
    document.patterns[4] = document.patterns[2];
    document.patterns[4][9] ^= 0x0100;  // pixel (7, 4)
    tileview::ViewRecord first;
    first.name = "x<y>";
    first.columns = 2;
    first.rows = 1;
    first.map = {0x0001, 0x0002};
    tileview::ViewRecord second;
    second.name = "plain";
    second.columns = 4;
    second.rows = 1;
    second.map = {0x8003, 0x0002, 0x0000, 0x0004};
    document.records = {first, second};

    std::string page = tileview::html_page(document, {"x_y_", "plain"}, "patterns", "output.txt");
    std::size_t similar = page.find("<section class=\"similar\" id=\"similar\"");
    ASSERT_NE(similar, std::string::npos);
    EXPECT_LT(page.find("id=\"patterns\""), similar);
    EXPECT_GT(page.find("id=\"totals\""), similar);
    std::string section = page.substr(similar, page.find("</section>", similar) - similar);
    const char* parts[] = {
        "4 pairs in 2 groups; redrawn, they would save 3 patterns.",
        "<div class=\"group\" id=\"similar-1\" data-patterns=\"2 3 4\" data-saves=\"2\">",
        "3 pairs within the group, the closest 1 pixel apart. Drawn: the closest pairs",
        "<li data-pair=\"2 3 as-is 1\">",
        "<span class=\"t o0\" style=\"--c:3;--r:0\"><b></b><i style=\"--x:5;--y:2\"></i></span>",
        "<li data-pair=\"2 4 as-is 1\">",
        "<i style=\"--x:7;--y:4\"></i>",
        "<li>pattern 2: <a href=\"#record-1\">x&lt;y&gt;</a> 1 cell at (1, 0); <a href=\"#record-2\">plain</a> 1 cell "
        "at (1, 0)</li>",
        "<li>pattern 3: <a href=\"#record-2\">plain</a> 1 cell at (0, 0)</li>",
        "<div class=\"group\" id=\"similar-2\" data-patterns=\"0 1\" data-saves=\"1\">",
        "<li data-pair=\"0 1 as-is 1\">",
        "<li>pattern 0: <a href=\"#record-2\">plain</a> 1 cell at (2, 0)</li>",
    };
    for (const char* part : parts) {
        EXPECT_TRUE(contains(section, part)) << part << "\n" << section;
    }
    EXPECT_FALSE(contains(section, "data-pair=\"3 4")) << "a pair closing a loop is not drawn";
    EXPECT_FALSE(contains(page, "<y>"));
    EXPECT_TRUE(contains(page, "\"counts\":[2,0,2,0,0,0,0,1]}")) << "the first record uses pattern 1 alone";
    EXPECT_TRUE(contains(page, "\"counts\":[4,1,2,1,0,0,0,2]}")) << "the second uses patterns 3 and 4 alone";
    EXPECT_TRUE(contains(page, "<tr><th>patterns only one record uses</th><td>3</td></tr>"));

    document.patterns.resize(3);  // the blank, a dot and a full pattern, not that close
    document.patterns[1].fill(0x1111);
    document.records.clear();
    page = tileview::html_page(document, {}, "patterns", "output.txt");
    EXPECT_TRUE(contains(page, "<p>No two patterns are that close.</p>"));
    EXPECT_FALSE(contains(page, "class=\"group\""));
}

}  // namespace
