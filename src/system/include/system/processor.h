// What the processor the tool runs on can do, and which of the processor's
// vector extensions this build has code for.
#pragma once

// TILECONV_SSE2_CODE: the compiler builds for a processor that always has
// SSE2, and code may use its intrinsics (<emmintrin.h>) freely.
// TILECONV_SSSE3_CODE: the compiler can build single functions for SSSE3
// (marked TILECONV_TARGET_SSSE3, <tmmintrin.h>), to be called only where
// processor_has_ssse3() says so. A build with TILECONV_NO_BUILTINS has
// neither and takes the plain paths.
#if !defined(TILECONV_NO_BUILTINS) && defined(__SSE2__)
#define TILECONV_SSE2_CODE 1
#endif
#if !defined(TILECONV_NO_BUILTINS) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define TILECONV_SSSE3_CODE 1
#define TILECONV_TARGET_SSSE3 [[gnu::target("ssse3")]]
#endif

namespace tileconv {

// Whether the processor has SSSE3 (x86 only; false on other processors and
// in a build with TILECONV_NO_BUILTINS). Asked of the processor once and
// remembered.
bool processor_has_ssse3();

}  // namespace tileconv
