/*
 * Counts allocations down from a chosen N and makes the N-th one fail, once. malloc, calloc,
 * realloc and tileconv_map_pages are replaced by __wrap_ versions that call the __real_ ones, and
 * every global operator new goes through allocate or allocate_aligned. fail_allocation arms the
 * count and clears the flag; stop_failing disarms it and reports whether the chosen allocation was
 * reached. The throwing forms of new turn the null pointer into std::bad_alloc, and the nothrow
 * forms return it.
 */
#include "failing_allocator.h"

#if defined(_WIN32)
#include <malloc.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <new>

#include "system/memory.h"

// The pages of the pool and of kept pictures come through the system
// layer's tileconv_map_pages on every system (mmap and VirtualAlloc, the
// latter reached through the import table, are out of the linker's reach
// or not ours alone).
extern "C" {
// The linker's --wrap binds these names to the real functions.
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* pointer, std::size_t size);
void* __real_tileconv_map_pages(std::size_t bytes);
}

namespace {

// The run under test has one thread; these are only read and written on it.
long allocations_left = 0;  // 0: not counting
// Set when the count reaches zero on an allocation; read and returned by stop_failing.
bool failed = false;

// Example: with n = 3 the first two calls pass and the third fails. The count then stays at 0, so
// every later call passes.
bool this_one_fails() {
    if (allocations_left == 0) {
        return false;
    }
    if (--allocations_left == 0) {
        failed = true;
        return true;
    }
    return false;
}

void* allocate(std::size_t size) {
    if (this_one_fails()) {
        return nullptr;
    }
    // Size 0 asks for one byte so that new still returns a distinct pointer. Calling __real_malloc
    // directly means one operator new counts as one allocation, not two.
    return __real_malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (this_one_fails()) {
        return nullptr;
    }
    auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    // The Windows C library has no aligned_alloc; this block must go back
    // through _aligned_free.
    return _aligned_malloc(size == 0 ? 1 : size, align);
#else
    // aligned_alloc takes a size that is a multiple of the alignment, so 20 bytes at alignment 16
    // become 32; size 0 asks for one alignment's worth.
    std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
#endif
}

// Each aligned block goes back through the release call that pairs with how allocate_aligned
// obtained it.
void free_aligned(void* p) {
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace

namespace testkit {

void fail_allocation(long n) {
    allocations_left = n;
    failed = false;
}

bool stop_failing() {
    allocations_left = 0;
    return failed;
}

}  // namespace testkit

extern "C" {

void* __wrap_malloc(std::size_t size) { return this_one_fails() ? nullptr : __real_malloc(size); }

void* __wrap_calloc(std::size_t count, std::size_t size) {
    return this_one_fails() ? nullptr : __real_calloc(count, size);
}

void* __wrap_realloc(void* pointer, std::size_t size) {
    return this_one_fails() ? nullptr : __real_realloc(pointer, size);
}

void* __wrap_tileconv_map_pages(std::size_t bytes) {
    return this_one_fails() ? nullptr : __real_tileconv_map_pages(bytes);
}

}  // extern "C"

// The throwing form: a failed allocation reaches the caller as std::bad_alloc.
void* operator new(std::size_t size) {
    void* p = allocate(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// The array forms share the single forms' counting, one count per call.
void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, std::align_val_t alignment) {
    void* p = allocate_aligned(size, alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }

// The nothrow forms hand back the null pointer instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

// The plain forms release through std::free, matching the malloc-based blocks from allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The aligned forms go through free_aligned, matching allocate_aligned.
void operator delete(void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
