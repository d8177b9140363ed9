#include "page_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>
#include <vector>

#include "system/listening.h"

namespace tileview {

namespace {

// Enough for every event stream and the requests around them.
constexpr std::size_t kWorkers = kMostEventStreams + 32;
constexpr std::size_t kMostHeaderBytes = 16 * 1024;
// Often enough that a page gone away frees its connection within seconds.
constexpr auto kStreamHeartbeat = std::chrono::seconds(2);

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void answer_text(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

// Example: port 8080 and Host "LocalHost:8080" lowercase to "localhost:8080", which matches; a
// Host without the port, or with another port, matches none.
bool host_is_this_server(const std::string& host, int port) {
    std::string suffix = std::to_string(port);
    suffix.insert(suffix.begin(), ':');
    std::string name = lower(host);
    for (std::string loopback : {"127.0.0.1", "localhost", "[::1]"}) {
        if (name == loopback.append(suffix)) {
            return true;
        }
    }
    return false;
}

// Shared by both servers' handlers: refuse() checks Host against port, and streams counts the open
// event streams across both.
struct PageServer::Inside {
    const LiveState& state;
    int port = 0;
    std::atomic<int> streams{0};
    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<std::thread> listeners;

    explicit Inside(const LiveState& s) : state(s) {}

    bool refuse(const httplib::Request& request, httplib::Response& response) const {
        if (!host_is_this_server(request.get_header_value("Host"), port)) {
            answer_text(response, 403,
                        "tileview answers only to http://127.0.0.1:" + std::to_string(port) +
                            "/ and http://localhost:" + std::to_string(port) + "/");
            return true;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            answer_text(response, 405, "tileview's page is only read");
            response.set_header("Allow", "GET, HEAD");
            return true;
        }
        // Each header counts as name, value and four bytes for ": " and the line end; target "/"
        // with Host "localhost:8080" gives 1 + 4 + 14 + 4 = 23.
        std::size_t header_bytes = request.target.size();
        for (const auto& [name, value] : request.headers) {
            header_bytes += name.size() + value.size() + 4;
        }
        if (header_bytes > kMostHeaderBytes) {
            answer_text(response, 431, "the request's header is too large");
            return true;
        }
        return false;
    }

    void serve_file(const httplib::Request& request, httplib::Response& response) const {
        std::shared_ptr<const PageSnapshot> snapshot = state.snapshot();
        auto found = snapshot->files.find(request.path);
        if (found == snapshot->files.end()) {
            answer_text(response, 404, "not a part of tileview's page");
            return;
        }
        response.status = 200;
        response.set_content(found->second->bytes, found->second->type.c_str());
    }

    void serve_events(httplib::Response& response) {
        response.status = 200;
        // fetch_add returns the count before this stream, so the 257th stream finds 256, gives its
        // place back and gets a finished body asking the browser to retry in three seconds.
        if (streams.fetch_add(1) >= kMostEventStreams) {
            streams.fetch_sub(1);
            response.set_content("retry: 3000\n\n", "text/event-stream");
            return;
        }
        // All bits set marks a stream that has sent nothing yet; it is shared with the provider
        // because each call of the provider must see the last version sent.
        auto seen = std::make_shared<std::uint64_t>(~std::uint64_t{0});
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, seen](std::size_t, httplib::DataSink& sink) {
                std::string event;
                // The first call answers at once with the current version and a one-second
                // reconnect delay, without waiting.
                if (*seen == ~std::uint64_t{0}) {
                    event = "retry: 1000\n";
                    *seen = state.snapshot()->version;
                } else {
                    // Blocks at most the heartbeat interval; a stop ends the stream cleanly, an
                    // unchanged version sends only a comment, and a new version goes out as a data
                    // event.
                    std::uint64_t now = state.wait_for_change(*seen, kStreamHeartbeat);
                    if (state.stopped()) {
                        sink.done();
                        return true;
                    }
                    if (now == *seen) {
                        // A comment: a page that went away shows as a failed write.
                        return sink.write(": still here\n\n", 14);
                    }
                    *seen = now;
                }
                event += "data: " + std::to_string(*seen) + "\n\n";
                return sink.write(event.data(), event.size());
            },
            [this](bool) { streams.fetch_sub(1); });
    }

    void set_up(httplib::Server& server) {
        // Each server gets its own pool of kWorkers threads, and a stream holds one of them while
        // it waits, so the pool is sized past the stream limit.
        server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
        server.set_payload_max_length(0);
        server.set_socket_options(
            [](socket_t socket) { tileconv::keep_port_to_this_socket(static_cast<std::intptr_t>(socket)); });
        server.set_keep_alive_max_count(100);
        server.set_keep_alive_timeout(5);
        server.set_read_timeout(5, 0);
        server.set_write_timeout(5, 0);
        server.set_default_headers({
            {"Cache-Control", "no-store"},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Content-Security-Policy",
             "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
             "object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
        });
        // Handled ends the request with refuse()'s answer; Unhandled lets routing go on to the
        // handlers below.
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            return refuse(request, response) ? httplib::Server::HandlerResponse::Handled
                                             : httplib::Server::HandlerResponse::Unhandled;
        });
        server.Get("/events",
                   [this](const httplib::Request&, httplib::Response& response) { serve_events(response); });
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            serve_file(request, response);
        });
        // An error the library answers by itself (a request it cannot parse)
        // gets a body that says so.
        server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            if (response.body.empty()) {
                answer_text(response, response.status, "tileview could not take that request");
            }
        });
    }
};

PageServer::PageServer(const LiveState& state) : inside_(std::make_unique<Inside>(state)) {}

PageServer::~PageServer() { stop(); }

Failure PageServer::start(int port) {
    auto ipv4 = std::make_unique<httplib::Server>();
    inside_->set_up(*ipv4);
    if (port == 0) {
        port = ipv4->bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            return failure(Problem::kCannotListen, "", "cannot listen at 127.0.0.1 on any port");
        }
    } else if (!ipv4->bind_to_port("127.0.0.1", port)) {
        return failure(Problem::kCannotListen, "",
                       "cannot listen at 127.0.0.1:" + std::to_string(port) +
                           " (is another program, or another tileview, using that port?)");
    }
    inside_->port = port;
    inside_->servers.push_back(std::move(ipv4));
    auto ipv6 = std::make_unique<httplib::Server>();
    inside_->set_up(*ipv6);
    ipv6->set_address_family(AF_INET6);
    if (ipv6->bind_to_port("::1", port)) {
        inside_->servers.push_back(std::move(ipv6));
    }
    for (auto& server : inside_->servers) {
        httplib::Server* listening = server.get();
        inside_->listeners.emplace_back([listening] { listening->listen_after_bind(); });
    }
    // A stop that came before the listening began would not end it.
    for (auto& server : inside_->servers) {
        // Waits up to about two seconds per server for its listening to begin.
        for (int waited = 0; waited < 2000 && !server->is_running(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return {};
}

int PageServer::port() const { return inside_->port; }

void PageServer::stop() {
    for (auto& server : inside_->servers) {
        server->stop();
    }
    // Every server is stopped before any join, since each listener thread returns only once its
    // server stops.
    for (auto& listener : inside_->listeners) {
        listener.join();
    }
    // Clearing makes a second stop, such as the destructor's after an explicit one, do nothing.
    inside_->listeners.clear();
    inside_->servers.clear();
}

}  // namespace tileview
