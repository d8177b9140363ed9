// index.html as a real browser shows it: tileview --html on what the real
// tileconv wrote, opened from the file system in headless Chromium. The
// screenshot must show every record's picture as the record draws it, at the
// place the page put it, and the page's DOM must hold every record; and the
// "Nearly the same" section must show planted pairs, drawn and marked.
//
// The places come from a copy of the page with a few lines of script added
// that write each picture's box into the DOM; both copies have the same
// layout at the same window size, so the boxes hold for the screenshot of
// the page itself.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"
#include "draw.h"
#include "parse_output.h"
#include "similar.h"
#include "tileconv/pattern.h"
#include "view_kit.h"

namespace {

using testkit::ScratchDir;

constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 2200;

using testkit::contains;

std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

// Runs headless Chromium on a page with a fresh profile; `what` is
// --screenshot=FILE or --dump-dom, whose DOM goes to `out`. Its status.
int run_chromium(const std::string& page, const std::string& what, const std::string& out,
                 const std::string& log) {
    ScratchDir profile;
    std::string command = "timeout 120 " + shell_word(TILEVIEW_CHROMIUM) +
                          " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                          " --disable-background-networking --disable-component-update --disable-sync"
                          " --hide-scrollbars --force-device-scale-factor=1 --force-color-profile=srgb"
                          " --virtual-time-budget=5000 --user-data-dir=" +
                          shell_word(profile.path.string()) + " --window-size=" + std::to_string(kWindowWidth) +
                          "," + std::to_string(kWindowHeight) + " " + what + " " + shell_word("file://" + page) +
                          " >" + shell_word(out) + " 2>>" + shell_word(log);
    int status = std::system(command.c_str());
#if defined(_WIN32)
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
#endif
}

// Why the browser cannot be run here; nullptr when it can.
const char* no_browser() {
#if defined(_WIN32)
    return "the test runs chromium through a POSIX shell (timeout, quoting, a file:// address of a POSIX path)";
#else
    if (std::string(TILEVIEW_CHROMIUM).empty()) {
        return "chromium was not found when the build was configured; install it "
               "(apt-get install chromium) and configure again to run the browser test";
    }
    return nullptr;
#endif
}

// The value of attribute `name` in one serialized tag, "" when missing.
std::string attribute(const std::string& tag, const std::string& name) {
    std::string start = " " + name + "=\"";
    std::size_t at = tag.find(start);
    if (at == std::string::npos) {
        return "";
    }
    at += start.size();
    return tag.substr(at, tag.find('"', at) - at);
}

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

// Every <img> of the dumped probe page by its src.
std::map<std::string, Box> picture_boxes(const std::string& dom) {
    std::map<std::string, Box> boxes;
    for (std::size_t at = dom.find("<img "); at != std::string::npos; at = dom.find("<img ", at + 1)) {
        std::string tag = dom.substr(at, dom.find('>', at) - at);
        std::istringstream numbers(attribute(tag, "data-box"));
        Box box;
        numbers >> box.x >> box.y >> box.width >> box.height;
        boxes[attribute(tag, "src")] = box;
    }
    return boxes;
}

constexpr const char* kProbe =
    "<script>document.querySelectorAll('img').forEach(function(img){"
    "var r=img.getBoundingClientRect();"
    "img.setAttribute('data-box',[r.left+scrollX,r.top+scrollY,r.width,r.height].join(' '));});</script>\n";

// page/index.html in the browser: a screenshot (shot.png), the DOM
// (dom.html), and the DOM of a copy with `probe` added (probe-dom.html).
void render_page(const ScratchDir& dir, const char* probe_script) {
    std::string probe = dir.read("page/index.html");
    probe.insert(probe.rfind("</body>"), probe_script);
    dir.write("page/probe.html", probe);
    std::string log = (dir.path / "chromium.log").string();
    std::string page_dir = (dir.path / "page").string();
    ASSERT_EQ(run_chromium(page_dir + "/index.html", "--screenshot=" + page_dir + "/shot.png", "/dev/null", log),
              0)
        << dir.read("chromium.log");
    ASSERT_EQ(run_chromium(page_dir + "/index.html", "--dump-dom", page_dir + "/dom.html", log), 0);
    ASSERT_EQ(run_chromium(page_dir + "/probe.html", "--dump-dom", page_dir + "/probe-dom.html", log), 0);
}

struct JobRecord {
    int x, y;  // the rectangle's top-left pixel in the source picture
    const char* name;
    const char* stem;
    const char* escaped;  // the name as the DOM serializes its text
};

TEST(TileviewBrowser, PageShowsEveryRecordsPictureInPlace) {
    if (const char* reason = no_browser()) {
        GTEST_SKIP() << reason;
    }
    const JobRecord job[] = {
        {0, 0, "scene", "scene", "scene"},
        {8, 0, "a<b>&\"c'", "a_b___c_", "a&lt;b&gt;&amp;\"c'"},
        {8, 8, "tail", "tail", "tail"},
        {0, 0, "empty", "", "empty"},
    };
    ScratchDir dir;
    testkit::Picture source = testkit::mirrored_cells_picture();
    dir.write("pic.bmp", testkit::mirrored_cells_bmp());
    dir.write("tilejob.txt",
              "pic.bmp 0 0 32 16 scene\n"
              "pic.bmp 8 0 16 16 a<b>&\"c'\n"
              "pic.bmp 8 8 24 8 tail\n"
              "pic.bmp 0 0 0 8 empty\n");
    testkit::ToolRun converted = testkit::run_tileconv(dir);
    ASSERT_EQ(converted.status, 0) << converted.output;
    tileview::ViewDocument document;
    tileview::Failure parse_error = tileview::parse_output_text(dir.read("output.txt"), document);
    ASSERT_FALSE(parse_error.failed()) << parse_error.detail;
    ASSERT_EQ(document.records.size(), 4u);

    testkit::ViewRun drawn = testkit::run_tileview(dir, {"--html", "--out", "page"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    ASSERT_NO_FATAL_FAILURE(render_page(dir, kProbe));

    // Every record is on the page, its name as text, never as markup.
    std::string dom = dir.read("page/dom.html");
    for (std::size_t i = 0; i < std::size(job); ++i) {
        std::string section = "<section class=\"record\" id=\"record-" + std::to_string(i + 1) + "\">";
        std::size_t at = dom.find(section);
        ASSERT_NE(at, std::string::npos) << job[i].name;
        EXPECT_TRUE(contains(dom.substr(at, 200), "<h2>" + std::string(job[i].escaped) + "</h2>"))
            << dom.substr(at, 200);
    }
    EXPECT_FALSE(contains(dom, "<b>")) << "a record name became markup";
    EXPECT_TRUE(contains(dom, "<section class=\"patterns\" id=\"patterns\">"));
    EXPECT_TRUE(contains(dom, "patterns used: " + std::to_string(document.patterns.size()) + " of 16384"));
    // The script built the hover grid: the scene's second cell is the first
    // one mirrored left-right, and it can take the focus.
    EXPECT_TRUE(contains(dom, "<span tabindex=\"0\" title=\"0x4001: pattern 1 left-right\"></span>")) << dom;

    testkit::RgbPicture shot = testkit::read_rgb_png(dir.read("page/shot.png"));
    ASSERT_EQ(shot.width, kWindowWidth);
    ASSERT_EQ(shot.height, kWindowHeight);
    std::map<std::string, Box> boxes = picture_boxes(dir.read("page/probe-dom.html"));
    EXPECT_TRUE(boxes.count("patterns.png"));
    for (std::size_t i = 0; i < std::size(job); ++i) {
        const tileview::ViewRecord& record = document.records[i];
        std::string src = std::string(job[i].stem) + ".png";
        if (job[i].stem[0] == '\0') {
            EXPECT_FALSE(contains(dom, "src=\".png\""));
            continue;
        }
        ASSERT_TRUE(boxes.count(src)) << src;
        const Box& box = boxes[src];
        int width = static_cast<int>(record.columns * 8);
        int height = static_cast<int>(record.rows * 8);
        double scale = box.width / width;
        ASSERT_GE(scale, 1.0) << src;
        ASSERT_EQ(scale, std::floor(scale)) << src << ": pixels must stay whole squares";
        ASSERT_EQ(box.height, height * scale) << src;
        ASSERT_LE(box.x + box.width, kWindowWidth) << src;
        ASSERT_LE(box.y + box.height, kWindowHeight) << src << ": the window is too small for the page";

        // Every pixel, sampled at the middle of its square on the screen.
        int wrong = 0;
        std::string first_wrong;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int index = source.at(job[i].x + x, job[i].y + y);
                std::array<std::uint8_t, 4> bgr = tileview::bmp_colour_entry(record.colours[index]);
                std::uint32_t want = static_cast<std::uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
                int sx = static_cast<int>(box.x + (x + 0.5) * scale);
                int sy = static_cast<int>(box.y + (y + 0.5) * scale);
                std::uint32_t got = shot.at(sx, sy);
                if (got != want && wrong++ == 0) {
                    std::ostringstream text;
                    text << std::hex << "pixel (" << std::dec << x << ", " << y << ") at screen (" << sx << ", "
                         << sy << "): want " << std::hex << want << ", got " << got;
                    first_wrong = text.str();
                }
            }
        }
        EXPECT_EQ(wrong, 0) << src << ": " << first_wrong;
    }
}

// Writes each drawn pair's two tile boxes into its <li>, as kProbe does for
// the pictures.
constexpr const char* kTileProbe =
    "<script>document.querySelectorAll('li[data-pair]').forEach(function(li){var b=[];"
    "li.querySelectorAll('.t').forEach(function(t){var r=t.getBoundingClientRect();"
    "b.push(r.left+scrollX,r.top+scrollY,r.width,r.height);});li.setAttribute('data-box',b.join(' '));});"
    "</script>\n";

// tileview --html into page/, then in the browser: a screenshot (shot.png),
// the DOM (dom.html) and the DOM of a copy with kTileProbe (probe-dom.html).
void draw_pairs_page(const ScratchDir& dir) {
    testkit::ViewRun drawn = testkit::run_tileview(dir, {"--html", "--out", "page"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    ASSERT_NO_FATAL_FAILURE(render_page(dir, kTileProbe));
}

// On the screen each listed pair's two drawings must show the patterns, the
// second turned, pixel for pixel in the first record's colours, with exactly
// the differing pixels marked on both. `pairs_seen`: the pairs listed.
void expect_pairs_drawn(const ScratchDir& dir, const tileview::ViewDocument& document, int& pairs_seen) {
    testkit::RgbPicture shot = testkit::read_rgb_png(dir.read("page/shot.png"));
    ASSERT_EQ(shot.width, kWindowWidth);
    ASSERT_EQ(shot.height, kWindowHeight);
    auto colour = [&](int index) {
        std::array<std::uint8_t, 4> bgr = tileview::bmp_colour_entry(document.records[0].colours[index]);
        return static_cast<std::uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
    };
    constexpr std::uint32_t kMark = 0xE0208F;
    std::string probe_dom = dir.read("page/probe-dom.html");
    for (std::size_t at = probe_dom.find("<li data-pair="); at != std::string::npos;
         at = probe_dom.find("<li data-pair=", at + 1)) {
        ++pairs_seen;
        std::string tag = probe_dom.substr(at, probe_dom.find('>', at) - at);
        std::istringstream pair_text(attribute(tag, "data-pair"));
        int a = 0, b = 0, pixels = 0;
        std::string orientation;
        pair_text >> a >> b >> orientation >> pixels;
        const auto* named = std::find(std::begin(tileconv::pattern::kOrientationNames),
                                      std::end(tileconv::pattern::kOrientationNames), orientation);
        ASSERT_NE(named, std::end(tileconv::pattern::kOrientationNames)) << tag;
        const auto turn =
            static_cast<tileconv::pattern::Orientation>(named - std::begin(tileconv::pattern::kOrientationNames));
        std::istringstream numbers(attribute(tag, "data-box"));
        Box tiles[2];
        for (Box& box : tiles) {
            numbers >> box.x >> box.y >> box.width >> box.height;
            ASSERT_EQ(box.width, 80) << tag;
            ASSERT_EQ(box.height, 80) << tag;
            ASSERT_LE(box.y + box.height, kWindowHeight) << tag << ": the window is too small for the page";
        }
        int wrong = 0;
        int marked = 0;
        std::string first_wrong;
        for (int side = 0; side < 2; ++side) {
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    int pa = tileconv::pattern::pixel(document.patterns[static_cast<std::size_t>(a)], x, y);
                    int pb = tileconv::pattern::turned_pixel(document.patterns[static_cast<std::size_t>(b)], turn,
                                                             x, y);
                    bool differs = pa != pb;
                    std::uint32_t want = colour(side == 0 ? pa : pb);
                    int sx = static_cast<int>(tiles[side].x) + 10 * x;
                    int sy = static_cast<int>(tiles[side].y) + 10 * y;
                    std::uint32_t middle = shot.at(sx + 5, sy + 5);
                    std::uint32_t edge = shot.at(sx + 1, sy + 1);
                    marked += edge == kMark;
                    if ((middle != want || edge != (differs ? kMark : want)) && wrong++ == 0) {
                        std::ostringstream text;
                        text << "side " << side << " pixel (" << x << ", " << y << "): want " << std::hex << want
                             << (differs ? " marked" : "") << ", got " << middle << " inside, " << edge
                             << " at the edge";
                        first_wrong = text.str();
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << tag << ": " << first_wrong;
        EXPECT_EQ(marked, 2 * pixels) << tag;
    }
}

// The planted pairs: one pixel apart under a left-right mirror, three
// pixels apart as they are, and nine apart, past the largest K; each listed
// pair drawn and marked as expect_pairs_drawn says.
TEST(TileviewBrowser, NearlyTheSameShowsThePlantedPairsMarked) {
    if (const char* reason = no_browser()) {
        GTEST_SKIP() << reason;
    }
    ScratchDir dir;
    dir.write("near.bmp", testkit::near_cells_bmp());
    dir.write("tilejob.txt", testkit::kNearCellsJob);
    testkit::ToolRun converted = testkit::run_tileconv(dir);
    ASSERT_EQ(converted.status, 0) << converted.output;
    tileview::ViewDocument document;
    tileview::Failure parse_error = tileview::parse_output_text(dir.read("output.txt"), document);
    ASSERT_FALSE(parse_error.failed()) << parse_error.detail;
    ASSERT_EQ(document.patterns.size(), 7u);
    ASSERT_EQ(tileview::similar_lines(tileview::similar_pairs_plain(document.patterns, 8)),
              "1 2 left-right 1\n3 4 as-is 3\n");
    int nine = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            nine += tileconv::pattern::pixel(document.patterns[5], x, y) !=
                    tileconv::pattern::pixel(document.patterns[6], x, y);
        }
    }
    ASSERT_EQ(nine, 9);

    ASSERT_NO_FATAL_FAILURE(draw_pairs_page(dir));

    std::string dom = dir.read("page/dom.html");
    const char* parts[] = {
        "<h2>Nearly the same</h2>",
        "2 pairs in 2 groups; redrawn, they would save 2 patterns.",
        "<div class=\"group\" id=\"similar-1\" data-patterns=\"1 2\" data-saves=\"1\">",
        "<li data-pair=\"1 2 left-right 1\">",
        "<div class=\"group\" id=\"similar-2\" data-patterns=\"3 4\" data-saves=\"1\">",
        "<li data-pair=\"3 4 as-is 3\">",
        "<li>pattern 1: <a href=\"#record-1\">first</a> 1 cell at (0, 0); <a href=\"#record-2\">second</a> 1 cell "
        "at (3, 0)</li>",
        "<li>pattern 4: <a href=\"#record-2\">second</a> 1 cell at (0, 0)</li>",
        "<tr><th>patterns no other record uses</th><td>2</td></tr>",
        "<tr><th>patterns no other record uses</th><td>3</td></tr>",
        "<tr><th>patterns only one record uses</th><td>5</td></tr>",
    };
    for (const char* part : parts) {
        EXPECT_TRUE(contains(dom, part)) << part;
    }
    EXPECT_FALSE(contains(dom, "id=\"similar-3\""));
    EXPECT_FALSE(contains(dom, "data-pair=\"5 6")) << "nine pixels is past the largest K";

    int pairs_seen = 0;
    ASSERT_NO_FATAL_FAILURE(expect_pairs_drawn(dir, document, pairs_seen));
    EXPECT_EQ(pairs_seen, 2);
}

// The other two orientations: a random cell and its copy mirrored top-bottom
// with one pixel touched, and a random cell and its copy turned with two.
// A drawing turned the wrong way (a top-bottom pair shown mirrored
// left-right, say, or two orientations' rules swapped) fails the pixel check.
TEST(TileviewBrowser, NearlyTheSameTurnsTopBottomAndTurnedPairs) {
    if (const char* reason = no_browser()) {
        GTEST_SKIP() << reason;
    }
    testkit::Picture picture = testkit::blank_picture(32, 8);
    std::mt19937 random(31);
    auto random_cell = [&](int column) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                picture.at(8 * column + x, y) = static_cast<std::uint8_t>(1 + random() % 15);
            }
        }
    };
    auto copy_turned = [&](int from, int to, tileconv::pattern::Orientation orientation) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                int fx = tileconv::pattern::mirrors_left_right(orientation) ? 7 - x : x;
                int fy = tileconv::pattern::mirrors_top_bottom(orientation) ? 7 - y : y;
                picture.at(8 * to + x, y) = picture.at(8 * from + fx, fy);
            }
        }
    };
    auto touch = [&](int column, int x, int y) {
        std::uint8_t& pixel = picture.at(8 * column + x, y);
        pixel = static_cast<std::uint8_t>(pixel % 15 + 1);
    };
    random_cell(0);
    copy_turned(0, 1, tileconv::pattern::Orientation::kTopBottom);
    touch(1, 2, 1);
    random_cell(2);
    copy_turned(2, 3, tileconv::pattern::Orientation::kTurned);
    touch(3, 6, 0);
    touch(3, 1, 5);
    ScratchDir dir;
    dir.write("turns.bmp", testkit::bmp_bytes(picture));
    dir.write("tilejob.txt", "turns.bmp 0 0 32 8 turns\n");
    testkit::ToolRun converted = testkit::run_tileconv(dir);
    ASSERT_EQ(converted.status, 0) << converted.output;
    tileview::ViewDocument document;
    tileview::Failure parse_error = tileview::parse_output_text(dir.read("output.txt"), document);
    ASSERT_FALSE(parse_error.failed()) << parse_error.detail;
    ASSERT_EQ(document.patterns.size(), 5u);
    ASSERT_EQ(tileview::similar_lines(tileview::similar_pairs_plain(document.patterns, 8)),
              "1 2 top-bottom 1\n3 4 turned 2\n");

    ASSERT_NO_FATAL_FAILURE(draw_pairs_page(dir));
    std::string dom = dir.read("page/dom.html");
    EXPECT_TRUE(contains(dom, "<li data-pair=\"1 2 top-bottom 1\">"));
    EXPECT_TRUE(contains(dom, "<li data-pair=\"3 4 turned 2\">"));
    int pairs_seen = 0;
    ASSERT_NO_FATAL_FAILURE(expect_pairs_drawn(dir, document, pairs_seen));
    EXPECT_EQ(pairs_seen, 2);
}

}  // namespace
