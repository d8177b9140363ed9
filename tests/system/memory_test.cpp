/*
 * Checks the page allocator in system/memory. Each block, small or large pages, must come back
 * zeroed and writable at every 4096-byte step and at its last byte, and is then released with the
 * same size and kind it was allocated with. Sizes no machine can supply must throw std::bad_alloc,
 * and the reported machine memory must fall in a plausible range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

#include "system/memory.h"

namespace tileconv {
namespace {

TEST(SystemMemory, PagesComeClearedAndWritableAndGoBack) {
    struct Case {
        std::size_t bytes;
        PageKind kind;
    };
    // The sizes run from 1 byte up to 192 << 10 = 196608 bytes, which the loop visits in 48 steps
    // of 4096.
    const Case cases[] = {
        {1, PageKind::kSmall},
        {192 << 10, PageKind::kSmall},
        {1, PageKind::kLarge},
        {(3 << 20) + 1, PageKind::kLarge},  // more than one huge page
    };
    for (const Case& c : cases) {
        auto* bytes = static_cast<unsigned char*>(allocate_pages(c.bytes, c.kind));
        ASSERT_NE(bytes, nullptr);
        // The last byte is checked on its own because the 4096-byte steps need not land on it; for
        // 196608 bytes the last step is at 192512.
        EXPECT_EQ(bytes[c.bytes - 1], 0);
        for (std::size_t at = 0; at < c.bytes; at += 4096) {
            EXPECT_EQ(bytes[at], 0) << "at " << at << " of " << c.bytes;
            bytes[at] = 0xA5;
        }
        bytes[c.bytes - 1] = 0x5A;
        // The release is given the same size and kind as the allocation.
        release_pages(bytes, c.bytes, c.kind);
    }
}

TEST(SystemMemory, TooMuchIsRefusedWithBadAlloc) {
    // Half of the largest size_t is about 2^63 bytes on a 64-bit build, so both kinds must refuse
    // it.
    std::size_t absurd = std::numeric_limits<std::size_t>::max() / 2;
    EXPECT_THROW(allocate_pages(absurd, PageKind::kSmall), std::bad_alloc);
    EXPECT_THROW(allocate_pages(absurd, PageKind::kLarge), std::bad_alloc);
}

TEST(SystemMemory, TheMachineHasSomeMemory) {
    std::uint64_t bytes = machine_memory_bytes();
    // The bounds are 64 MiB and 2^50 bytes, which is 1 PiB.
    EXPECT_GE(bytes, std::uint64_t{64} << 20);
    EXPECT_LT(bytes, std::uint64_t{1} << 50);
}

}  // namespace
}  // namespace tileconv
