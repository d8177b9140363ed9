// The page over HTTP, on the loopback interface only. Every request is taken
// as hostile: it must name this server by a loopback Host with the right
// port, and it can only ask for a path of the page's own, looked up among the
// files drawn in memory; nothing in a request reaches the file system.
#pragma once

#include <memory>
#include <string>

#include "failure.h"
#include "live_state.h"

namespace tileview {

// Event streams open at once; a page past that is asked to try again later
// (a browser does so by itself), so streams never take every connection.
inline constexpr int kMostEventStreams = 64;

class PageServer {
public:
    explicit PageServer(const LiveState& state);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Listens at 127.0.0.1:port (port 0: one the system picks), and at
    // [::1] on the same port where the system has it. kCannotListen when
    // 127.0.0.1 cannot be had.
    Failure start(int port);
    int port() const;
    // Ends every connection and waits for them.
    void stop();

    struct Inside;

private:
    std::unique_ptr<Inside> inside_;
};

// Whether a request's Host header names this server: 127.0.0.1, [::1] or
// localhost (any case) with this port.
bool host_is_this_server(const std::string& host, int port);

}  // namespace tileview
