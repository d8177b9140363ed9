#include "pool_memory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tileconv {

#if defined(__linux__)

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocate_pool_memory(std::size_t bytes, PoolMemoryKind kind) {
    if (kind == PoolMemoryKind::kSmallPages) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return p;
    }
    // A huge page needs an aligned address: map one huge page more than
    // needed and give back what lies outside the aligned part.
    std::size_t size = whole_huge_pages(bytes);
    void* p = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto start = reinterpret_cast<std::uintptr_t>(p);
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

void release_pool_memory(void* memory, std::size_t bytes, PoolMemoryKind kind) noexcept {
    munmap(memory, kind == PoolMemoryKind::kHugePages ? whole_huge_pages(bytes) : bytes);
}

#else

void* allocate_pool_memory(std::size_t bytes, PoolMemoryKind /*kind*/) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void release_pool_memory(void* memory, std::size_t /*bytes*/, PoolMemoryKind /*kind*/) noexcept {
    std::free(memory);
}

#endif

}  // namespace tileconv
