// Record conversion: a record's rectangle of a picture becomes the palette
// block, the map block and the size defines; every 8x8 cell goes through the
// shared pattern pool.
#pragma once

#include "output/outputs.h"
#include "picture/intake.h"
#include "pool/pattern_pool.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// Writes the record's blocks to output.txt and its map words, when the binary
// stream is on, to that. kTooManyPatterns when a cell would need a pattern past
// the limit, kNotFound when the picture can no longer be read; either way the
// record is cut off where it stands and the run must end.
Reason convert_record(const JobRecord& record, PictureView& picture, Outputs& outputs, PatternPool& pool);

}  // namespace tileconv
