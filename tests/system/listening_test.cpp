#include <gtest/gtest.h>

#include <vector>

#include "system/listening.h"

namespace tileconv {
namespace {

const char* name_of(LoopbackAddress address) { return address == LoopbackAddress::kIpv4 ? "127.0.0.1" : "[::1]"; }

// The server takes 127.0.0.1 and [::1] on one port; while it listens, a
// second socket at either gets "in use" (which --serve reports as a port
// taken by another program), and once closed the port can be had at once.
TEST(SystemListening, BothLoopbackAddressesShareOnePortAndKeepItToThemselves) {
    ListeningSocket ipv4 = listen_on_loopback(LoopbackAddress::kIpv4, 0, 128);
    ASSERT_EQ(ipv4.outcome, ListenOutcome::kListening);
    ASSERT_GT(ipv4.port, 0);
    ListeningSocket ipv6 = listen_on_loopback(LoopbackAddress::kIpv6, ipv4.port, 128);
    ASSERT_TRUE(ipv6.outcome == ListenOutcome::kListening || ipv6.outcome == ListenOutcome::kNoSuchAddress)
        << "[::1] on the port 127.0.0.1 was given";
    std::vector<LoopbackAddress> held{LoopbackAddress::kIpv4};
    if (ipv6.outcome == ListenOutcome::kListening) {
        EXPECT_EQ(ipv6.port, ipv4.port);
        held.push_back(LoopbackAddress::kIpv6);
    }
    for (LoopbackAddress address : held) {
        ListeningSocket again = listen_on_loopback(address, ipv4.port, 128);
        EXPECT_EQ(again.outcome, ListenOutcome::kInUse) << name_of(address);
        EXPECT_EQ(again.socket, -1) << name_of(address);
        close_listening_socket(again.socket);
    }
    close_listening_socket(ipv4.socket);
    close_listening_socket(ipv6.socket);
    for (LoopbackAddress address : held) {
        ListeningSocket after = listen_on_loopback(address, ipv4.port, 128);
        EXPECT_EQ(after.outcome, ListenOutcome::kListening) << name_of(address);
        close_listening_socket(after.socket);
    }
}

}  // namespace
}  // namespace tileconv
