/*
 * Runs the built tileview as a child server and the tests' clients against it: ServedView forks
 * and execs it, then polls the file holding its standard error until the listening URL shows its
 * port. exchange, get and server_closes_a_silent_connection speak raw HTTP over loopback sockets,
 * each bounded by a deadline. EventStream keeps one /events connection, reconnecting until an
 * event arrives. Browser forks headless Chromium and sends it NUL-separated JSON commands through
 * two pipes, matching answers by id. open must succeed before evaluate or wait_for, since those
 * send the session_ that open stores.
 */
#include "serve_kit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testkit {

namespace {

// Copies the whole file as bytes; a file that cannot be opened gives "", and a file still being
// written gives whatever has reached it so far.
std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// mkdtemp rewrites the trailing XXXXXX in place and creates the folder, which is why the string's
// own writable buffer is passed; "" on failure, which Browser checks before using it.
std::string fresh_folder(const char* what) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("tileview-") + what + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return "";
    }
    return pattern;
}

// Waits for the child for at most `most`; its status as ServedView says.
int wait_for_child(pid_t child, std::chrono::seconds most) {
    // Polls with WNOHANG every 20ms instead of blocking, so a hung child cannot stall the test. A
    // child killed by signal 9 yields 1009; on timeout the child is left unreaped and still
    // running.
    auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

}  // namespace

ServedView::ServedView(const testkit::ScratchDir& dir, const std::vector<std::string>& arguments) {
    error_file_ = (dir.path / "serve-stderr.txt").string();
    // argv below points into these strings, so words must stay alive until execv; the child gets
    // its own copy of them at fork.
    std::vector<std::string> words{TILEVIEW_EXE, "--serve=0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::string folder = dir.path.string();
    // If fork fails, child is -1: the wait loop below is skipped and port_ stays 0.
    pid_t child = fork();
    if (child == 0) {
        // The error file is opened before chdir, so a relative scratch path resolves the same way
        // it does for error_text in the parent. Setup failures exit 126 and a failed exec exits
        // 127, statuses that interrupt can report.
        int err = open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDWR);
        if (err < 0 || none < 0 || chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        dup2(none, 0);
        dup2(none, 1);
        dup2(err, 2);
        // A shell's background job starts with SIGINT ignored; a terminal's does not.
        signal(SIGINT, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    process_ = child;
    auto end = std::chrono::steady_clock::now() + 60s;
    while (child > 0 && std::chrono::steady_clock::now() < end) {
        std::string text = error_text();
        std::size_t at = text.find("http://127.0.0.1:");
        if (at != std::string::npos && text.find('/', at + 17) != std::string::npos) {
            port_ = std::atoi(text.c_str() + at + 17);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// process_ is -1 once interrupt has reaped the child, so a finished server is not signalled here.
ServedView::~ServedView() {
    if (process_ > 0) {
        kill(process_, SIGKILL);
        waitpid(process_, nullptr, 0);
    }
}

std::string ServedView::error_text() const { return read_text(error_file_); }

// process_ is cleared only when the child was actually reaped; after a timeout (-1) it is kept, so
// the destructor still kills the server.
int ServedView::interrupt() {
    if (process_ <= 0) {
        return -1;
    }
    kill(process_, SIGINT);
    int status = wait_for_child(process_, 60s);
    if (status != -1) {
        process_ = -1;
    }
    return status;
}

namespace {

// Whether `answer` holds a whole answer with a Content-Length body.
bool whole_answer(const std::string& answer) {
    // Only the exact case "Content-Length: " before the blank line counts. Answers without it are
    // never whole, so exchange then reads until close or timeout. Example: "\r\n\r\n" at 40 with
    // Content-Length 5 needs 49 bytes; stoul stops at the "\r" after the digits.
    std::size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) {
        return false;
    }
    std::size_t length = answer.find("Content-Length: ");
    if (length == std::string::npos || length > end) {
        return false;
    }
    return answer.size() >= end + 4 + std::stoul(answer.substr(length + 16));
}

int connect_to(int port) {
    // SOCK_CLOEXEC keeps this socket from being inherited by children that ServedView or Browser
    // fork and exec.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

}  // namespace

std::string exchange(int port, const std::string& request, std::chrono::seconds most) {
    int sock = connect_to(port);
    if (sock < 0) {
        return "";
    }
    // The server may answer (and close) before it has read everything: a
    // send that then fails is part of the exchange, not the test's failure.
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        ssize_t n = send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    auto end = std::chrono::steady_clock::now() + most;
    char chunk[65536];
    // The 100ms poll lets the deadline be rechecked while the server is silent. recv returning 0
    // means the server closed, and whatever arrived, possibly partial, is returned.
    while (std::chrono::steady_clock::now() < end) {
        pollfd waiting{sock, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0) {
            continue;
        }
        ssize_t n = recv(sock, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        answer.append(chunk, static_cast<std::size_t>(n));
        if (whole_answer(answer)) {
            break;
        }
    }
    close(sock);
    return answer;
}

namespace {

// Reads what comes within `wait`: false when the other end has closed.
bool read_some(int sock, std::string& into, int wait_ms) {
    // A poll timeout counts as still open with nothing read; a recv error is treated like a close.
    pollfd waiting{sock, POLLIN, 0};
    if (poll(&waiting, 1, wait_ms) <= 0) {
        return true;
    }
    char chunk[65536];
    ssize_t n = recv(sock, chunk, sizeof chunk, 0);
    if (n <= 0) {
        return false;
    }
    into.append(chunk, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

// Whatever the server sends is discarded; the answer is true at the first close seen before `most`
// passes.
bool server_closes_a_silent_connection(int port, std::chrono::seconds most) {
    int sock = connect_to(port);
    if (sock < 0) {
        return false;
    }
    std::string ignored;
    auto end = std::chrono::steady_clock::now() + most;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < end) {
        closed = !read_some(sock, ignored, 100);
    }
    close(sock);
    return closed;
}

// Each attempt closes the previous socket and waits a second, starts received afresh, connects and
// sends one GET. An attempt ends on an event, a close, or an answer carrying "retry: 3000". If a
// connect fails, the constructor returns with sock_ at -1; poll ignores a negative descriptor, so
// read_until then just times out.
EventStream::EventStream(int port, std::chrono::seconds most) {
    auto end = std::chrono::steady_clock::now() + most;
    while (!has_event() && std::chrono::steady_clock::now() < end) {
        if (sock_ >= 0) {
            close(sock_);
            std::this_thread::sleep_for(1s);
        }
        received.clear();
        sock_ = connect_to(port);
        if (sock_ < 0) {
            return;
        }
        std::string request = "GET /events HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nAccept: text/event-stream\r\n\r\n";
        // A short or failed send starts another attempt instead of reading.
        if (send(sock_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            continue;
        }
        // Until an event, or an answer that ends without one.
        while (!has_event() && std::chrono::steady_clock::now() < end) {
            if (!read_some(sock_, received, 100) || received.find("retry: 3000") != std::string::npos) {
                break;
            }
        }
    }
}

EventStream::~EventStream() {
    if (sock_ >= 0) {
        close(sock_);
    }
}

// Searching only from the size at entry means text already received does not count. When the
// server closes, the bytes read so far get one last check.
bool EventStream::read_until(const std::string& text, std::chrono::seconds most) {
    std::size_t from = received.size();
    auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
        if (received.find(text, from) != std::string::npos) {
            return true;
        }
        if (!read_some(sock_, received, 100)) {
            return received.find(text, from) != std::string::npos;
        }
    }
    return false;
}

// Connection: close has the server end the exchange, and exchange also stops early once
// Content-Length is satisfied.
std::string get(int port, const std::string& target) {
    return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n");
}

// "HTTP/1.1 404 Not Found" gives atoi of "404 Not Found", that is 404. Answers that start with
// another version, or are shorter than the prefix plus three digits, give 0.
int status_of(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) {
        return 0;
    }
    return std::atoi(answer.c_str() + 9);
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {

// Encodes a code point in 1 to 4 bytes by its range: 0xE9 gives 0xC3 0xA9.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The JSON string literal that starts at `at` (its opening quote), decoded.
std::string json_string_at(const std::string& json, std::size_t at) {
    std::string out;
    for (std::size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        char e = json[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                unsigned code = static_cast<unsigned>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
                // i now rests on the last hex digit; the loop's ++i moves past it.
                i += 4;
                if (code >= 0xD800 && code < 0xDC00 && json.compare(i + 1, 2, "\\u") == 0) {
                    unsigned low = static_cast<unsigned>(std::stoul(json.substr(i + 3, 4), nullptr, 16));
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                append_utf8(out, code);
                break;
            }
            default:
                out += e;
        }
    }
    return out;
}

}  // namespace

Browser::Browser(const std::string& chromium) {
    profile_ = fresh_folder("profile");
    log_file_ = profile_ + ".log";
    int to_child[2];
    int from_child[2];
    // On any failure here process_ stays -1, so call and everything built on it return "" or
    // false.
    if (profile_.empty() || pipe(to_child) != 0 || pipe(from_child) != 0) {
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        int log = ::open(log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = ::open("/dev/null", O_RDWR);
        // The debugging pipe: commands in on descriptor 3, answers out on 4.
        int in = dup(to_child[0]);
        int out = dup(from_child[1]);
        dup2(none, 0);
        dup2(log, 1);
        dup2(log, 2);
        dup2(in, 3);
        dup2(out, 4);
        // argv holds this string's c_str, so the string must be built before argv and outlive the
        // execv.
        std::string profile_flag = "--user-data-dir=" + profile_;
        const char* argv[] = {chromium.c_str(),
                              "--headless",
                              "--no-sandbox",
                              "--disable-gpu",
                              "--disable-quic",
                              "--no-first-run",
                              "--disable-background-networking",
                              "--disable-component-update",
                              "--disable-sync",
                              "--remote-debugging-pipe",
                              "--window-size=1000,700",
                              profile_flag.c_str(),
                              "about:blank",
                              nullptr};
        execv(chromium.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    // Closing the child's ends here lets read on from_browser_ return 0 once Chromium exits,
    // instead of waiting for data forever.
    close(to_child[0]);
    close(from_child[1]);
    to_browser_ = to_child[1];
    from_browser_ = from_child[0];
    process_ = child;
}

// Browser.close is sent outside any session. After 20s without an exit the browser is killed, then
// the profile folder and the log beside it are removed.
Browser::~Browser() {
    if (process_ > 0) {
        call("Browser.close", "{}", false);
        if (wait_for_child(process_, 20s) == -1) {
            kill(process_, SIGKILL);
            waitpid(process_, nullptr, 0);
        }
    }
    if (to_browser_ >= 0) close(to_browser_);
    if (from_browser_ >= 0) close(from_browser_);
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
        std::filesystem::remove(log_file_, ignored);
    }
}

std::string Browser::log() const { return read_text(log_file_); }

// Sends one command and returns its answer (the whole message), skipping the
// events in between; "" when no answer came within a minute.
std::string Browser::call(const std::string& method, const std::string& params, bool in_session) {
    if (process_ <= 0) {
        return "";
    }
    // Each call gets a fresh id. For id 7, wanted is "id":7, with the comma, so {"id":70,... does
    // not match. Only a message that starts with the id matches; events and stray answers are
    // dropped.
    int id = next_id_++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
    if (in_session) {
        message += ",\"sessionId\":\"" + session_ + "\"";
    }
    message += "}";
    // Messages on the pipe end with a NUL byte in both directions, and pending_ is split on them
    // below.
    message += '\0';
    if (write(to_browser_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
        return "";
    }
    std::string wanted = "\"id\":" + std::to_string(id) + ",";
    auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        // Bytes past a matched message stay in pending_ for the next call.
        std::size_t nul = pending_.find('\0');
        if (nul != std::string::npos) {
            std::string one = pending_.substr(0, nul);
            pending_.erase(0, nul + 1);
            if (one.rfind("{" + wanted, 0) == 0) {
                return one;
            }
            continue;
        }
        pollfd waiting{from_browser_, POLLIN, 0};
        if (poll(&waiting, 1, 200) <= 0) {
            continue;
        }
        char chunk[65536];
        ssize_t n = read(from_browser_, chunk, sizeof chunk);
        if (n <= 0) {
            return "";
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
    return "";
}

bool Browser::open(const std::string& url) {
    std::string created = call("Target.createTarget", "{\"url\":" + json_string(url) + "}", false);
    // The key with its quotes is 12 characters, so at + 11 is the opening quote of the value; for
    // sessionId below, 13 and 12.
    std::size_t at = created.find("\"targetId\":\"");
    if (at == std::string::npos) {
        return false;
    }
    std::string target = json_string_at(created, at + 11);
    std::string attached =
        call("Target.attachToTarget", "{\"targetId\":" + json_string(target) + ",\"flatten\":true}", false);
    at = attached.find("\"sessionId\":\"");
    if (at == std::string::npos) {
        return false;
    }
    // Each successful open replaces the session, so later calls act on the newest tab.
    session_ = json_string_at(attached, at + 12);
    return true;
}

std::string Browser::evaluate(const std::string& expression) {
    // The try/catch turns a throw into the string "threw: ...". JSON.stringify makes every other
    // value a string, except undefined, which has no "value" and gives "".
    std::string wrapped =
        "JSON.stringify((function(){try{return (" + expression + ");}catch(e){return 'threw: '+e;}})())";
    std::string answer =
        call("Runtime.evaluate", "{\"expression\":" + json_string(wrapped) + ",\"returnByValue\":true}", true);
    std::size_t at = answer.find("\"value\":\"");
    if (at == std::string::npos) {
        return "";
    }
    // The value is JSON text inside a JSON string. 1+1 gives "2", returned as it is; 'hi' arrives
    // as "\"hi\"", decodes to "hi" with its quotes, and a second decode gives hi.
    std::string json = json_string_at(answer, at + 8);
    return json.rfind('"', 0) == 0 ? json_string_at(json, 0) : json;
}

bool Browser::wait_for(const std::string& condition, std::chrono::seconds most) {
    auto end = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < end) {
        // !! forces a boolean, so only "true" ends the wait; a throw ("threw: ...") or "false"
        // means another try after 100ms.
        if (evaluate("!!(" + condition + ")") == "true") {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

}  // namespace testkit
