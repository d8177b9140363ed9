// Record conversion: a record's rectangle of a picture becomes the palette
// block, the map block and the size defines; every 8x8 cell goes through the
// shared pattern pool.
#pragma once

#include <cstdint>

#include "bitmap/picture.h"
#include "output/outputs.h"
#include "pool/pattern_pool.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The cell from the first pixel of each of its eight rows, top row first;
// each row must have eight readable bytes. Pixel values above 15 are not
// masked: their upper bits spill into the nibble to their left.
Pattern encode_cell_rows(const std::uint8_t* const (&rows)[8]);

// Encodes `count` cells side by side whose eight pixel rows start at `rows`,
// moving eight pixels right per cell; each row must have 8 x count readable
// bytes. Uses the processor's fastest way.
void encode_cells(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells);

// The cell at `cell_row`, `cell_column` of the view's rectangle. Cell rows
// are read in order, so ask for them top to bottom.
Reason encode_cell(PictureView& picture, std::int64_t cell_row, std::int64_t cell_column, Pattern& cell);

// Writes the record's blocks to output.txt and its map words, when the binary
// stream is on, to that. kTooManyPatterns when a cell would need a pattern past
// the limit, kNotFound when the picture can no longer be read; either way the
// record is cut off where it stands and the run must end.
Reason convert_record(const JobRecord& record, PictureView& picture, Outputs& outputs, PatternPool& pool);

}  // namespace tileconv
