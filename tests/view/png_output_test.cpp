// tileview --png and --html, run for real: the PNG files show pixel for pixel
// what the BMP files show, in the same colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"
#include "view_kit.h"

namespace {

using testkit::run_tileview;
using testkit::ScratchDir;

using testkit::contains;

using testkit::files_in;

void convert(const ScratchDir& dir, const std::string& job) {
    dir.write("pic.bmp", testkit::mirrored_cells_bmp());
    dir.write("tilejob.txt", job);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.output;
}

// Records of mirrored cells, one off the cell grid, one with a name that is
// no file name, and one without cells.
TEST(TileviewPng, PngPicturesEqualTheBmpPictures) {
    ScratchDir dir;
    convert(dir,
            "pic.bmp 0 0 32 16 scene\n"
            "pic.bmp 8 0 16 16 a/b\n"
            "pic.bmp 3 5 24 8 shifted\n"
            "pic.bmp 0 0 0 8 empty\n");
    testkit::ViewRun bmp = run_tileview(dir, {"--out", "bmp"});
    ASSERT_EQ(bmp.status, 0) << bmp.err;
    testkit::ViewRun png = run_tileview(dir, {"--png", "--out", "png"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_TRUE(contains(png.err, "is not usable as a file name; drawn to a_b.png")) << png.err;
    testkit::ViewRun html = run_tileview(dir, {"--out=html", "--html"});
    ASSERT_EQ(html.status, 0) << html.err;

    const std::vector<std::string> stems = {"scene", "a_b", "shifted", "patterns"};
    EXPECT_EQ(files_in(dir.path / "png"),
              (std::vector<std::string>{"a_b.png", "patterns.png", "scene.png", "shifted.png"}));
    EXPECT_EQ(files_in(dir.path / "html"),
              (std::vector<std::string>{"a_b.png", "index.html", "patterns.png", "scene.png", "shifted.png"}));
    for (const std::string& stem : stems) {
        testkit::DrawnPicture want = testkit::read_drawn_bmp(dir.read("bmp/" + stem + ".bmp"));
        testkit::DrawnPicture got = testkit::read_drawn_png(dir.read("png/" + stem + ".png"));
        ASSERT_EQ(want.problem, "") << stem;
        ASSERT_EQ(got.problem, "") << stem;
        EXPECT_EQ(got.width, want.width) << stem;
        EXPECT_EQ(got.height, want.height) << stem;
        EXPECT_EQ(got.colours, want.colours) << stem;
        EXPECT_EQ(got.index, want.index) << stem;
        EXPECT_EQ(dir.read("html/" + stem + ".png"), dir.read("png/" + stem + ".png")) << stem;
    }
    // The drawing is not trivially blank: the scene holds every cell.
    testkit::DrawnPicture scene = testkit::read_drawn_png(dir.read("png/scene.png"));
    EXPECT_EQ(scene.at(0, 0), 1);
    EXPECT_EQ(scene.at(15, 0), 1);  // the left-right copy's top-right pixel
    EXPECT_EQ(scene.colours[15], 0xFF0099u);
}

// A picture or the page that cannot be written stops the run with status 1,
// naming the file; the page comes last, so a failed picture leaves no page.
// The name is the system's path (v\hero.png on Windows) and the reason the C
// library's: Windows refuses to open a folder as a file as access denied.
TEST(TileviewPng, UnwritablePictureOrPageFails) {
#if defined(_WIN32)
    const std::string in_v = "v\\";
    const std::string a_folder = "Permission denied";
#else
    const std::string in_v = "v/";
    const std::string a_folder = "Is a directory";
#endif
    struct Case {
        const char* blocked;  // made a directory before the run
        std::string message;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"hero.png", "tileview: cannot create " + in_v + "hero.png: " + a_folder, {"hero.png", "scene.png"}},
        {"index.html",
         "tileview: cannot create " + in_v + "index.html: " + a_folder,
         {"hero.png", "index.html", "patterns.png", "scene.png"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        convert(dir, "pic.bmp 0 0 32 16 scene\npic.bmp 0 0 8 8 hero\n");
        std::filesystem::create_directories(dir.path / "v" / c.blocked);
        testkit::ViewRun run = run_tileview(dir, {"--html", "--out", "v"});
        EXPECT_EQ(run.status, 1) << c.blocked;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_EQ(files_in(dir.path / "v"), c.files) << c.blocked;
    }
}

}  // namespace
