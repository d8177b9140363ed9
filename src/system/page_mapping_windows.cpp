// Pages straight from the system. In a file of its own, apart from
// allocate_pages, so that allocate_pages calls it by a name the linker
// resolves, and a test build can wrap (VirtualAlloc itself comes through
// the import table, out of the linker's reach).
#include "system/memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>

// Committed pages read as zero and get memory only when first touched.
extern "C" void* tileconv_map_pages(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
