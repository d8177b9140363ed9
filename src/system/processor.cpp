/*
 * Reports whether the processor runs SSSE3 instructions, asked once and kept in a function-local
 * static; builds without builtins, and other processors, answer false.
 */
#include "system/processor.h"

#if !defined(TILECONV_NO_BUILTINS) && defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#endif

namespace tileconv {

bool processor_has_ssse3() {
#if defined(TILECONV_NO_BUILTINS)
    return false;
#elif defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = [] {
        // Fills the builtin's processor data before __builtin_cpu_supports reads it.
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    static const bool has = [] {
        int registers[4] = {};
        __cpuid(registers, 1);
        return (registers[2] & (1 << 9)) != 0;  // ECX bit 9
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace tileconv
