// How a cell's 64 pixels become a Pattern: the definition, one cell at a
// time, and the run of cells side by side that conversion encodes at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/intake.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The cell from the first pixel of each of its eight rows, top row first;
// each row must have eight readable bytes. Pixel values above 15 are not
// masked: their upper bits spill into the nibble to their left.
Pattern encode_cell_rows(const std::uint8_t* const (&rows)[8]);

// Encodes `count` cells side by side whose eight pixel rows start at `rows`,
// moving eight pixels right per cell; each row must have 8 x count readable
// bytes. Uses the processor's fastest way. Returns the position in the run
// of the first cell with a pixel above 15, or `count` when there is none.
std::size_t encode_cells(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells);

// For tests: the cell at `cell_row`, `cell_column` of the view's rectangle.
// Cell rows are read in order, so ask for them top to bottom.
Reason encode_cell(PictureView& picture, std::int64_t cell_row, std::int64_t cell_column, Pattern& cell);

}  // namespace tileconv
