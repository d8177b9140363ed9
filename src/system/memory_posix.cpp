/*
 * Hands out and takes back whole pages of memory, and reports how much memory the machine has.
 * allocate_pages maps pages through tileconv_map_pages and turns a null result into
 * std::bad_alloc. With the Linux refinements, a large-page request is rounded up to whole 2 MiB
 * pages and aligned, so release_pages must get the same byte count and kind to unmap that same
 * rounded block. machine_memory_bytes asks the system once and keeps the answer; 0 means the
 * figure could not be had.
 */
#include "system/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <new>

#include "linux_refinements.h"

#if defined(TILECONV_LINUX_REFINEMENTS)
#include <sys/sysinfo.h>
#endif

namespace tileconv {

namespace {

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    // Compares b with max / a instead of multiplying, so the check itself cannot overflow; a zero
    // `a` skips the division and gives 0.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return a * b;
}

void* map_pages(std::size_t bytes) {
    void* p = tileconv_map_pages(bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

#if defined(TILECONV_LINUX_REFINEMENTS)

// 2 << 20 bytes is 2 MiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Rounds up to a multiple of kHugePage: 3 MiB becomes 4 MiB, and 0 stays 0.
std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// A huge page needs an aligned address: map one huge page more than needed
// and give back what lies outside the aligned part.
void* map_huge_pages(std::size_t bytes) {
    std::size_t size = whole_huge_pages(bytes);
    void* p = map_pages(size + kHugePage);
    auto start = reinterpret_cast<std::uintptr_t>(p);
    // Example: if start lies 1 MiB past a 2 MiB boundary, aligned is 1 MiB further on. The 1 MiB
    // head is returned, and so is the 1 MiB tail past aligned + size, which leaves exactly `size`
    // bytes mapped.
    std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) {
        munmap(p, aligned - start);
    }
    std::uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) {
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    }
    // Only advice: without huge pages the memory works the same.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

#endif

std::uint64_t ask_machine_memory() {
#if defined(TILECONV_LINUX_REFINEMENTS)
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return 0;
    }
    // RAM and swap together, counted in units of mem_unit bytes; a zero unit is taken as one byte.
    std::uint64_t units = static_cast<std::uint64_t>(info.totalram) + info.totalswap;
    return saturating_product(units, info.mem_unit == 0 ? 1 : info.mem_unit);
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) {
        return 0;
    }
    return saturating_product(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size));
#else
    return 0;
#endif
}

}  // namespace

// Asked once: the figure does not change while a run lasts.
std::uint64_t machine_memory_bytes() {
    static const std::uint64_t bytes = ask_machine_memory();
    return bytes;
}

void* allocate_pages(std::size_t bytes, PageKind kind) {
#if defined(TILECONV_LINUX_REFINEMENTS)
    if (kind == PageKind::kLarge) {
        return map_huge_pages(bytes);
    }
#else
    (void)kind;
#endif
    return map_pages(bytes);
}

void release_pages(void* memory, std::size_t bytes, PageKind kind) noexcept {
#if defined(TILECONV_LINUX_REFINEMENTS)
    if (kind == PageKind::kLarge) {
        // Same rounding as map_huge_pages, so munmap covers the whole aligned block it returned.
        bytes = whole_huge_pages(bytes);
    }
#else
    (void)kind;
#endif
    munmap(memory, bytes);
}

}  // namespace tileconv
