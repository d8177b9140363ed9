#include "system/listening.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tileconv {

namespace {

ListenOutcome outcome_of(int error) {
    switch (error) {
        case EADDRINUSE:
            return ListenOutcome::kInUse;
        case EADDRNOTAVAIL:
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
            return ListenOutcome::kNoSuchAddress;
        default:
            return ListenOutcome::kFailed;
    }
}

}  // namespace

ListeningSocket listen_on_loopback(LoopbackAddress address, int port, int backlog) {
    ListeningSocket result;
    bool ipv6 = address == LoopbackAddress::kIpv6;
    int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        result.outcome = outcome_of(errno);
        return result;
    }
    // Not inherited: a converter this program starts must not keep the port
    // after tileview has ended.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // SO_REUSEADDR alone: a port in TIME_WAIT may be taken again, a port that
    // a program listens at may not. (SO_REUSEPORT would let a second program
    // share it.)
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage where{};
    socklen_t length = 0;
    if (ipv6) {
        // Only [::1]: an IPv6 socket must not take IPv4 connections as well.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&where);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        in6->sin6_addr = in6addr_loopback;
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&where);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *in4;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(fd, backlog) != 0) {
        result.outcome = outcome_of(errno);
        close(fd);
        return result;
    }
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
        close(fd);
        return result;
    }
    result.port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    result.socket = fd;
    result.outcome = ListenOutcome::kListening;
    return result;
}

void close_listening_socket(std::intptr_t socket) {
    if (socket >= 0) {
        close(static_cast<int>(socket));
    }
}

}  // namespace tileconv
