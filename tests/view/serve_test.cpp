// tileview --serve end to end: the built executable serving a real
// output.txt, and every request taken as hostile. Each kind of request a
// hostile page or a broken client can send gets its answer, and the server
// goes on serving the page afterwards; nothing from a request reaches the
// folder; Ctrl-C ends it with status 0.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <thread>

#include "serve_kit.h"
#include "view_kit.h"

namespace {

using namespace std::chrono_literals;
using testkit::contains;
using testkit::get;
using testkit::ScratchDir;
using testkit::status_of;

constexpr const char* kJob = "pic.bmp 0 0 32 16 scene\n";

// The address of a served page's records' data, which names its version.
std::string map_data(const std::string& page) {
    const std::string attribute = "id=\"records\" data-src=\"";
    std::size_t at = page.find(attribute);
    if (at == std::string::npos) {
        return {};
    }
    at += attribute.size();
    return page.substr(at, page.find('"', at) - at);
}

// The served page followed by the answer to the data it names, so a test
// sees what the page lays out.
std::string with_data(int port, const std::string& page) {
    std::string address = map_data(page);
    return address.empty() ? page : page + get(port, address);
}

// A folder with a converted job, served.
struct Served {
    ScratchDir dir;
    std::unique_ptr<testkit::ServedView> view;
    int port = 0;

    explicit Served(const std::vector<std::string>& arguments = {}) {
        dir.write("pic.bmp", testkit::mirrored_cells_bmp());
        dir.write("tilejob.txt", kJob);
        testkit::ToolRun converted = testkit::run_tileconv(dir);
        EXPECT_EQ(converted.status, 0) << converted.output;
        view = std::make_unique<testkit::ServedView>(dir, arguments);
        port = view->port();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // The page is still served whole.
    void still_serves() const {
        std::string page = get(port, "/");
        EXPECT_EQ(status_of(page), 200) << page.substr(0, 200);
        EXPECT_TRUE(contains(page, "</html>"));
    }
};

TEST(TileviewServe, ServesThePageAndItsPicturesFromMemory) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::vector<std::string> before = testkit::files_in(served.dir.path);
    std::string page = get(served.port, "/");
    ASSERT_EQ(status_of(page), 200);
    EXPECT_TRUE(contains(page, "Content-Type: text/html; charset=utf-8"));
    EXPECT_FALSE(contains(page, "\"name\":\"scene\"")) << "the records' data is an answer of its own";
    ASSERT_EQ(map_data(page).rfind("/data.json?v=", 0), 0u) << page.substr(0, 3000);
    std::string data = get(served.port, map_data(page));
    ASSERT_EQ(status_of(data), 200);
    EXPECT_TRUE(contains(data, "Content-Type: application/json"));
    EXPECT_TRUE(contains(data, "X-Content-Type-Options: nosniff"));
    EXPECT_TRUE(contains(data, "\"name\":\"scene\""));
    EXPECT_TRUE(contains(data, "\"picture\":\"/scene.png\""));
    EXPECT_TRUE(contains(page, "<script src=\"/live.js\"></script>"));
    EXPECT_TRUE(contains(get(served.port, "/live.js"), "new EventSource('/events')"));
    EXPECT_TRUE(contains(get(served.port, "/page.js"), "IntersectionObserver"));
    for (const char* picture : {"/scene.png", "/patterns.png"}) {
        std::string answer = get(served.port, picture);
        ASSERT_EQ(status_of(answer), 200) << picture;
        std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
        testkit::DrawnPicture drawn = testkit::read_drawn_png(body);
        EXPECT_EQ(drawn.problem, "") << picture;
    }
    std::string scene = get(served.port, "/scene.png");
    EXPECT_EQ(testkit::read_drawn_png(scene.substr(scene.find("\r\n\r\n") + 4)).width, 32);
    EXPECT_EQ(testkit::files_in(served.dir.path), before) << "the server wrote into the folder";
    EXPECT_TRUE(contains(served.view->error_text(), "http://127.0.0.1:" + std::to_string(served.port) + "/"));
}

// A page elsewhere may reach the server through a name that resolves to
// 127.0.0.1: only the loopback names with this port are answered.
TEST(TileviewServe, RefusesEveryHostButThisServersOwn) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::string port = std::to_string(served.port);
    const struct {
        std::string host_line;  // "" for none at all
        int status;
    } cases[] = {
        {"Host: evil.example:" + port, 403},
        {"Host: 127.0.0.1.evil.example:" + port, 403},
        {"Host: localhost.evil.example:" + port, 403},
        {"Host: 127.0.0.1:" + std::to_string(served.port + 1), 403},
        {"Host: 127.0.0.1", 403},
        {"Host: 0.0.0.0:" + port, 403},
        {"Host: 192.168.1.1:" + port, 403},
        {"", 403},
        {"Host: 127.0.0.1:" + port + "\r\nHost: evil.example", 400},
        {"Host: 127.0.0.1:" + port, 200},
        {"Host: localhost:" + port, 200},
        {"Host: LocalHost:" + port, 200},
        {"Host: [::1]:" + port, 200},
    };
    for (const auto& c : cases) {
        std::string answer =
            testkit::exchange(served.port, "GET / HTTP/1.1\r\n" + c.host_line +
                                               (c.host_line.empty() ? "" : "\r\n") + "Connection: close\r\n\r\n");
        EXPECT_EQ(status_of(answer), c.status) << c.host_line << "\n" << answer.substr(0, 200);
        if (c.status != 200) {
            EXPECT_FALSE(contains(answer, "<html")) << c.host_line;
        }
    }
    served.still_serves();
}

// Only the page's own paths: however a path outside it is spelled, it is a
// name the page does not have, never a file.
TEST(TileviewServe, ServesOnlyThePagesOwnPaths) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::vector<std::string> before = testkit::files_in(served.dir.path);
    const std::string targets[] = {
        "/../tilejob.txt",
        "/%2e%2e/tilejob.txt",
        "/%2E%2E%2Ftilejob.txt",
        "/..%2ftilejob.txt",
        "/..%5ctilejob.txt",
        "/..\\tilejob.txt",
        "/%252e%252e/tilejob.txt",
        "/tilejob.txt",
        "/output.txt",
        "/pic.bmp",
        "/./tilejob.txt",
        "//tilejob.txt",
        "/scene.png/../../tilejob.txt",
        "/etc/passwd",
        "/index.html",
        "/patterns.png%00.txt",
        "http://127.0.0.1:" + std::to_string(served.port) + "/../tilejob.txt",
        "/?file=tilejob.txt",
    };
    std::string job_text = served.dir.read("tilejob.txt");
    for (const std::string& target : targets) {
        std::string answer = get(served.port, target);
        int status = status_of(answer);
        if (target == "/?file=tilejob.txt") {
            EXPECT_EQ(status, 200) << "the page itself, its query ignored";
        } else {
            EXPECT_EQ(status, 404) << target;
        }
        EXPECT_FALSE(contains(answer, job_text)) << target;
        EXPECT_FALSE(contains(answer, "root:")) << target;
    }
    const struct {
        const char* request;
        int status;
    } methods[] = {
        {"POST / HTTP/1.1\r\nHost: %s\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 405},
        {"PUT /tilejob.txt HTTP/1.1\r\nHost: %s\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 405},
        {"DELETE /output.txt HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n", 405},
    };
    for (const auto& m : methods) {
        std::string request = m.request;
        request.replace(request.find("%s"), 2, served.host());
        std::string answer = testkit::exchange(served.port, request);
        EXPECT_EQ(status_of(answer), m.status) << request;
    }
    EXPECT_EQ(served.dir.read("tilejob.txt"), job_text);
    EXPECT_EQ(testkit::files_in(served.dir.path), before) << "a request reached the folder";
    served.still_serves();
}

// What is not HTTP at all (no request line of two words) is closed without
// an answer; an HTTP request over a limit gets the status that says which.
TEST(TileviewServe, AnswersMalformedAndOversizedRequestsAndGoesOn) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::string host = "Host: " + served.host() + "\r\n";
    std::string many_headers;
    for (int i = 0; i < 130; ++i) {
        many_headers += "X-Filler-" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
    }
    constexpr int kClosed = 0;
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"a request line of one word", "GARBAGE\r\n\r\n", kClosed},
        {"a request line without a version", "GET /\r\n\r\n", 400},
        {"a request line of four words", "GET / HTTP/1.1 more\r\n" + host + "\r\n", 400},
        {"a TLS greeting", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n", kClosed},
        {"binary bytes", std::string("\x00\x01\x02\xff\r\n\r\n", 8), kClosed},
        {"a header line of 1 MB", "GET / HTTP/1.1\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n" + host + "\r\n",
         431},
        {"a header line of 9 KB", "GET / HTTP/1.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n" + host + "\r\n",
         400},
        {"1 MB of headers in lines of 8 KB", "GET / HTTP/1.1\r\n" + host + many_headers + "\r\n", 431},
        {"an address of 20 KB", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
        {"a path of 7999 bytes and two header lines of 4500, each within its limit, over 16 KB in all",
         "GET /" + std::string(7998, 'a') + " HTTP/1.1\r\n" + host + "X-One: " + std::string(4491, 'a') +
             "\r\nX-Two: " + std::string(4491, 'a') + "\r\n\r\n",
         431},
    };
    for (const auto& c : cases) {
        std::string answer = testkit::exchange(served.port, c.request);
        EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer.substr(0, 120);
        served.still_serves();
    }
}

TEST(TileviewServe, ASilentClientIsLetGoWhileOthersAreServed) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::thread silent([&] { EXPECT_TRUE(testkit::server_closes_a_silent_connection(served.port)); });
    served.still_serves();
    silent.join();
    served.still_serves();
}

// Fifty pages, each with its event stream open, then gone, then fifty more:
// each gets its page and its first event, and the ones that went away leave
// nothing that keeps the next from being served.
TEST(TileviewServe, FiftyPagesAtOnceAndAgainAfterTheyGoAway) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<testkit::EventStream>> streams(50);
        std::vector<int> statuses(50, 0);
        std::vector<std::thread> pages;
        for (int i = 0; i < 50; ++i) {
            pages.emplace_back([&, i] {
                statuses[i] = status_of(get(served.port, "/"));
                streams[i] = std::make_unique<testkit::EventStream>(served.port);
            });
        }
        for (std::thread& page : pages) {
            page.join();
        }
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(statuses[i], 200) << "round " << round << ", page " << i;
            EXPECT_TRUE(streams[i]->has_event())
                << "round " << round << ", page " << i << ": " << streams[i]->received.substr(0, 200);
        }
        served.still_serves();
    }
}

TEST(TileviewServe, CtrlCEndsItWithStatusZeroWhilePagesAreOpen) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    testkit::EventStream stream(served.port);
    ASSERT_TRUE(stream.has_event());
    std::thread silent([&] { testkit::server_closes_a_silent_connection(served.port); });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(served.view->interrupt(), 0) << served.view->error_text();
    silent.join();
    EXPECT_TRUE(contains(served.view->error_text(), "tileview: stopped"));
}

// Every answer, the page's and the refusals alike, keeps other origins'
// pages from embedding or sniffing it, and the page runs only its own
// scripts.
TEST(TileviewServe, EveryAnswerCarriesTheSameOriginHeaders) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::string host = "Host: " + served.host() + "\r\n";
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {"GET / HTTP/1.1\r\n" + host + "\r\n", 200},
        {"GET /scene.png HTTP/1.1\r\n" + host + "\r\n", 200},
        {"HEAD /patterns.png HTTP/1.1\r\n" + host + "\r\n", 200},
        {"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403},
        {"GET /tilejob.txt HTTP/1.1\r\n" + host + "\r\n", 404},
        {"POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
    };
    for (const auto& c : cases) {
        std::string answer = testkit::exchange(served.port, c.request);
        std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        EXPECT_EQ(status_of(answer), c.status) << c.request.substr(0, 40);
        for (const char* header :
             {"X-Content-Type-Options: nosniff", "Cross-Origin-Resource-Policy: same-origin",
              "Content-Security-Policy: default-src 'self'; script-src 'self'; img-src 'self' data: blob:; "
              "style-src 'self' 'unsafe-inline'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'"}) {
            EXPECT_TRUE(contains(head, header)) << c.request.substr(0, 40) << "\n" << head;
        }
    }
    std::string refused = testkit::exchange(served.port, "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n");
    for (const char* name : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
        EXPECT_TRUE(contains(refused, name + std::to_string(served.port) + "/")) << refused;
    }
}

// A Range header is not taken: each file comes whole, once, whatever it
// asks for, so no request makes the server build an answer larger than the
// file.
TEST(TileviewServe, EveryFileComesWholeWhateverRangeSays) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::string whole = get(served.port, "/scene.png");
    std::string body = whole.substr(whole.find("\r\n\r\n") + 4);
    std::string many = "bytes=0-";
    while (many.size() < 7900) {
        many += ",0-";
    }
    for (const std::string& range : {std::string("bytes=0-0"), std::string("bytes=5-10,20-30"), many,
                                     std::string("bytes=99999999-"), std::string("bytes=x")}) {
        std::string answer =
            testkit::exchange(served.port, "GET /scene.png HTTP/1.1\r\nHost: " + served.host() +
                                               "\r\nRange: " + range + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(status_of(answer), 200) << range.substr(0, 40);
        EXPECT_TRUE(contains(answer, "Content-Length: " + std::to_string(body.size()) + "\r\n"))
            << range.substr(0, 40);
        EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), body) << range.substr(0, 40);
    }
    served.still_serves();
}

// A second server on a port that is taken fails at once, saying so: taken
// by another tileview on both loopback addresses, or by another program on
// [::1] alone, where a browser sent to localhost might otherwise reach it.
TEST(TileviewServe, ATakenPortIsReportedWithStatusOne) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    testkit::ViewRun second = testkit::run_tileview(served.dir, {"--serve=" + std::to_string(served.port)});
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(contains(second.err, "cannot listen at 127.0.0.1:" + std::to_string(served.port))) << second.err;
    served.still_serves();

    int squatter = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(squatter, 0);
    int yes = 1;
    setsockopt(squatter, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 where{};
    where.sin6_family = AF_INET6;
    where.sin6_addr = in6addr_loopback;
    if (bind(squatter, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(squatter, 4) != 0) {
        close(squatter);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    socklen_t length = sizeof where;
    getsockname(squatter, reinterpret_cast<sockaddr*>(&where), &length);
    std::string port = std::to_string(ntohs(where.sin6_port));
    testkit::ViewRun squatted = testkit::run_tileview(served.dir, {"--serve=" + port});
    close(squatter);
    EXPECT_EQ(squatted.status, 1);
    EXPECT_TRUE(contains(squatted.err, "cannot listen at [::1]:" + port)) << squatted.err;
}

TEST(TileviewServe, CommandLinesItDoesNotTake) {
    ScratchDir dir;
    const std::vector<std::string> cases[] = {
        {"--serve=70000"},
        {"--serve=-1"},
        {"--serve=80x"},
        {"--serve="},
        {"--convert"},
        {"--serve", "--png"},
        {"--serve", "--html"},
        {"--serve", "--out", "x"},
        {"--serve", "--similar"},
    };
    for (const auto& arguments : cases) {
        testkit::ViewRun run = testkit::run_tileview(dir, arguments);
        EXPECT_EQ(run.status, 2) << arguments.front() << " " << arguments.back() << ": " << run.err;
    }
    EXPECT_EQ(testkit::files_in(dir.path), std::vector<std::string>{});
}

// The live side without a browser: each new state is announced on the event
// stream, a file that does not parse shows its message above the last good
// state, and the message goes when the file reads whole again.
TEST(TileviewServe, AnnouncesEachStateAndShowsWhyAFileDoesNotRead) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    testkit::EventStream stream(served.port);
    ASSERT_TRUE(stream.has_event());
    std::string good = served.dir.read("output.txt");

    served.dir.write("output.txt", good.substr(0, good.size() / 2));
    ASSERT_TRUE(stream.read_until("data: ")) << stream.received;
    std::string page;
    for (int tries = 0; tries < 600 && !contains(page, "id=\"problem\""); ++tries) {
        std::this_thread::sleep_for(100ms);
        page = get(served.port, "/");
    }
    EXPECT_TRUE(contains(page, "<pre class=\"message\">output.txt:")) << page.substr(0, 3000);
    EXPECT_TRUE(contains(page, "below is the last state that read whole"));
    EXPECT_TRUE(contains(with_data(served.port, page), "\"name\":\"scene\"")) << "the last good state is kept";
    EXPECT_EQ(status_of(get(served.port, "/scene.png")), 200);

    served.dir.write("output.txt", good);
    ASSERT_TRUE(stream.read_until("data: ")) << stream.received;
    for (int tries = 0; tries < 600 && contains(page, "id=\"problem\""); ++tries) {
        std::this_thread::sleep_for(100ms);
        page = get(served.port, "/");
    }
    EXPECT_FALSE(contains(page, "id=\"problem\""));
    EXPECT_TRUE(contains(with_data(served.port, page), "\"name\":\"scene\""));
}

// The served page runs under a policy that allows only the server's own
// scripts: it holds no script of its own (its data is a JSON block, which
// is not run) and no event handler attribute.
TEST(TileviewServe, ThePageHoldsNoScriptOrHandlerOfItsOwn) {
    Served served;
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::string page = get(served.port, "/");
    int scripts = 0;
    for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) {
        std::string tag = page.substr(at, page.find('>', at) - at);
        EXPECT_TRUE(contains(tag, " src=\"/")) << tag;
        ++scripts;
    }
    EXPECT_EQ(scripts, 2) << "the live script and the page's script";
    for (std::size_t at = page.find(" on"); at != std::string::npos; at = page.find(" on", at + 1)) {
        std::size_t end = at + 3;
        while (end < page.size() && page[end] >= 'a' && page[end] <= 'z') {
            ++end;
        }
        EXPECT_FALSE(end < page.size() && page[end] == '=') << page.substr(at, 40);
    }
}

// The page as it is served now, once it holds `text` (ten seconds at most).
std::string page_once_it_holds(int port, const std::string& text) {
    std::string page;
    for (int tries = 0; tries < 200 && !contains(page, text); ++tries) {
        std::this_thread::sleep_for(50ms);
        page = get(port, "/");
    }
    return page;
}

// With --convert the page shows the sources as they are when it starts, not
// an output.txt that is older than them or missing.
TEST(TileviewServe, ConvertConvertsOnceAtStart) {
#if defined(TILECONV_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "tileview starts the tileconv beside it, which needs the emulator in front of it";
#endif
    ScratchDir dir;
    dir.write("pic.bmp", testkit::mirrored_cells_bmp());
    dir.write("tilejob.txt", kJob);
    testkit::ServedView view(dir, {"--convert"});
    ASSERT_NE(view.port(), 0) << view.error_text();
    std::string page = page_once_it_holds(view.port(), "data-src=\"/data.json");
    EXPECT_TRUE(contains(with_data(view.port(), page), "\"name\":\"scene\"")) << page.substr(0, 3000);
    EXPECT_TRUE(contains(page, "data-status=\"0\""));
    EXPECT_TRUE(dir.exists("output.txt"));
    EXPECT_EQ(view.interrupt(), 0);
}

// An editor that pauses while it writes a picture: the converter does not
// run on the half file, so no page in between shows a message or loses the
// record; the finished picture is converted.
TEST(TileviewServe, ASlowSaveIsConvertedOnlyWhenWhole) {
#if defined(TILECONV_TESTS_UNDER_EMULATOR)
    GTEST_SKIP() << "tileview starts the tileconv beside it, which needs the emulator in front of it";
#endif
    Served served({"--convert"});
    ASSERT_NE(served.port, 0) << served.view->error_text();
    std::string first = page_once_it_holds(served.port, "data-status=\"0\"");
    ASSERT_TRUE(contains(first, "data-status=\"0\"")) << first.substr(0, 3000);

    testkit::Picture picture = testkit::mirrored_cells_picture();
    picture.at(27, 3) = static_cast<std::uint8_t>((picture.at(27, 3) + 5) % 16);
    std::string changed = testkit::bmp_bytes(picture, testkit::BmpOptions{});
    {
        std::ofstream out(served.dir.path / "pic.bmp", std::ios::binary | std::ios::trunc);
        out.write(changed.data(), static_cast<std::streamsize>(changed.size() / 2));
        out.flush();
        auto pause_until = std::chrono::steady_clock::now() + 350ms;
        while (std::chrono::steady_clock::now() < pause_until) {
            std::string page = get(served.port, "/");
            EXPECT_FALSE(contains(page, "class=\"messages\"")) << "the half picture was converted";
            std::this_thread::sleep_for(30ms);
        }
        out.write(changed.data() + changed.size() / 2,
                  static_cast<std::streamsize>(changed.size() - changed.size() / 2));
    }
    std::string page = first;
    for (int tries = 0; tries < 200 && map_data(page) == map_data(first); ++tries) {
        std::this_thread::sleep_for(50ms);
        page = get(served.port, "/");
        EXPECT_FALSE(contains(page, "class=\"messages\"")) << page.substr(0, 3000);
    }
    EXPECT_NE(map_data(page), map_data(first)) << "the finished picture was not converted";
    EXPECT_EQ(served.view->interrupt(), 0);
}

}  // namespace
