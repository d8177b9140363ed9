// The page over HTTP, on the loopback interface only. Every request is taken
// as hostile: it must name this server by a loopback Host with the right
// port, and it can only ask for a path of the page's own, looked up among the
// files drawn in memory; nothing in a request reaches the file system.
//
// One polling thread serves every connection (epoll where the system has
// it): a client that is slow, silent or does not read holds only its
// connection, never a thread, and is let go after a quiet time. A file is
// sent from the snapshot's own bytes, shared by every client reading it, so
// no request makes the server hold a file twice; Range is not taken (every
// file is answered whole). An event stream waits suspended, costing no
// work, until a new version or its heartbeat wakes it.
#pragma once

#include <memory>
#include <string>

#include "failure.h"
#include "live_state.h"

namespace tileview {

// Event streams open at once; a page past that is asked to try again later
// (a browser does so by itself), so streams never take every connection.
inline constexpr int kMostEventStreams = 256;
// Connections at once, on each of the two addresses.
inline constexpr unsigned kMostConnections = 480;
// Connections the system holds for the server before it takes them.
inline constexpr int kListenBacklog = 512;

class PageServer {
public:
    explicit PageServer(const LiveState& state);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Listens at 127.0.0.1:port and [::1]:port (port 0: one the system
    // picks), the two addresses localhost stands for. kCannotListen when
    // either is held by another program, or 127.0.0.1 cannot be had; [::1]
    // is left out only where this machine has no IPv6 loopback.
    Failure start(int port);
    int port() const;
    // Ends every connection and waits for them.
    void stop();

    struct Inside;

private:
    std::unique_ptr<Inside> inside_;
};

// Whether a request's Host header names this server: one of its names
// (server_names.h, any case) with this port.
bool host_is_this_server(const std::string& host, int port);

// The headers every answer carries, errors too: no caching, no sniffing, no
// use by another origin's page, and a page that runs only its own scripts.
struct FixedHeader {
    const char* name;
    const char* value;
};
inline constexpr FixedHeader kEveryAnswersHeaders[] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Referrer-Policy", "no-referrer"},
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
     "object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
};

}  // namespace tileview
