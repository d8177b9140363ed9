// A build with TILECONV_REFERENCE_POOL converts with the reference scan, one
// cell at a time: the baseline the benchmark times the index against.
#include "pool_lookups.h"

namespace tileconv {

Reason pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words,
                    std::size_t& looked_up) {
    for (looked_up = 0; looked_up < count; ++looked_up) {
        words[looked_up] = find_or_add_pattern_scan(pool, cells[looked_up]);
        if (words[looked_up] == kPoolFull) {
            return Reason::kTooManyPatterns;
        }
    }
    return Reason::kNone;
}

}  // namespace tileconv
