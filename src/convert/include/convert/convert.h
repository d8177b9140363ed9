// Record conversion: a record's rectangle of a picture becomes the palette
// block, the map block and the size defines; every 8x8 cell goes through the
// shared pattern pool.
#pragma once

#include <cstdint>

#include "output/outputs.h"
#include "picture/intake.h"
#include "pool/pattern_pool.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The first pixel of a record's cells whose colour index is above 15, in the
// order the cells are converted (cell rows from the top, cells from the
// left; within a cell, rows from the top, pixels from the left). Such a
// pixel cannot be drawn with a 16-colour palette: its upper bits spill into
// the pixel to its left, so the record's patterns are not the picture.
struct IndexAbove15 {
    bool found = false;
    std::uint8_t index = 0;
    std::int64_t x = 0;  // in the picture, from its left column
    std::int64_t y = 0;  // in the picture, from its top row
};

// Writes the record's blocks to output.txt and its map words, when the binary
// stream is on, to that. kTooManyPatterns when a cell would need a pattern past
// the limit, kNotFound when the picture can no longer be read; either way the
// record is cut off where it stands and the run must end. Every pixel the
// cells cover is looked at, including those of cells that reach past the
// rectangle: `first_above_15` says where the first above 15 is, if any.
Reason convert_record(const JobRecord& record, PictureView& picture, Outputs& outputs, PatternPool& pool,
                      IndexAbove15& first_above_15);

}  // namespace tileconv
