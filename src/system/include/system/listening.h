// Listening sockets on the loopback interface, made here so the HTTP server
// above takes them ready: each keeps its port to itself (no other program
// may bind the same address and port while it listens, and a restart need
// not wait for the last connections' time-out), and says why it could not be
// had, so a port that another program holds on one loopback address is
// told from an address this machine does not have.
#pragma once

#include <cstdint>

namespace tileconv {

enum class LoopbackAddress { kIpv4, kIpv6 };  // 127.0.0.1, [::1]

enum class ListenOutcome {
    kListening,
    kInUse,          // another socket holds that address and port
    kNoSuchAddress,  // this machine has no such loopback address
    kFailed,         // anything else
};

struct ListeningSocket {
    ListenOutcome outcome = ListenOutcome::kFailed;
    std::intptr_t socket = -1;  // a descriptor on POSIX, a SOCKET on Windows
    int port = 0;               // the port bound (the one the system chose for 0)
};

// A socket bound to the address and port (0: one the system picks) and
// listening with room for `backlog` connections not yet taken.
ListeningSocket listen_on_loopback(LoopbackAddress address, int port, int backlog);
void close_listening_socket(std::intptr_t socket);

}  // namespace tileconv
