// The tool converts with the indexed lookup.
#include "pool/pattern_pool.h"

namespace tileconv {

std::size_t pool_look_up(PatternPool& pool, const Pattern* cells, std::size_t count, std::int32_t* words) {
    return find_or_add_patterns(pool, cells, count, words);
}

}  // namespace tileconv
