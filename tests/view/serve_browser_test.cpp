// tileview --serve's page in headless Chromium, read through its debugging
// pipe while the files change under it: the page takes each new state by
// itself (a mark set in the page before the change is still there after it,
// so it was not reloaded), keeps the reader's scroll position, and shows
// what the converter printed, decoded from its Shift_JIS bytes.
#include <gtest/gtest.h>

#include <memory>

#include "parse_output.h"
#include "testkit/true_colour_writer.h"
#include "serve_kit.h"
#include "view_kit.h"

namespace {

using namespace std::chrono_literals;
using testkit::ScratchDir;

constexpr const char* kJob = "pic.bmp 0 0 32 16 scene\n";

const char* no_browser() {
    if (std::string(TILEVIEW_CHROMIUM).empty()) {
        return "chromium was not found when the build was configured; install it "
               "(apt-get install chromium) and configure again to run the browser test";
    }
    return nullptr;
}

// The mirrored-cells picture with one pixel of its last top cell changed:
// that cell is a pattern of its own now.
std::string changed_picture_bmp() {
    testkit::Picture picture = testkit::mirrored_cells_picture();
    picture.at(27, 3) = static_cast<std::uint8_t>((picture.at(27, 3) + 5) % 16);
    return testkit::bmp_bytes(picture, testkit::BmpOptions{});
}

// The mirrored-cells picture with index 16 at (2, 1), in the first cell.
std::string picture_with_index_above_15() {
    testkit::Picture picture = testkit::mirrored_cells_picture();
    picture.at(2, 1) = 16;
    return testkit::bmp_bytes(picture, testkit::BmpOptions{});
}

// What tileconv makes of the job over this picture, read back.
tileview::ViewDocument converted(const std::string& picture_bytes, std::string* output_text = nullptr) {
    ScratchDir dir;
    dir.write("pic.bmp", picture_bytes);
    dir.write("tilejob.txt", kJob);
    EXPECT_EQ(testkit::run_tileconv(dir).status, 0);
    tileview::ViewDocument document;
    tileview::Failure error = tileview::parse_output_text(dir.read("output.txt"), document);
    EXPECT_FALSE(error.failed()) << error.detail;
    if (output_text != nullptr) {
        *output_text = dir.read("output.txt");
    }
    return document;
}

// The first record's map words as the page's hover grid lists them.
std::string map_words(const tileview::ViewRecord& record) {
    std::string words;
    for (tileview::MapWord word : record.map) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%04X", words.empty() ? "" : " ", word);
        words += text;
    }
    return words;
}

std::string totals_line(const tileview::ViewDocument& document) {
    return "patterns used: " + std::to_string(document.patterns.size()) + " of 16384";
}

constexpr const char* kTotals = "(document.querySelector('#totals')||{textContent:''}).textContent";
constexpr const char* kMap = "(document.querySelector('#record-1 .grid')||{dataset:{}}).dataset.map";

struct LivePage {
    ScratchDir dir;
    std::unique_ptr<testkit::ServedView> view;
    std::unique_ptr<testkit::Browser> browser;

    // Serves the converted job and opens the page, scrolled down a little,
    // with a mark in its window.
    void open(const std::vector<std::string>& arguments) {
        dir.write("pic.bmp", testkit::mirrored_cells_bmp());
        dir.write("tilejob.txt", kJob);
        ASSERT_EQ(testkit::run_tileconv(dir).status, 0);
        view = std::make_unique<testkit::ServedView>(dir, arguments);
        ASSERT_NE(view->port(), 0) << view->error_text();
        browser = std::make_unique<testkit::Browser>(TILEVIEW_CHROMIUM);
        ASSERT_TRUE(browser->open("http://127.0.0.1:" + std::to_string(view->port()) + "/")) << browser->log();
        ASSERT_TRUE(browser->wait_for(std::string(kTotals) + ".indexOf(" +
                                      testkit::json_string(totals_line(converted(testkit::mirrored_cells_bmp()))) +
                                      ")>=0"))
            << browser->evaluate("document.documentElement.outerHTML.slice(0,2000)") << browser->log();
        ASSERT_TRUE(browser->wait_for("document.readyState==='complete'"));
        browser->evaluate("(window.tileviewMark='kept', window.scrollTo(0, 150), window.scrollY)");
        ASSERT_EQ(browser->evaluate("window.scrollY"), "150") << "the page is too short to scroll";
    }

    void expect_not_reloaded() {
        EXPECT_EQ(browser->evaluate("window.tileviewMark"), "kept") << "the page was reloaded";
        EXPECT_EQ(browser->evaluate("window.scrollY"), "150") << "the scroll position was lost";
    }
};

TEST(TileviewServeBrowser, ThePageFollowsOutputTxtWithoutAReload) {
    if (const char* reason = no_browser()) {
        GTEST_SKIP() << reason;
    }
    LivePage live;
    ASSERT_NO_FATAL_FAILURE(live.open({}));

    std::string new_text;
    tileview::ViewDocument changed = converted(changed_picture_bmp(), &new_text);
    std::string good = live.dir.read("output.txt");
    live.dir.write("output.txt", new_text);
    EXPECT_TRUE(live.browser->wait_for(std::string(kTotals) + ".indexOf(" +
                                       testkit::json_string(totals_line(changed)) + ")>=0"))
        << live.browser->evaluate(kTotals);
    EXPECT_TRUE(
        live.browser->wait_for(std::string(kMap) + "===" + testkit::json_string(map_words(changed.records[0]))))
        << live.browser->evaluate(kMap);
    EXPECT_TRUE(
        live.browser->wait_for("document.querySelector('#record-1 img').complete && "
                               "document.querySelector('#record-1 img').naturalWidth===32"));
    // The hover grid is built again for the new map.
    EXPECT_TRUE(live.browser->wait_for("document.querySelectorAll('#record-1 .grid span').length===8"));
    live.expect_not_reloaded();

    // Half written: the message and when it was seen, above the last good state.
    live.dir.write("output.txt", good.substr(0, good.size() / 2));
    EXPECT_TRUE(live.browser->wait_for("!!document.querySelector('#problem pre.message')"));
    EXPECT_TRUE(live.browser->wait_for(
        "document.querySelector('#problem pre.message').textContent.indexOf('output.txt:')===0"))
        << live.browser->evaluate("document.querySelector('#problem').textContent");
    EXPECT_NE(live.browser->evaluate("document.querySelector('#problem time').getAttribute('datetime')"), "");
    EXPECT_EQ(live.browser->evaluate(kMap), map_words(changed.records[0])) << "the last good state stays";
    live.expect_not_reloaded();

    // Whole again: the message goes.
    live.dir.write("output.txt", good);
    EXPECT_TRUE(live.browser->wait_for("!document.querySelector('#problem')"));
    EXPECT_TRUE(live.browser->wait_for(
        std::string(kMap) +
        "===" + testkit::json_string(map_words(converted(testkit::mirrored_cells_bmp()).records[0]))));
    live.expect_not_reloaded();
    EXPECT_EQ(live.view->interrupt(), 0);
}

TEST(TileviewServeBrowser, ConvertRunsTheConverterAndShowsWhatItPrinted) {
#if defined(TILECONV_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "under an emulator tileview starts the tileconv beside it as the system would, and this "
                    "system runs no program of another processor without the emulator in front of it";
#endif
    if (const char* reason = no_browser()) {
        GTEST_SKIP() << reason;
    }
    LivePage live;
    ASSERT_NO_FATAL_FAILURE(live.open({"--convert"}));

    // A picture saved with a change: the converter runs, the page follows.
    tileview::ViewDocument changed = converted(changed_picture_bmp());
    live.dir.write("pic.bmp", changed_picture_bmp());
    EXPECT_TRUE(live.browser->wait_for(std::string(kTotals) + ".indexOf(" +
                                       testkit::json_string(totals_line(changed)) + ")>=0"))
        << live.browser->evaluate(kTotals);
    EXPECT_TRUE(
        live.browser->wait_for(std::string(kMap) + "===" + testkit::json_string(map_words(changed.records[0]))));
    EXPECT_EQ(live.browser->evaluate("document.querySelector('#converter .status').dataset.status"), "0");
    live.expect_not_reloaded();

    // Pictures the converter has something to say about: its message, decoded
    // from Shift_JIS, is on the page, above the last good state.
    // A record the run skipped keeps its last good drawing, marked stale
    // with the message beside it.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
        bool skipped;
    } cases[] = {
        {"cut short", changed_picture_bmp().substr(0, 200), "pic.bmp のデータが途中で切れています", true},
        {"a pixel above 15", picture_with_index_above_15(), "pic.bmp の色番号 16 (2, 1) は１６色を超えています",
         false},
    };
    for (const auto& c : cases) {
        live.dir.write("pic.bmp", c.bytes);
        EXPECT_TRUE(
            live.browser->wait_for("(document.querySelector('#converter .messages')||{textContent:''})"
                                   ".textContent.indexOf(" +
                                   testkit::json_string(c.message) + ")>=0"))
            << c.what << ": " << live.browser->evaluate("document.querySelector('#converter').textContent");
        if (c.skipped) {
            EXPECT_TRUE(
                live.browser->wait_for("(document.querySelector('#kept-1 .stale pre')||{textContent:''})"
                                       ".textContent.indexOf(" +
                                       testkit::json_string(c.message) + ")>=0"))
                << c.what << ": " << live.browser->evaluate("document.body.innerHTML.slice(0,3000)");
            EXPECT_TRUE(
                live.browser->wait_for("document.querySelector('#kept-1 h2').textContent==='scene' && "
                                       "document.querySelector('#kept-1 img').complete && "
                                       "document.querySelector('#kept-1 img').naturalWidth===32"));
            EXPECT_EQ(live.browser->evaluate(
                          "(document.querySelector('#kept-1 .grid')||{dataset:{}}).dataset.map"),
                      map_words(changed.records[0]))
                << "the last good drawing";
        }
        live.expect_not_reloaded();
        // Put the good picture back before the next case.
        live.dir.write("pic.bmp", changed_picture_bmp());
        EXPECT_TRUE(live.browser->wait_for("!document.querySelector('#converter .messages')"));
    }

    // A run that stops early (the picture is gone): its status, and the last
    // good state below it.
    std::filesystem::remove(live.dir.path / "pic.bmp");
    EXPECT_TRUE(live.browser->wait_for("document.querySelector('#converter .status').dataset.status==='255'"))
        << live.browser->evaluate("document.querySelector('#converter').textContent");
    EXPECT_TRUE(
        live.browser->wait_for("document.querySelector('#converter').textContent.indexOf('stopped early')>=0"));
    EXPECT_EQ(live.browser->evaluate(kMap), map_words(changed.records[0]));
    live.expect_not_reloaded();
    EXPECT_EQ(live.view->interrupt(), 0);
}

// The changed picture saved as true colour (24 bits, each index its table
// colour), and a true-colour picture of more than 16 colours.
std::string true_colour_bmp(bool too_many) {
    testkit::Picture picture = testkit::mirrored_cells_picture();
    picture.at(27, 3) = static_cast<std::uint8_t>((picture.at(27, 3) + 5) % 16);
    std::vector<std::uint32_t> table = testkit::default_colours();
    testkit::TrueColourPicture rgb{picture.width, picture.height, {}};
    for (std::size_t i = 0; i < picture.index.size(); ++i) {
        rgb.pixels.push_back(testkit::kOpaque | (too_many ? static_cast<std::uint32_t>(i) * 0x010203
                                                          : table[picture.index[i] % table.size()]));
    }
    return testkit::true_colour_bmp(rgb);
}

TEST(TileviewServeBrowser, ConvertFollowsATrueColourPicture) {
#if defined(TILECONV_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "under an emulator tileview starts the tileconv beside it as the system would";
#endif
    if (const char* reason = no_browser()) {
        GTEST_SKIP() << reason;
    }
    LivePage live;
    ASSERT_NO_FATAL_FAILURE(live.open({"--convert"}));
    tileview::ViewDocument changed = converted(true_colour_bmp(false));
    live.dir.write("pic.bmp", true_colour_bmp(false));
    EXPECT_TRUE(
        live.browser->wait_for(std::string(kMap) + "===" + testkit::json_string(map_words(changed.records[0]))))
        << live.browser->evaluate(kMap);
    EXPECT_EQ(live.browser->evaluate("document.querySelector('#converter .status').dataset.status"), "0");
    live.dir.write("pic.bmp", true_colour_bmp(true));
    EXPECT_TRUE(
        live.browser->wait_for("(document.querySelector('#converter .messages')||{textContent:''})"
                               ".textContent.indexOf(" +
                               testkit::json_string("pic.bmp の色数 512 は１６色を超えています") + ")>=0"))
        << live.browser->evaluate("document.querySelector('#converter').textContent");
    live.expect_not_reloaded();
    EXPECT_EQ(live.view->interrupt(), 0);
}

}  // namespace
