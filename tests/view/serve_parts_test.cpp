// The pieces of tileview --serve that need no server: which Host names this
// server, which pictures a job list names, and when a watched change counts.
#include <gtest/gtest.h>

#include <thread>

#include "file_watch.h"
#include "live_state.h"
#include "job/job_list.h"
#include "page_server.h"
#include "server_names.h"
#include "usage_text.h"
#include "testkit/run_tool.h"

namespace {

using namespace std::chrono_literals;

TEST(ServeParts, OnlyLoopbackNamesWithThePortAreThisServer) {
    const struct {
        const char* host;
        bool ours;
    } cases[] = {
        {"127.0.0.1:8765", true},   {"localhost:8765", true},
        {"LOCALHOST:8765", true},   {"[::1]:8765", true},
        {"127.0.0.1", false},       {"localhost", false},
        {"127.0.0.1:87650", false}, {"127.0.0.1:876", false},
        {"127.0.0.2:8765", false},  {"evil.example:8765", false},
        {"localhost.:8765", false}, {"x.localhost:8765", false},
        {"127.0.0.1:8765 ", false}, {"", false},
        {"[::1]:8766", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tileview::host_is_this_server(c.host, 8765), c.ours) << c.host;
    }
}

// The Host check, the refusal's text and --help name the same addresses.
TEST(ServeParts, TheHelpNamesEveryNameTheHostCheckTakes) {
    std::string help(tileview::usage_text());
    for (std::string_view name : tileview::kServerNames) {
        EXPECT_TRUE(tileview::host_is_this_server(std::string(name) + ":8765", 8765)) << name;
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    EXPECT_NE(help.find("naming 127.0.0.1, localhost or [::1] are answered"), std::string::npos) << help;
}

TEST(ServeParts, TheJobListsPicturesAreThoseTheConverterOpens) {
    const struct {
        const char* text;
        std::vector<std::string> pictures;
    } cases[] = {
        {"", {}},
        {"a.bmp 0 0 8 8 one\r\nb.png 0 0 8 8 two\r\n", {"a.bmp", "b.png"}},
        {"a.bmp 0 0 8 8 one a.bmp 8 0 8 8 two", {"a.bmp"}},  // one line or many, each name once
        {"a.bmp\t0 0\n8 8 one\n\nc.bmp 1", {"a.bmp", "c.bmp"}},
        {"a.bmp 0 0 8 8 one\x1a"
         "b.bmp 0 0 8 8 two",
         {"a.bmp"}},  // nothing after end-of-text
        // A name run into the height is still the sixth field: the next
        // record's picture is the next token, not the one after.
        {"tiles.bmp 0 0 64 32scene\nother.bmp 0 0 16 16 b\n", {"tiles.bmp", "other.bmp"}},
        // A word where a number belongs ends the record and begins the next.
        {"a.bmp 0 zero 8 8 w\nb.bmp 0 0 8 8 v\n", {"a.bmp", "zero", "w", "b.bmp"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tileconv::job_pictures(c.text), c.pictures) << c.text;
    }
}

TEST(ServeParts, AChangeCountsOnceTheFilesHaveStayedTheSame) {
    testkit::ScratchDir dir;
    dir.write("a.txt", "one");
    std::string path = (dir.path / "a.txt").string();
    tileview::FileWatch watch(50ms);
    watch.watch({path});
    auto now = tileview::FileWatch::Clock::now();
    EXPECT_FALSE(watch.settled_change(now)) << "a file is taken as it is when first watched";

    dir.write("a.txt", "three");
    EXPECT_FALSE(watch.settled_change(now)) << "not yet quiet";
    dir.write("a.txt", "three more");  // saved again meanwhile
    EXPECT_FALSE(watch.settled_change(now + 30ms));
    EXPECT_FALSE(watch.settled_change(now + 60ms)) << "quiet for 30 ms only";
    EXPECT_TRUE(watch.settled_change(now + 90ms));
    EXPECT_FALSE(watch.settled_change(now + 200ms)) << "reported once";

    // Gone counts as a change too; taken as seen, it is not reported.
    std::filesystem::remove(path);
    EXPECT_TRUE(watch.settled_change(now + 300ms) || watch.settled_change(now + 400ms));
    dir.write("a.txt", "back");
    watch.take_as_seen();
    EXPECT_FALSE(watch.settled_change(now + 500ms));
    EXPECT_FALSE(watch.settled_change(now + 600ms));
}

}  // namespace

namespace {

// A record of `columns` x `rows` cells, all pattern 0.
tileview::ViewDocument blank_document(std::int64_t columns, std::int64_t rows) {
    tileview::ViewDocument document;
    document.patterns.resize(2);
    document.patterns[1].fill(0x1234);
    tileview::ViewRecord record;
    record.name = "big";
    record.line = 1;
    record.columns = columns;
    record.rows = rows;
    record.map.assign(static_cast<std::size_t>(columns * rows), 0);
    record.colours[1] = 0x0F00;
    document.records = {record};
    return document;
}

}  // namespace

// A served state reuses every picture that shows what it showed before:
// after one cell of a big map changes, only the square holding it is drawn
// again (a new file, a new address); the others and the sheet are the same
// files as before.
TEST(ServeParts, OnlyTheSquaresThatChangedAreDrawnAgain) {
    tileview::LiveState state("output.txt", false);
    tileview::ViewDocument document = blank_document(80, 70);  // 2 x 2 squares of at most 64 cells
    ASSERT_FALSE(state.show_document(document).failed());
    auto before = state.snapshot();
    const std::vector<std::string> squares = {"/~tiles/big/0-0.png", "/~tiles/big/1-0.png", "/~tiles/big/0-1.png",
                                              "/~tiles/big/1-1.png"};
    for (const std::string& path : squares) {
        ASSERT_EQ(before->files.count(path), 1u) << path;
    }
    EXPECT_EQ(before->files.count("/big.png"), 0u) << "a big map is served in squares only";

    document.records[0].map[static_cast<std::size_t>(66 * 80 + 70)] = 0x4001;  // cell (70, 66): square 1-1
    ASSERT_FALSE(state.show_document(document).failed());
    auto after = state.snapshot();
    for (const std::string& path : squares) {
        bool changed = path == "/~tiles/big/1-1.png";
        EXPECT_EQ(after->files.at(path) != before->files.at(path), changed) << path;
    }
    EXPECT_EQ(after->files.at("/patterns.png"), before->files.at("/patterns.png"));
    // The page's data names each square with its own version: the changed one's only.
    const std::string& page = after->files.at("/data.json")->bytes;
    const std::string& old_page = before->files.at("/data.json")->bytes;
    auto versions = [](const std::string& text) {
        std::size_t at = text.find("\"versions\":\"") + 12;
        return text.substr(at, text.find('"', at) - at);
    };
    std::string now = versions(page);
    std::string then = versions(old_page);
    ASSERT_EQ(now.size(), then.size());
    EXPECT_EQ(now.substr(0, now.rfind(' ')), then.substr(0, then.rfind(' ')));
    EXPECT_NE(now.substr(now.rfind(' ')), then.substr(then.rfind(' ')));

    // A colour change redraws every square.
    document.records[0].colours[2] = 0x00F0;
    ASSERT_FALSE(state.show_document(document).failed());
    auto recoloured = state.snapshot();
    for (const std::string& path : squares) {
        EXPECT_NE(recoloured->files.at(path), after->files.at(path)) << path;
    }
}
