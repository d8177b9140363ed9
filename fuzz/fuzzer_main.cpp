// The libFuzzer entry of one target; TILECONV_FUZZ_TARGET names its body.
#include <cstdio>
#include <cstdlib>

#include "fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tileconv::fuzz::Body body = tileconv::fuzz::body_named(TILECONV_FUZZ_TARGET);
    if (const char* broken = body(data, size)) {
        std::fprintf(stderr, "tileconv fuzz target %s: %s\n", TILECONV_FUZZ_TARGET, broken);
        std::abort();
    }
    return 0;
}
