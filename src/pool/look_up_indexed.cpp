// The tool converts with the indexed lookup.
#include "pool_lookups.h"

namespace tileconv {

Reason pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words,
                    std::size_t& looked_up) {
    looked_up = find_or_add_patterns(pool, cells, count, words);
    return looked_up == count ? Reason::kNone : Reason::kTooManyPatterns;
}

}  // namespace tileconv
