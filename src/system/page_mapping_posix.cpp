// Pages straight from the system. In a file of its own, apart from
// allocate_pages, so that allocate_pages calls it by a name the linker
// resolves, and a test build can wrap.
#include "system/memory.h"

#include <sys/mman.h>

#include <cstddef>

#if !defined(MAP_ANONYMOUS)
#define MAP_ANONYMOUS MAP_ANON
#endif

extern "C" void* tileconv_map_pages(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
