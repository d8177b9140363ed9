// A listening socket that keeps its port to itself: no other program may
// bind the same address and port while it listens, and a restart need not
// wait for the last connections' time-out.
#pragma once

#include <cstdint>

namespace tileconv {

// Sets the options on a socket not yet bound (a descriptor on POSIX, a
// SOCKET on Windows).
void keep_port_to_this_socket(std::intptr_t socket);

}  // namespace tileconv
