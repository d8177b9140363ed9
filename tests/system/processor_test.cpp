/*
 * Checks processor_has_ssse3 against what the build and the machine allow. A build with
 * TILECONV_NO_BUILTINS must answer false, and so must any build for a processor outside x86. On
 * x86 the answer must match the word ssse3 in the flags line of /proc/cpuinfo.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "system/processor.h"

namespace tileconv {
namespace {

// The kernel's list of the processor's flags, where there is one to read.
TEST(SystemProcessor, Ssse3IsFoundExactlyWhereTheProcessorHasIt) {
#if defined(TILECONV_NO_BUILTINS)
    EXPECT_FALSE(processor_has_ssse3()) << "a build without the compiler's builtins asks nothing of the processor";
#elif defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // The loop stops at the first line that begins with "flags", because rfind with a start of 0
    // only tests the prefix.
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    // If the file cannot be opened or has no flags line, getline leaves line empty, so the test is
    // skipped rather than failed.
    if (line.empty()) {
        GTEST_SKIP() << "no /proc/cpuinfo to compare with";
    }
    // The added trailing space lets a last word match " ssse3 " too, and the spaces on both sides
    // keep "ssse3" from matching inside a longer flag name.
    EXPECT_EQ(processor_has_ssse3(), (line + " ").find(" ssse3 ") != std::string::npos) << line;
#else
    EXPECT_FALSE(processor_has_ssse3()) << "SSSE3 is an x86 extension";
#endif
}

}  // namespace
}  // namespace tileconv
