#include "system/listening.h"

#include <winsock2.h>

namespace tileconv {

// On Windows SO_REUSEADDR would let another program take the port over;
// SO_EXCLUSIVEADDRUSE keeps it to this socket.
void keep_port_to_this_socket(std::intptr_t socket) {
    BOOL yes = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

}  // namespace tileconv
