// How a cell's 64 pixels become a Pattern: the encoding's definition, byte by
// byte; one cell the fastest way this build has; and the run of cells side
// by side that conversion encodes at once, in a plain way and an SSSE3 one.
// Every way gives the words of the definition (and, for indices 0-15, of
// packing each pixel with pattern::set_pixel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/processor.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The cell from the first pixel of each of its eight rows, top row first;
// each row must have eight readable bytes. Each half row's four indices are
// shifted together four bits apart and the result's two low bytes swapped:
// pixel values above 15 are not masked, their upper bits spill into the
// nibble to their left.
Pattern encode_cell_bytewise(const std::uint8_t* const (&rows)[8]);

// The same cell, sixteen pixels at a time where SSE2 is at hand.
Pattern encode_cell_rows(const std::uint8_t* const (&rows)[8]);

// Encodes `count` cells side by side whose eight pixel rows start at `rows`,
// moving eight pixels right per cell; each row must have 8 x count readable
// bytes. Returns the position in the run of the first cell with a pixel
// above 15, or `count` when there is none. encode_cells takes the
// processor's fastest way; encode_cell_run goes cell by cell.
std::size_t encode_cells(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells);
std::size_t encode_cell_run(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells);

#if defined(TILECONV_SSSE3_CODE)
// The run where the processor has SSSE3 (processor_has_ssse3()) alone.
std::size_t encode_cell_run_ssse3(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells);
#endif

}  // namespace tileconv
