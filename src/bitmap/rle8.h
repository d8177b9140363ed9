// Decoding of run-length encoded 8-bit pictures into plain rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tileconv {

// Decodes RLE8 data into `width` x `height` indices, stored rows in file order
// (bottom row first), `width` bytes a row with no padding. The picture starts
// as index 0; pixels past a row's end and rows past the last are dropped;
// data that stops early leaves the rest at 0. Reads only data[0, size).
std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size,
                                      std::int64_t width, std::int64_t height);

}  // namespace tileconv
