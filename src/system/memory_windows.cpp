#include "system/memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

namespace tileconv {

namespace {

std::uint64_t ask_machine_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) {
        return 0;
    }
    // The commit limit: physical memory and the page files together.
    return status.ullTotalPageFile;
}

}  // namespace

// Asked once: the figure does not change while a run lasts.
std::uint64_t machine_memory_bytes() {
    static const std::uint64_t bytes = ask_machine_memory();
    return bytes;
}

// Large pages are left out: Windows gives them only to accounts holding the
// right to lock memory, and never pages them out.
void* allocate_pages(std::size_t bytes, PageKind /*kind*/) {
    void* p = tileconv_map_pages(bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void release_pages(void* memory, std::size_t /*bytes*/, PageKind /*kind*/) noexcept {
    VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace tileconv
