// Decoding of run-length encoded pictures, RLE8 at 8 bits a pixel and RLE4
// at 4, into plain rows. Both follow the same rules; an RLE4 run alternates
// the two 4-bit values of its byte, high one first, and an RLE4 literal of n
// pixels takes (n + 1) / 2 bytes, padded like RLE8's to an even count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "window.h"

namespace tileconv {

enum class RleDepth { kEightBits, kFourBits };

// Decodes the run-length data of a `width` x `height` bottom-up picture and
// keeps the pixels inside `window`, top row first, window.columns bytes a
// row (one colour index a byte) with no padding, into `picture` (whose
// memory is reused). Keeping only the window makes a small record of a huge
// picture cost little memory. The picture starts as index 0; pixels past a
// row's end and rows past the last are dropped; data that stops early leaves
// the rest at 0. Reads only data[0, size).
void decode_rle_into(RleDepth depth, const std::uint8_t* data, std::size_t size, std::int64_t width,
                     std::int64_t height, const PictureWindow& window, std::vector<std::uint8_t>& picture);

}  // namespace tileconv
