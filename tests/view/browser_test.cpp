// index.html as a real browser shows it: tileview --html on what the real
// tileconv wrote, opened from the file system in headless Chromium. The
// screenshot must show every record's picture as the record draws it, at the
// place the page put it, and the page's DOM must hold every record.
//
// The places come from a copy of the page with a few lines of script added
// that write each picture's box into the DOM; both copies have the same
// layout at the same window size, so the boxes hold for the screenshot of
// the page itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"
#include "draw.h"
#include "parse_output.h"
#include "view_kit.h"

namespace {

using testkit::ScratchDir;

constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 2200;

using viewkit::contains;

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
                          "," + std::to_string(kWindowHeight) + " " + what + " " +
                          shell_word("file://" + page) + " >" + shell_word(out) + " 2>>" + shell_word(log);
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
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

struct JobRecord {
    int x, y;  // the rectangle's top-left pixel in the source picture
    const char* name;
    const char* stem;
    const char* escaped;  // the name as the DOM serializes its text
};

TEST(TileviewBrowser, PageShowsEveryRecordsPictureInPlace) {
    if (std::string(TILEVIEW_CHROMIUM).empty()) {
        GTEST_SKIP() << "chromium was not found when the build was configured; install it "
                        "(apt-get install chromium) and configure again to run the browser test";
    }
    const JobRecord job[] = {
        {0, 0, "scene", "scene", "scene"},
        {8, 0, "a<b>&\"c'", "a_b___c_", "a&lt;b&gt;&amp;\"c'"},
        {8, 8, "tail", "tail", "tail"},
        {0, 0, "empty", "", "empty"},
    };
    ScratchDir dir;
    testkit::Picture source = viewkit::mirrored_cells_picture();
    dir.write("pic.bmp", viewkit::mirrored_cells_bmp());
    dir.write("tilejob.txt",
              "pic.bmp 0 0 32 16 scene\n"
              "pic.bmp 8 0 16 16 a<b>&\"c'\n"
              "pic.bmp 8 8 24 8 tail\n"
              "pic.bmp 0 0 0 8 empty\n");
    testkit::ToolRun converted = testkit::run_tileconv(dir);
    ASSERT_EQ(converted.status, 0) << converted.output;
    tileview::ViewDocument document;
    tileview::ParseError parse_error;
    ASSERT_EQ(tileview::parse_output_text(dir.read("output.txt"), document, parse_error), 0)
        << parse_error.message;
    ASSERT_EQ(document.records.size(), 4u);

    viewkit::ViewRun drawn = viewkit::run_tileview(dir, {"--html", "--out", "page"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::string page = dir.read("page/index.html");
    std::string probe = page;
    probe.insert(probe.rfind("</body>"), kProbe);
    dir.write("page/probe.html", probe);

    std::string log = (dir.path / "chromium.log").string();
    std::string page_dir = (dir.path / "page").string();
    ASSERT_EQ(run_chromium(page_dir + "/index.html", "--screenshot=" + page_dir + "/shot.png", "/dev/null", log),
              0)
        << dir.read("chromium.log");
    ASSERT_EQ(run_chromium(page_dir + "/index.html", "--dump-dom", page_dir + "/dom.html", log), 0);
    ASSERT_EQ(run_chromium(page_dir + "/probe.html", "--dump-dom", page_dir + "/probe-dom.html", log), 0);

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

    viewkit::RgbPicture shot = viewkit::read_rgb_png(dir.read("page/shot.png"));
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

}  // namespace
