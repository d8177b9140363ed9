// The part of a picture a record needs, as RLE8 and PNG pictures are decoded
// into memory: rows and columns counted from the picture's top-left pixel.
#pragma once

#include <cstdint>

namespace tileconv {

struct PictureWindow {
    std::int64_t first_row = 0;
    std::int64_t rows = 0;
    std::int64_t first_column = 0;
    std::int64_t columns = 0;
};

// The window of a record's cells, whose top-left pixel is (x, y).
inline PictureWindow cells_window(std::int64_t x, std::int64_t y, std::int64_t cell_columns,
                                  std::int64_t cell_rows) {
    return PictureWindow{y, 8 * cell_rows, x, 8 * cell_columns};
}

}  // namespace tileconv
