// Decoding of run-length encoded 8-bit pictures into plain rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tileconv {

// The part of a run-length picture that is kept: stored rows and columns
// counted from the bottom-left corner as the file stores them.
struct RleWindow {
    std::int64_t first_row = 0;
    std::int64_t rows = 0;
    std::int64_t first_column = 0;
    std::int64_t columns = 0;
};

// Decodes RLE8 data of a `width` x `height` picture and keeps the pixels inside
// `window`: window.rows stored rows in file order (bottom row first),
// window.columns bytes a row with no padding. Keeping only the window makes a
// small record of a huge picture cost little memory. The picture starts as
// index 0; pixels past a row's end and rows past the last are dropped; data
// that stops early leaves the rest at 0. Reads only data[0, size).
std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size,
                                      std::int64_t width, std::int64_t height,
                                      const RleWindow& window);

// The same into `picture`, whose memory is reused.
void decode_rle8_into(const std::uint8_t* data, std::size_t size, std::int64_t width, std::int64_t height,
                      const RleWindow& window, std::vector<std::uint8_t>& picture);

// The whole picture, `width` bytes a row.
std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size,
                                      std::int64_t width, std::int64_t height);

}  // namespace tileconv
