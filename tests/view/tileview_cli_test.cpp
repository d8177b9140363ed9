// tileview's command line, messages and file names, run for real.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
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

// A job over one 16 x 8 picture, converted by the real tileconv.
void convert_job(const ScratchDir& dir, const std::string& job) {
    // A failed ASSERT here ends only this helper, and the calling test goes on. The picture's top
    // row gets indices 1 to 8 in pixels 0 to 7, and every other pixel is left as blank_picture
    // made it. The converter is run in `dir` over tilejob.txt and writes output.txt, which every
    // tileview run below reads by default.
    testkit::Picture picture = testkit::blank_picture(16, 8);
    for (int x = 0; x < 8; ++x) {
        // Pixel x of row 0 holds x + 1, so pixel (7, 0) holds 8; WritesIntoTheGivenDirectory reads
        // that 8 back out of hero.bmp.
        picture.at(x, 0) = static_cast<std::uint8_t>(x + 1);
    }
    dir.write("pic.bmp", testkit::bmp_bytes(picture));
    dir.write("tilejob.txt", job);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.output;
}

// Help exits 0 and prints to standard output only. Each bad command line exits 2, prints its
// complaint on standard error only, and leaves the directory empty.
TEST(TileviewCli, HelpAndBadCommandLines) {
    ScratchDir dir;
    testkit::ViewRun help = run_tileview(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: tileview [--out DIR] [FILE]")) << help.out;
    EXPECT_EQ(help.err, "");

    struct Case {
        std::vector<std::string> arguments;
        const char* fragment;
    };
    // "--out=" is refused, and the message names the empty value.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--out"}, "--out needs a directory"},
        {{"a.txt", "b.txt"}, "only one input file"},
        {{"--out="}, "empty"},
    };
    for (const Case& c : cases) {
        testkit::ViewRun run = run_tileview(dir, c.arguments);
        EXPECT_EQ(run.status, 2) << c.fragment;
        EXPECT_TRUE(contains(run.err, c.fragment)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Nothing may be created by any of these runs; standard error goes to another scratch
    // directory, so it cannot show up here.
    EXPECT_TRUE(files_in(dir.path).empty());
}

TEST(TileviewCli, UnreadableOrMalformedInputWritesNothing) {
    ScratchDir dir;
    // With no FILE argument, tileview reads output.txt in its working directory, and a missing
    // file exits 1, not 2.
    testkit::ViewRun missing = run_tileview(dir, {});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "tileview: cannot open output.txt")) << missing.err;

    // The file stops after one palette entry. The error names the file, the line and the column in
    // the form file:line: column N.
    dir.write("output.txt", "short pal_x[]={\r\n\t0x0000,\r\n");
    testkit::ViewRun malformed = run_tileview(dir, {});
    EXPECT_EQ(malformed.status, 1);
    EXPECT_TRUE(contains(malformed.err, "tileview: output.txt:2: column 2:")) << malformed.err;
    // A failed parse leaves output.txt as the only file, so no picture is written.
    EXPECT_EQ(files_in(dir.path), std::vector<std::string>{"output.txt"});

    // --out naming a file, not a directory.
    convert_job(dir, "pic.bmp 0 0 16 8 hero\n");
    testkit::ViewRun blocked = run_tileview(dir, {"--out", "pic.bmp"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_TRUE(contains(blocked.err, "cannot create directory pic.bmp")) << blocked.err;
}

TEST(TileviewCli, WritesIntoTheGivenDirectory) {
    ScratchDir dir;
    convert_job(dir, "pic.bmp 0 0 16 8 hero\n");
    // Renaming output.txt means the run can only succeed by reading the FILE it is given.
    // "views/one" does not exist yet, so --out must create both levels.
    std::filesystem::rename(dir.path / "output.txt", dir.path / "run1.txt");
    testkit::ViewRun run = run_tileview(dir, {"--out", "views/one", "run1.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    // One BMP is written per record, named after it, and patterns.bmp holds the pattern sheet.
    EXPECT_EQ(files_in(dir.path / "views" / "one"), (std::vector<std::string>{"hero.bmp", "patterns.bmp"}));
    testkit::DrawnPicture hero = testkit::read_drawn_bmp(dir.read("views/one/hero.bmp"));
    ASSERT_EQ(hero.problem, "");
    EXPECT_EQ(hero.width, 16);
    EXPECT_EQ(hero.height, 8);
    // Index 8 comes from pixel (7, 0) of pic.bmp, which convert_job set to x + 1.
    EXPECT_EQ(hero.at(7, 0), 8);
}

// Names a file system would misread, a name clashing with the pattern sheet,
// names differing only in case, and a record without cells.
TEST(TileviewCli, RecordsGetSafeDistinctFileNamesAndNotes) {
    // Six records give five pictures plus the sheet, because the record with height 0 has no
    // cells. The line numbers in the notes are those of output.txt, not of the six-line job.
    ScratchDir dir;
    convert_job(dir,
                "pic.bmp 0 0 16 8 a/b\n"
                "pic.bmp 0 0 16 8 patterns\n"
                "pic.bmp 0 0 16 8 hero\n"
                "pic.bmp 0 0 16 8 HERO\n"
                "pic.bmp 0 0 16 0 empty\n"
                "pic.bmp 0 0 16 8 ..\n");
    testkit::ViewRun run = run_tileview(dir, {"--out", "v"});
    ASSERT_EQ(run.status, 0) << run.err;
    // files_in sorts by byte value, so upper case and '_' come before lower case. "hero" keeps its
    // name; "HERO" differs from it only in case and gets the _2 suffix.
    EXPECT_EQ(files_in(dir.path / "v"), (std::vector<std::string>{"HERO_2.bmp", "__.bmp", "a_b.bmp", "hero.bmp",
                                                                  "patterns.bmp", "patterns_2.bmp"}));
    const char* notes[] = {
        "record \"a/b\" (line 1) is not usable as a file name; drawn to a_b.bmp",
        "record \"patterns\" (line 10): patterns.bmp is taken by another picture; drawn to patterns_2.bmp",
        "record \"HERO\" (line 28): HERO.bmp is taken by another picture; drawn to HERO_2.bmp",
        "record \"empty\" (line 37) has no cells; no picture is drawn for it",
        "record \"..\" (line 45) is not usable as a file name; drawn to __.bmp",
    };
    for (const char* note : notes) {
        EXPECT_TRUE(contains(run.err, note)) << note << "\n" << run.err;
    }
    // A record whose name is used unchanged gets no note.
    EXPECT_FALSE(contains(run.err, "\"hero\"")) << run.err;
}

// A job whose only record lacks its name field converts under an empty name;
// a job without records writes the pattern table alone, whose sheet is drawn
// in a grey ramp.
TEST(TileviewCli, EmptyNameAndNoRecords) {
    ScratchDir dir;
    // Without a name field, the array names in output.txt end in an empty name after "pal_".
    convert_job(dir, "pic.bmp 0 0 8 8");
    ASSERT_TRUE(contains(dir.read("output.txt"), "short pal_[]={"));
    testkit::ViewRun run = run_tileview(dir, {"--out", "v"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "record \"\" (line 1) is not usable as a file name; drawn to unnamed.bmp"))
        << run.err;
    // The empty name falls back to unnamed.bmp.
    EXPECT_EQ(files_in(dir.path / "v"), (std::vector<std::string>{"patterns.bmp", "unnamed.bmp"}));

    ScratchDir empty;
    // An empty job gives an output.txt with no records. Without --out, the sheet is written into
    // the working directory itself.
    convert_job(empty, "");
    testkit::ViewRun sheet_only = run_tileview(empty, {});
    ASSERT_EQ(sheet_only.status, 0) << sheet_only.err;
    EXPECT_EQ(sheet_only.err, "");
    testkit::DrawnPicture sheet = testkit::read_drawn_bmp(empty.read("patterns.bmp"));
    ASSERT_EQ(sheet.problem, "");
    EXPECT_EQ(sheet.width, 128);
    EXPECT_EQ(sheet.height, 8);
    // Index i of the grey ramp is i * 0x111111, so index 1 is 0x111111 and index 15 is 0xFFFFFF.
    EXPECT_EQ(sheet.colours[0], 0x000000u);
    EXPECT_EQ(sheet.colours[1], 0x111111u);
    EXPECT_EQ(sheet.colours[15], 0xFFFFFFu);
    // All 128 * 8 = 1024 pixels use index 0.
    EXPECT_EQ(std::count(sheet.index.begin(), sheet.index.end(), 0), 128 * 8);
}

// --similar prints the planted pairs on standard output and nothing else,
// writes no file, and reads FILE like the other modes; the pair nine pixels
// apart is past the largest K.
TEST(TileviewCli, SimilarPrintsThePairsAndDrawsNothing) {
    ScratchDir dir;
    dir.write("near.bmp", testkit::bmp_bytes(testkit::near_cells_picture()));
    dir.write("tilejob.txt", testkit::kNearCellsJob);
    testkit::ToolRun converted = testkit::run_tileconv(dir);
    ASSERT_EQ(converted.status, 0) << converted.output;
    // The snapshot lets the test prove later that neither --similar nor its failures add or remove
    // a file.
    const std::vector<std::string> before = files_in(dir.path);

    // Each output line holds two pattern numbers, how they are matched, and the count of differing
    // pixels. Bare --similar gives the same output as K = 1. The pair three pixels apart first
    // shows at K = 3, and the pair nine pixels apart never shows.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--similar"}, "1 2 left-right 1\n"},
        {{"--similar=1"}, "1 2 left-right 1\n"},
        {{"--similar=2"}, "1 2 left-right 1\n"},
        {{"--similar=3"}, "1 2 left-right 1\n3 4 as-is 3\n"},
        {{"--similar=8", "output.txt"}, "1 2 left-right 1\n3 4 as-is 3\n"},
        {{"--", "output.txt", "--similar=8"}, nullptr},  // after --, a second file name
    };
    for (const auto& [arguments, lines] : cases) {
        testkit::ViewRun run = run_tileview(dir, arguments);
        if (lines == nullptr) {
            // After "--", "--similar=8" counts as a second FILE, which is a command-line error and
            // exits 2.
            EXPECT_EQ(run.status, 2) << arguments.back();
            continue;
        }
        EXPECT_EQ(run.status, 0) << arguments[0] << "\n" << run.err;
        EXPECT_EQ(run.out, testkit::as_text_output(lines)) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];
    }
    EXPECT_EQ(files_in(dir.path), before);

    // K must be a whole number from 1 to 8 with nothing after it. --similar cannot be combined
    // with any drawing option, in either order, and each refusal exits 2 with nothing on standard
    // output.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--similar=0"}, "--similar=K takes K from 1 to 8, not \"0\""},
        {{"--similar=9"}, "not \"9\""},
        {{"--similar=2x"}, "not \"2x\""},
        {{"--similar="}, "not \"\""},
        {{"--similar", "--html"}, "--similar prints pairs and draws nothing"},
        {{"--png", "--similar"}, "--similar prints pairs and draws nothing"},
        {{"--similar", "--out", "v"}, "--similar prints pairs and draws nothing"},
    };
    for (const auto& [arguments, fragment] : refused) {
        testkit::ViewRun run = run_tileview(dir, arguments);
        EXPECT_EQ(run.status, 2) << fragment;
        EXPECT_TRUE(contains(run.err, fragment)) << run.err;
        EXPECT_EQ(run.out, "");
    }

    // A named FILE that does not exist fails with exit 1, as in the drawing modes.
    testkit::ViewRun missing = run_tileview(dir, {"--similar", "run1.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "tileview: cannot open run1.txt")) << missing.err;
    EXPECT_EQ(missing.out, "");
    // The file list still matches `before` because output.txt only changes content, not name.
    dir.write("output.txt", "short pal_x[]={\r\n\t0x0000,\r\n");
    testkit::ViewRun malformed = run_tileview(dir, {"--similar=8"});
    EXPECT_EQ(malformed.status, 1);
    EXPECT_TRUE(contains(malformed.err, "tileview: output.txt:2: column 2:")) << malformed.err;
    EXPECT_EQ(malformed.out, "");
    // Neither failing run may leave a file behind.
    EXPECT_EQ(files_in(dir.path), before);
}

// A list cut short by a full disk is an error, not a shorter list.
TEST(TileviewCli, SimilarToAFullDiskIsAnError) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no device that is always full, like /dev/full";
#else
    ScratchDir dir;
    dir.write("near.bmp", testkit::bmp_bytes(testkit::near_cells_picture()));
    dir.write("tilejob.txt", testkit::kNearCellsJob);
    testkit::ToolRun converted = testkit::run_tileconv(dir);
    ASSERT_EQ(converted.status, 0) << converted.output;
    // Writes to /dev/full fail because the device has no space. Standard error goes to err.txt in
    // the scratch directory, so the message can be read back.
    std::string full = "cd '" + dir.path.string() + "' && '" + TILEVIEW_EXE + "' --similar=8 >/dev/full 2>err.txt";
    int full_status = std::system(full.c_str());
    // std::system returns a wait status, so the exit code counts only if the process exited
    // normally.
    EXPECT_TRUE(WIFEXITED(full_status) && WEXITSTATUS(full_status) == 1) << full_status;
    EXPECT_TRUE(contains(dir.read("err.txt"), "tileview: cannot write standard output: ")) << dir.read("err.txt");
#endif
}

}  // namespace
