/*
 * Windows form of the loopback listener. Winsock is started once per process, then each call makes
 * a TCP socket that no started program inherits, claims its address and port exclusively before
 * binding, binds to the loopback address, listens, and reads back the port actually bound. Winsock
 * error codes become a ListenOutcome through one mapping.
 */
#include "system/listening.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace tileconv {

namespace {

ListenOutcome outcome_of(int error) {
    switch (error) {
        case WSAEADDRINUSE:
        case WSAEACCES:  // SO_EXCLUSIVEADDRUSE held by another socket
            return ListenOutcome::kInUse;
        case WSAEADDRNOTAVAIL:
        case WSAEAFNOSUPPORT:
        case WSAEPROTONOSUPPORT:
            return ListenOutcome::kNoSuchAddress;
        default:
            return ListenOutcome::kFailed;
    }
}

bool sockets_started() {
    // A function-local static runs WSAStartup once, even with several threads; a failure is
    // remembered, and every later call returns kFailed.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

ListeningSocket listen_on_loopback(LoopbackAddress address, int port, int backlog) {
    ListeningSocket result;
    if (!sockets_started()) {
        return result;
    }
    bool ipv6 = address == LoopbackAddress::kIpv6;
    // Not inherited: a converter this program starts must not keep the port
    // after tileview has ended.
    SOCKET s = WSASocketW(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        result.outcome = outcome_of(WSAGetLastError());
        return result;
    }
    // On Windows SO_REUSEADDR would let another program take the port over;
    // SO_EXCLUSIVEADDRUSE keeps it to this socket.
    BOOL yes = TRUE;
    // SO_EXCLUSIVEADDRUSE must be set before bind to take effect. If it cannot be set the socket
    // is closed and the outcome stays kFailed, since its error is not mapped.
    if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes) != 0) {
        closesocket(s);
        return result;
    }
    sockaddr_storage where{};
    int length = 0;
    if (ipv6) {
        // Only [::1]: an IPv6 socket must not take IPv4 connections as well.
        DWORD only = 1;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof only);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&where);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<u_short>(port));
        // `where` is zero-filled, so setting the last of the sixteen address bytes to 1 gives ::1.
        in6->sin6_addr.s6_addr[15] = 1;  // ::1
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&where);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<u_short>(port));
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *in4;
    }
    // Port 0 lets the system choose; a bind or listen error is mapped before closesocket, which
    // could change the last error.
    if (bind(s, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(s, backlog) != 0) {
        result.outcome = outcome_of(WSAGetLastError());
        closesocket(s);
        return result;
    }
    sockaddr_storage bound{};
    int bound_length = sizeof bound;
    // Reads back the bound port, the system's choice when 0 was asked; on failure the outcome
    // stays kFailed.
    if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
        closesocket(s);
        return result;
    }
    result.port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    result.socket = static_cast<std::intptr_t>(s);
    result.outcome = ListenOutcome::kListening;
    return result;
}

void close_listening_socket(std::intptr_t socket) {
    // A failed result holds -1, which is skipped.
    if (socket >= 0) {
        closesocket(static_cast<SOCKET>(socket));
    }
}

}  // namespace tileconv
