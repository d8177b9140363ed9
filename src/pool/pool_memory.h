// Memory the pool takes straight from the system: cleared, and brought in
// page by page only where it is touched, so a small pool costs few pages.
#pragma once

#include <cstddef>

namespace tileconv {

enum class PoolMemoryKind {
    kSmallPages,  // ordinary pages
    kHugePages,   // laid in one aligned huge page where the system has them
};

// Throws std::bad_alloc when there is not enough.
void* allocate_pool_memory(std::size_t bytes, PoolMemoryKind kind);
// Takes the size and kind the memory was allocated with.
void release_pool_memory(void* memory, std::size_t bytes, PoolMemoryKind kind) noexcept;

}  // namespace tileconv
