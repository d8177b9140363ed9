#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "system/bits.h"

namespace tileconv {
namespace {

// Whichever form this build takes (the compiler's own, or the portable one
// under TILECONV_NO_BUILTINS), the bytes come out reversed.
TEST(SystemBits, ByteSwapReversesTheEightBytes) {
    struct Case {
        std::uint64_t in, out;
    } cases[] = {
        {0x0102030405060708ULL, 0x0807060504030201ULL},
        {0, 0},
        {0xFF, 0xFF00000000000000ULL},
        {0x8000000000000001ULL, 0x0100000000000080ULL},
        {0xFEDCBA9876543210ULL, 0x1032547698BADCFEULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byte_swap_64(c.in), c.out) << std::hex << c.in;
    }
    std::mt19937_64 random(3);
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t x = random();
        std::uint64_t swapped = byte_swap_64(x);
        for (int b = 0; b < 8; ++b) {
            ASSERT_EQ((swapped >> (8 * b)) & 0xFF, (x >> (8 * (7 - b))) & 0xFF) << std::hex << x;
        }
    }
}

// A fetch ahead is a hint: it reads nothing the program sees, and any
// address of the program's own memory may be given.
TEST(SystemBits, PrefetchChangesNothing) {
    std::uint64_t words[4] = {1, 2, 3, 4};
    prefetch_for_read(&words[0]);
    prefetch_for_write(&words[3]);
    EXPECT_EQ(words[0] + words[1] + words[2] + words[3], 10u);
}

}  // namespace
}  // namespace tileconv
