#include "rle8.h"

#include <algorithm>

namespace tileconv {

void decode_rle_into(RleDepth depth, const std::uint8_t* data, std::size_t size, std::int64_t width,
                     std::int64_t height, const PictureWindow& window, std::vector<std::uint8_t>& picture) {
    picture.assign(static_cast<std::size_t>(window.rows * window.columns), 0);
    bool four_bits = depth == RleDepth::kFourBits;
    // The data runs bottom row first: stored row r is picture row
    // height - 1 - r. Stored rows above the window's top are never needed.
    std::int64_t first_stored = height - (window.first_row + window.rows);
    std::int64_t end_stored = std::min(height, height - window.first_row);
    std::int64_t end_column = std::min(width, window.first_column + window.columns);
    std::int64_t column = 0;
    std::int64_t row = 0;  // stored row
    std::size_t at = 0;

    // Puts `count` pixels at the current position, alternately `even` and
    // `odd` (the same value at 8 bits), keeping only those inside the window.
    auto put_run = [&](std::int64_t count, std::uint8_t even, std::uint8_t odd) {
        if (row >= first_stored) {
            std::int64_t from = std::max(column, window.first_column);
            std::int64_t to = std::min(column + count, end_column);
            if (from < to) {
                std::int64_t window_row = height - 1 - row - window.first_row;
                auto out = picture.begin() + window_row * window.columns + (from - window.first_column);
                if (even == odd) {
                    std::fill_n(out, to - from, even);
                } else {
                    for (std::int64_t c = from; c < to; ++c, ++out) {
                        *out = (c - column) % 2 == 0 ? even : odd;
                    }
                }
            }
        }
        column += count;
    };

    while (row < end_stored && size - at >= 2) {
        std::uint8_t first = data[at];
        std::uint8_t second = data[at + 1];
        at += 2;
        if (first > 0) {
            if (four_bits) {
                put_run(first, static_cast<std::uint8_t>(second >> 4), static_cast<std::uint8_t>(second & 0x0F));
            } else {
                put_run(first, second, second);
            }
            continue;
        }
        if (second == 0) {  // end of line
            ++row;
            column = 0;
        } else if (second == 1) {  // end of bitmap
            break;
        } else if (second == 2) {  // move right and up
            if (size - at < 2) {
                break;
            }
            column += data[at];
            row += data[at + 1];
            at += 2;
        } else {  // a literal run, padded to a whole 16-bit word
            std::size_t count = second;
            std::size_t bytes = four_bits ? (count + 1) / 2 : count;
            std::size_t available = std::min(bytes, size - at);
            for (std::size_t i = 0; i < available; ++i) {
                std::uint8_t value = data[at + i];
                if (four_bits) {
                    put_run(1, static_cast<std::uint8_t>(value >> 4), 0);
                    if (2 * i + 1 < count) {
                        put_run(1, static_cast<std::uint8_t>(value & 0x0F), 0);
                    }
                } else {
                    put_run(1, value, value);
                }
            }
            if (available < bytes) {
                break;
            }
            at += bytes + (bytes & 1);
            at = std::min(at, size);
        }
    }
}

}  // namespace tileconv
