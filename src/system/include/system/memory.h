// Memory straight from the operating system, and how much the machine has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tileconv {

// The machine's memory and swap (page file) together, in bytes; 0 when the
// system does not say. Without Linux's figures (plain POSIX) this is the
// physical memory alone.
std::uint64_t machine_memory_bytes();

enum class PageKind {
    kSmall,  // ordinary pages
    kLarge,  // laid in aligned huge pages where the system gives them for
             // the asking (Linux); ordinary pages elsewhere
};

// Memory of whole pages: cleared, and brought in page by page only where it
// is touched, so a large block that is used little costs little. Throws
// std::bad_alloc when the system has not enough.
void* allocate_pages(std::size_t bytes, PageKind kind);

// Gives back memory from allocate_pages, with the size and kind it was
// asked for with.
void release_pages(void* memory, std::size_t bytes, PageKind kind) noexcept;

}  // namespace tileconv

extern "C" {

// `bytes` of cleared pages straight from the system (mmap, VirtualAlloc);
// NULL when it has not enough. Every page allocate_pages gives comes through
// here, on every system. Its name is C's and its types are plain, so that a
// test build can make it fail through the linker (--wrap) by a name that does
// not change with the system or a signature.
void* tileconv_map_pages(std::size_t bytes);

}  // extern "C"
