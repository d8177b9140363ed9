// The pieces of tileview --serve that need no server: which Host names this
// server, which pictures a job list names, and when a watched change counts.
#include <gtest/gtest.h>

#include <thread>

#include "file_watch.h"
#include "job/job_list.h"
#include "page_server.h"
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
