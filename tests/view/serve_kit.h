// For the tests of tileview --serve (POSIX only): the built tileview started
// as a server in a scratch folder, raw HTTP exchanges with it over a socket
// (so a test can send what no well-behaved client would), and headless
// Chromium driven through its debugging pipe, so a test can read the live
// page's DOM as it changes, without reloading it.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "testkit/run_tool.h"

namespace testkit {

using namespace std::chrono_literals;

// tileview --serve=0 ARGUMENTS... in `dir`, its standard error in a file.
class ServedView {
public:
    ServedView(const testkit::ScratchDir& dir, const std::vector<std::string>& arguments);
    ~ServedView();  // kills it if it still runs
    ServedView(const ServedView&) = delete;
    ServedView& operator=(const ServedView&) = delete;

    // The port from its "serving ... at http://127.0.0.1:PORT/" line, 0 when
    // that line did not come within a minute.
    int port() const { return port_; }
    std::string error_text() const;
    // Sends SIGINT, as Ctrl-C does, and waits (a minute at most): the exit
    // status, 1000 + the signal's number when one ended it, -1 when it did
    // not end.
    int interrupt();

private:
    pid_t process_ = -1;
    int port_ = 0;
    std::string error_file_;
};

// Connects to 127.0.0.1:port, sends `request` as it is, and reads until a
// whole answer has come, the server closes the connection, or `most`
// passes. "" when no connection.
std::string exchange(int port, const std::string& request, std::chrono::seconds most = 30s);

// A well-formed GET with the right Host, closing after the answer.
std::string get(int port, const std::string& target);

// Whether the server closes a connection on which nothing is said, within
// `most`.
bool server_closes_a_silent_connection(int port, std::chrono::seconds most = 60s);

// An event stream held open, as a page holds it.
class EventStream {
public:
    // Asks for /events until the first event comes (trying again after an
    // answer that says to, as a browser does), for at most `most`.
    EventStream(int port, std::chrono::seconds most = 90s);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    bool has_event() const { return received.find("\ndata: ") != std::string::npos; }
    // Reads until `text` has come after what was read so far, for at most `most`.
    bool read_until(const std::string& text, std::chrono::seconds most = 90s);

    std::string received;

private:
    int sock_ = -1;
};

// The status code of an HTTP answer; 0 when there is none.
int status_of(const std::string& answer);

// Chromium, headless, with a fresh profile, driven over its debugging pipe.
class Browser {
public:
    explicit Browser(const std::string& chromium);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Opens the address in a new tab, which the other calls then act on.
    bool open(const std::string& url);
    // The value of the expression: a string as it is, anything else as
    // JSON.stringify gives it; "" on failure.
    std::string evaluate(const std::string& expression);
    // Evaluates `condition` until it is true or `most` passes.
    bool wait_for(const std::string& condition, std::chrono::seconds most = 90s);
    std::string log() const;

private:
    std::string call(const std::string& method, const std::string& params, bool in_session);

    pid_t process_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    int next_id_ = 1;
    std::string session_;
    std::string pending_;
    std::string profile_;
    std::string log_file_;
};

// A JSON string literal of the text.
std::string json_string(const std::string& text);

}  // namespace testkit
