#include "page_server.h"

#include <microhttpd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "server_names.h"
#include "system/listening.h"

namespace tileview {

namespace {

constexpr std::size_t kMostTargetBytes = 8 * 1024;
constexpr std::size_t kMostHeaderLineBytes = 8 * 1024;
constexpr std::size_t kMostHeaderBytes = 16 * 1024;
// Holds a request's line and headers within their limits; all a connection
// ever holds of its own (a file's bytes are the snapshot's).
constexpr std::size_t kConnectionMemory = 32 * 1024;
// A client that says nothing, or takes nothing of what is sent, for this
// long is let go.
constexpr unsigned kQuietSeconds = 5;
// Often enough that a page gone away frees its connection within seconds.
constexpr auto kStreamHeartbeat = std::chrono::seconds(2);
constexpr auto kWakeEvery = std::chrono::milliseconds(100);

// ":8765" (built without operator+ on a literal, which GCC 12 warns of
// wrongly).
std::string port_suffix(int port) {
    std::string suffix = std::to_string(port);
    suffix.insert(suffix.begin(), ':');
    return suffix;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX decoded in place, except %00: a NUL would end the path early, so it
// stays as written and names nothing.
std::size_t unescape_path(void*, MHD_Connection*, char* text) {
    std::size_t length = std::strlen(text);
    std::size_t to = 0;
    for (std::size_t from = 0; from < length; ++from) {
        if (text[from] == '%' && from + 2 < length && hex_digit(text[from + 1]) >= 0 &&
            hex_digit(text[from + 2]) >= 0) {
            int value = hex_digit(text[from + 1]) * 16 + hex_digit(text[from + 2]);
            if (value != 0) {
                text[to++] = static_cast<char>(value);
                from += 2;
                continue;
            }
        }
        text[to++] = text[from];
    }
    text[to] = '\0';
    return to;
}

void add_fixed_headers(MHD_Response* response) {
    for (const FixedHeader& header : kEveryAnswersHeaders) {
        MHD_add_response_header(response, header.name, header.value);
    }
}

MHD_Result queue(MHD_Connection* connection, unsigned status, MHD_Response* response, const char* type) {
    if (response == nullptr) {
        return MHD_NO;  // no memory for it: the connection is closed
    }
    add_fixed_headers(response);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result answer_text(MHD_Connection* connection, unsigned status, const std::string& text,
                       const char* allow = nullptr) {
    std::string body = text + "\n";
    MHD_Response* response = MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    if (response != nullptr && allow != nullptr) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    }
    return queue(connection, status, response, "text/plain; charset=utf-8");
}

// The size of a request's headers, the longest line among them, and its
// Host lines.
struct HeaderSizes {
    std::size_t total = 0;
    std::size_t longest_line = 0;
    int hosts = 0;
};

MHD_Result count_header(void* sizes_pointer, MHD_ValueKind, const char* name, const char* value) {
    auto* sizes = static_cast<HeaderSizes*>(sizes_pointer);
    std::size_t line = std::strlen(name) + 2 + (value != nullptr ? std::strlen(value) : 0) + 2;
    sizes->total += line;
    sizes->longest_line = std::max(sizes->longest_line, line);
    if (lower(name) == "host") {
        ++sizes->hosts;
    }
    return MHD_YES;
}

// A file's bytes lent to a response: the snapshot's file lives as long as
// the answer.
void release_file(void* held) { delete static_cast<std::shared_ptr<const ServedFile>*>(held); }

}  // namespace

bool host_is_this_server(const std::string& host, int port) {
    std::string suffix = port_suffix(port);
    std::string name = lower(host);
    for (std::string_view server_name : kServerNames) {
        if (name == std::string(server_name) + suffix) {
            return true;
        }
    }
    return false;
}

// An open event stream: the version its page last heard of, and what is
// still to be handed to the connection.
struct EventStream {
    PageServer::Inside* server = nullptr;
    MHD_Connection* connection = nullptr;
    std::uint64_t seen = 0;
    std::uint64_t heartbeat_seen = 0;
    bool started = false;
    bool suspended = false;
    std::string pending;
};

struct PageServer::Inside {
    const LiveState& state;
    int port = 0;
    std::vector<MHD_Daemon*> daemons;
    std::thread waker;

    // Shared by the polling threads and the waker.
    std::mutex mutex;
    std::list<EventStream*> streams;
    std::uint64_t version = 0;
    std::uint64_t heartbeat = 0;
    bool stopping = false;

    explicit Inside(const LiveState& s) : state(s) {}

    MHD_Result refuse_or_serve(MHD_Connection* connection, const char* url, const char* method) {
        const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
        HeaderSizes sizes;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, count_header, &sizes);
        if (sizes.hosts > 1) {
            return answer_text(connection, MHD_HTTP_BAD_REQUEST, "a request names one Host");
        }
        if (host == nullptr || !host_is_this_server(host, port)) {
            return answer_text(connection, MHD_HTTP_FORBIDDEN,
                               "tileview answers only to " +
                                   server_names_text("http://", port_suffix(port) + "/"));
        }
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
            return answer_text(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "tileview's page is only read",
                               "GET, HEAD");
        }
        std::size_t target = std::strlen(url);
        if (target > kMostTargetBytes) {
            return answer_text(connection, MHD_HTTP_URI_TOO_LONG, "the request's address is too long");
        }
        if (sizes.longest_line > kMostHeaderLineBytes) {
            return answer_text(connection, MHD_HTTP_BAD_REQUEST, "a header line of the request is too long");
        }
        if (target + sizes.total > kMostHeaderBytes) {
            return answer_text(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                               "the request's header is too large");
        }
        if (std::strcmp(url, "/events") == 0) {
            return serve_events(connection);
        }
        return serve_file(connection, url);
    }

    MHD_Result serve_file(MHD_Connection* connection, const char* url) {
        std::shared_ptr<const PageSnapshot> snapshot = state.snapshot();
        auto found = snapshot->files.find(url);
        if (found == snapshot->files.end()) {
            return answer_text(connection, MHD_HTTP_NOT_FOUND, "not a part of tileview's page");
        }
        auto* held = new std::shared_ptr<const ServedFile>(found->second);
        const std::string& bytes = (*held)->bytes;
        MHD_Response* response =
            MHD_create_response_from_buffer_with_free_callback_cls(bytes.size(), const_cast<char*>(bytes.data()),
                                                                   release_file, held);
        if (response == nullptr) {
            release_file(held);
            return MHD_NO;
        }
        return queue(connection, MHD_HTTP_OK, response, (*held)->type.c_str());
    }

    MHD_Result serve_events(MHD_Connection* connection) {
        auto stream = std::make_unique<EventStream>();
        stream->server = this;
        stream->connection = connection;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (streams.size() >= static_cast<std::size_t>(kMostEventStreams) || stopping) {
                std::string retry = "retry: 3000\n\n";
                MHD_Response* response =
                    MHD_create_response_from_buffer(retry.size(), retry.data(), MHD_RESPMEM_MUST_COPY);
                return queue(connection, MHD_HTTP_OK, response, "text/event-stream");
            }
            streams.push_back(stream.get());
        }
        MHD_Response* response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, next_event, stream.get(), end_of_stream);
        if (response == nullptr) {
            std::lock_guard<std::mutex> lock(mutex);
            streams.remove(stream.get());
            return MHD_NO;
        }
        stream.release();  // end_of_stream frees it
        return queue(connection, MHD_HTTP_OK, response, "text/event-stream");
    }

    // What a stream sends next: the rest of what it was sending, a new
    // version, a heartbeat, or nothing yet (it then waits suspended).
    static ssize_t next_event(void* stream_pointer, std::uint64_t, char* buffer, std::size_t most) {
        auto* stream = static_cast<EventStream*>(stream_pointer);
        Inside& server = *stream->server;
        std::lock_guard<std::mutex> lock(server.mutex);
        if (stream->pending.empty()) {
            if (server.stopping) {
                return MHD_CONTENT_READER_END_OF_STREAM;
            }
            try {
                if (!stream->started) {
                    stream->started = true;
                    stream->seen = server.version;
                    stream->heartbeat_seen = server.heartbeat;
                    stream->pending = "retry: 1000\ndata: " + std::to_string(stream->seen) + "\n\n";
                } else if (stream->seen != server.version) {
                    stream->seen = server.version;
                    stream->heartbeat_seen = server.heartbeat;
                    stream->pending = "data: " + std::to_string(stream->seen) + "\n\n";
                } else if (stream->heartbeat_seen != server.heartbeat) {
                    // A comment: a page that went away shows as a failed write.
                    stream->heartbeat_seen = server.heartbeat;
                    stream->pending = ": still here\n\n";
                } else {
                    stream->suspended = true;
                    MHD_suspend_connection(stream->connection);
                    return 0;
                }
            } catch (const std::bad_alloc&) {
                return MHD_CONTENT_READER_END_WITH_ERROR;
            }
        }
        std::size_t count = std::min(most, stream->pending.size());
        std::memcpy(buffer, stream->pending.data(), count);
        stream->pending.erase(0, count);
        return static_cast<ssize_t>(count);
    }

    static void end_of_stream(void* stream_pointer) {
        auto* stream = static_cast<EventStream*>(stream_pointer);
        {
            std::lock_guard<std::mutex> lock(stream->server->mutex);
            stream->server->streams.remove(stream);
        }
        delete stream;
    }

    // Wakes the streams that wait: on each new version, and at each
    // heartbeat.
    void wake_streams(bool stop_now) {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = stopping || stop_now;
        for (EventStream* stream : streams) {
            if (stream->suspended) {
                stream->suspended = false;
                MHD_resume_connection(stream->connection);
            }
        }
    }

    void keep_streams_awake() {
        auto next_heartbeat = std::chrono::steady_clock::now() + kStreamHeartbeat;
        std::uint64_t known = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            known = version;
        }
        for (;;) {
            std::uint64_t now_version = state.wait_for_change(known, kWakeEvery);
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) {
                    return;
                }
                if (now_version != known) {
                    known = now_version;
                    version = known;
                    wake = true;
                }
                if (std::chrono::steady_clock::now() >= next_heartbeat) {
                    next_heartbeat += kStreamHeartbeat;
                    ++heartbeat;
                    wake = true;
                }
            }
            if (state.stopped()) {
                wake_streams(true);
                return;
            }
            if (wake) {
                wake_streams(false);
            }
        }
    }

    static MHD_Result on_request(void* inside, MHD_Connection* connection, const char* url, const char* method,
                                 const char*, const char*, std::size_t*, void**) {
        try {
            return static_cast<Inside*>(inside)->refuse_or_serve(connection, url, method);
        } catch (const std::bad_alloc&) {
            return MHD_NO;  // the connection is closed; the server goes on
        }
    }

    MHD_Daemon* start_daemon(std::intptr_t socket) {
        return MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                                on_request, this, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(socket),
                                MHD_OPTION_CONNECTION_LIMIT, kMostConnections, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                                kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, kQuietSeconds,
                                MHD_OPTION_UNESCAPE_CALLBACK, unescape_path, nullptr, MHD_OPTION_END);
    }
};

PageServer::PageServer(const LiveState& state) : inside_(std::make_unique<Inside>(state)) {}

PageServer::~PageServer() { stop(); }

namespace {

std::string address_text(tileconv::LoopbackAddress address, int port) {
    std::string name = address == tileconv::LoopbackAddress::kIpv4 ? "127.0.0.1" : "[::1]";
    return port == 0 ? name : name + ":" + std::to_string(port);
}

Failure cannot_listen(tileconv::LoopbackAddress address, int port) {
    return failure(Problem::kCannotListen, "",
                   "cannot listen at " + address_text(address, port) +
                       " (is another program, or another tileview, using that port?)");
}

}  // namespace

Failure PageServer::start(int port) {
    using tileconv::ListenOutcome;
    using tileconv::LoopbackAddress;
    // With port 0 the system picks one for 127.0.0.1, which may be taken on
    // [::1]: another is tried.
    constexpr int kTries = 20;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        tileconv::ListeningSocket ipv4 =
            tileconv::listen_on_loopback(LoopbackAddress::kIpv4, port, kListenBacklog);
        if (ipv4.outcome != ListenOutcome::kListening) {
            return port == 0 ? failure(Problem::kCannotListen, "", "cannot listen at 127.0.0.1 on any port")
                             : cannot_listen(LoopbackAddress::kIpv4, port);
        }
        tileconv::ListeningSocket ipv6 =
            tileconv::listen_on_loopback(LoopbackAddress::kIpv6, ipv4.port, kListenBacklog);
        if (ipv6.outcome == ListenOutcome::kInUse || ipv6.outcome == ListenOutcome::kFailed) {
            tileconv::close_listening_socket(ipv4.socket);
            if (port == 0) {
                continue;
            }
            return cannot_listen(LoopbackAddress::kIpv6, port);
        }
        inside_->port = ipv4.port;
        inside_->version = inside_->state.snapshot()->version;
        for (const tileconv::ListeningSocket& listening : {ipv4, ipv6}) {
            if (listening.outcome != ListenOutcome::kListening) {
                continue;  // no IPv6 loopback here, so no one else has it either
            }
            MHD_Daemon* daemon = inside_->start_daemon(listening.socket);
            if (daemon == nullptr) {
                tileconv::close_listening_socket(listening.socket);
                stop();
                return failure(Problem::kCannotListen, "",
                               "cannot serve at " + address_text(LoopbackAddress::kIpv4, ipv4.port));
            }
            inside_->daemons.push_back(daemon);
        }
        try {
            inside_->waker = std::thread([inside = inside_.get()] { inside->keep_streams_awake(); });
        } catch (const std::system_error&) {
            stop();
            return failure(Problem::kCannotListen, "", "cannot start the thread that wakes the event streams");
        }
        return {};
    }
    return failure(Problem::kCannotListen, "", "cannot listen at 127.0.0.1 and [::1] on any one port");
}

int PageServer::port() const { return inside_->port; }

void PageServer::stop() {
    // The streams end first: a connection that waits suspended must be woken
    // before its daemon stops.
    inside_->wake_streams(true);
    if (inside_->waker.joinable()) {
        inside_->waker.join();
    }
    for (MHD_Daemon* daemon : inside_->daemons) {
        MHD_stop_daemon(daemon);  // closes the socket it was given
    }
    inside_->daemons.clear();
}

}  // namespace tileview
