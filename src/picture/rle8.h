// Decoding of run-length encoded 8-bit pictures into plain rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "window.h"

namespace tileconv {

// Decodes RLE8 data of a `width` x `height` bottom-up picture and keeps the
// pixels inside `window`, top row first, window.columns bytes a row with no
// padding, into `picture` (whose memory is reused). Keeping only the window
// makes a small record of a huge picture cost little memory. The picture
// starts as index 0; pixels past a row's end and rows past the last are
// dropped; data that stops early leaves the rest at 0. Reads only
// data[0, size).
void decode_rle8_into(const std::uint8_t* data, std::size_t size, std::int64_t width, std::int64_t height,
                      const PictureWindow& window, std::vector<std::uint8_t>& picture);

}  // namespace tileconv
