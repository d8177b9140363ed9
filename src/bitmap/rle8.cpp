/*
 * Decodes RLE8 pixel data into a window of the picture, with one colour index byte per pixel and
 * rows counted in stream order. A shared column, row and read position are advanced by a small
 * run-writing helper and by the escape codes, which cover end of line, end of data, a jump and
 * literal runs. Pixels outside the window or past the picture are stepped over but not stored.
 */
#include "bitmap/rle8.h"

#include <algorithm>

namespace tileconv {

void decode_rle8_into(const std::uint8_t* data, std::size_t size, std::int64_t width, std::int64_t height,
                      const RleWindow& window, std::vector<std::uint8_t>& picture) {
    // Pixels the stream never writes stay at index 0. This covers jumps, short lines and a stream
    // that ends early.
    picture.assign(static_cast<std::size_t>(window.rows * window.columns), 0);
    std::int64_t column = 0;
    std::int64_t row = 0;
    std::size_t at = 0;
    // Rows and columns past the window are dropped like those past the picture.
    std::int64_t end_row = std::min(height, window.first_row + window.rows);
    std::int64_t end_column = std::min(width, window.first_column + window.columns);

    // Puts `count` pixels of `index` at the current position, keeping only
    // those inside the window.
    auto put_run = [&](std::int64_t count, std::uint8_t index) {
        // Rows above the window are still walked, so that the column and row counts stay right,
        // but nothing from them is stored.
        if (row >= window.first_row) {
            std::int64_t from = std::max(column, window.first_column);
            // For example, column 5 with count 10 against a window at first_column 8 with 4
            // columns gives from = 8 and to = 12. That fills window columns 0 to 3.
            std::int64_t to = std::min(column + count, end_column);
            if (from < to) {
                std::fill_n(picture.begin() + (row - window.first_row) * window.columns +
                                (from - window.first_column),
                            to - from, index);
            }
        }
        column += count;
    };

    // Decoding stops after the last window row or when fewer than two bytes remain, so a truncated
    // stream simply leaves zeros.
    while (row < end_row && size - at >= 2) {
        std::uint8_t first = data[at];
        std::uint8_t second = data[at + 1];
        at += 2;
        if (first > 0) {
            put_run(first, second);
            continue;
        }
        if (second == 0) {
            ++row;
            column = 0;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            // A jump needs two more bytes, a column and a row offset; if they are missing,
            // decoding stops.
            if (size - at < 2) {
                break;
            }
            column += data[at];
            row += data[at + 1];
            at += 2;
        } else {
            // A literal run of `second` indices follows, and decoding stops if the data ends
            // partway through it.
            std::size_t count = second;
            std::size_t available = std::min(count, size - at);
            for (std::size_t i = 0; i < available; ++i) {
                put_run(1, data[at + i]);
            }
            if (available < count) {
                break;
            }
            // Literal runs are padded to an even number of bytes, so a count of 3 uses 4 bytes.
            // The clamp keeps size - at from wrapping around.
            at += count + (count & 1);
            at = std::min(at, size);
        }
    }
}

std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size,
                                      std::int64_t width, std::int64_t height,
                                      const RleWindow& window) {
    std::vector<std::uint8_t> picture;
    decode_rle8_into(data, size, width, height, window, picture);
    return picture;
}

std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t size,
                                      std::int64_t width, std::int64_t height) {
    // The window covers the whole picture.
    return decode_rle8(data, size, width, height, RleWindow{0, height, 0, width});
}

}  // namespace tileconv
