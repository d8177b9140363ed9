#include "system/listening.h"

#include <sys/socket.h>

namespace tileconv {

// SO_REUSEADDR alone: a port in TIME_WAIT may be taken again, a port that a
// program listens at may not. (SO_REUSEPORT would let a second program share
// it.)
void keep_port_to_this_socket(std::intptr_t socket) {
    int yes = 1;
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace tileconv
