// What the processor does in one instruction and plain C++ spells out at
// length: reversing the bytes of a 64-bit word, asking for memory ahead of
// its use, and telling the compiler which small functions to put in place.
// Each is a plain function or macro with the compiler's own form where it has
// one and a portable one otherwise; the rest of the code uses these alone.
//
// A build with TILECONV_NO_BUILTINS (the CMake option of that name) takes the
// portable forms with any compiler, so that they are built and tested here.
#pragma once

#include <cstdint>

#if !defined(TILECONV_NO_BUILTINS) && (defined(__GNUC__) || defined(__clang__))
#define TILECONV_GNU_BUILTINS 1
#elif !defined(TILECONV_NO_BUILTINS) && defined(_MSC_VER)
#define TILECONV_MSVC_BUILTINS 1
#include <stdlib.h>  // _byteswap_uint64
#if defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>  // _mm_prefetch
#endif
#endif

// A small function the compiler must put in place: the lookup's inner steps,
// where a call would cost more than the step. TILECONV_NOINLINE keeps a rare
// path out of its caller. Compilers that know neither get plain `inline`
// and nothing: the code means the same, only its speed may differ.
#if defined(TILECONV_GNU_BUILTINS)
#define TILECONV_ALWAYS_INLINE [[gnu::always_inline]] inline
#define TILECONV_NOINLINE [[gnu::noinline]]
#elif defined(TILECONV_MSVC_BUILTINS)
#define TILECONV_ALWAYS_INLINE __forceinline
#define TILECONV_NOINLINE __declspec(noinline)
#else
#define TILECONV_ALWAYS_INLINE inline
#define TILECONV_NOINLINE
#endif

namespace tileconv {

// The eight bytes of `x` in the opposite order.
inline std::uint64_t byte_swap_64(std::uint64_t x) {
#if defined(TILECONV_GNU_BUILTINS)
    return __builtin_bswap64(x);
#elif defined(TILECONV_MSVC_BUILTINS)
    return _byteswap_uint64(x);
#else
    x = ((x & 0x00FF00FF00FF00FFULL) << 8) | ((x >> 8) & 0x00FF00FF00FF00FFULL);
    x = ((x & 0x0000FFFF0000FFFFULL) << 16) | ((x >> 16) & 0x0000FFFF0000FFFFULL);
    return (x << 32) | (x >> 32);
#endif
}

// Asks for the memory at `address` to be brought near the processor, for a
// read or for a write soon; a hint that changes no result, and does nothing
// where the compiler offers no way to give it.
inline void prefetch_for_read(const void* address) {
#if defined(TILECONV_GNU_BUILTINS)
    __builtin_prefetch(address);
#elif defined(TILECONV_MSVC_BUILTINS) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

inline void prefetch_for_write(const void* address) {
#if defined(TILECONV_GNU_BUILTINS)
    __builtin_prefetch(address, 1);
#elif defined(TILECONV_MSVC_BUILTINS) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

}  // namespace tileconv
