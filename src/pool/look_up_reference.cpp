// A build with TILECONV_REFERENCE_POOL converts with the reference scan, one
// cell at a time: the baseline the benchmark times the index against.
#include "pool/pattern_pool.h"

namespace tileconv {

std::size_t pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words) {
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = find_or_add_pattern_scan(pool, cells[i]);
        if (words[i] == kPoolFull) {
            return i;
        }
    }
    return count;
}

}  // namespace tileconv
