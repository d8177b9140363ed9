// Record conversion: a checked 8-bit picture and the record's rectangle become
// the palette block, the map block and the size defines; every 8x8 cell goes
// through the shared pattern pool.
#pragma once

#include <cstdint>

#include "bitmap/bitmap.h"
#include "driver/run_context.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// Keeps the top four bits of each component: 0x0RGB.
inline ColourWord colour_word(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return static_cast<ColourWord>(((red >> 4) << 8) | (green & 0xF0) | (blue >> 4));
}

// The cell whose top-left pixel is picture pixel (x, y). Pixel values above 15
// are not masked: their upper bits spill into the nibble to their left.
Pattern encode_cell(const LoadedBitmap& bitmap, std::int64_t x, std::int64_t y);

// The same from the first pixel of each of the cell's eight rows, top row
// first; each row must have eight readable bytes.
Pattern encode_cell_rows(const std::uint8_t* const (&rows)[8]);

// Writes the record's blocks and, when the binary stream is on, its map words.
// -1 when a cell would need a pattern past the limit (reported, and the run
// must end); 0 otherwise.
int convert_record(RunContext& context, const LoadedBitmap& bitmap);

}  // namespace tileconv
