// Inside the pattern pool: the reference lookup of one cell. Only the pool's
// own files include this.
#pragma once

#include <cstdint>

#include "pool_store.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// Scans the whole pool from pattern 0 and tries, per stored pattern, each
// orientation in the order of pattern::Orientation; a cell that matches none
// is appended (not indexed: the index catches up before its next lookup).
// Simple on purpose: it defines what the indexed lookup must answer. Gives
// the cell's map word, or kTooManyPatterns when it would need pattern number
// 16384.
Reason scan_look_up(PoolStore& store, const Pattern& cell, std::int32_t& word);

}  // namespace tileconv
