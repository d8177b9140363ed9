// Record conversion: the palette block, then the map rows, each row's cells
// encoded, looked up and written in runs.
#include "convert/convert.h"

#include "cell_encoding.h"
#include "output/source_text.h"

namespace tileconv {

namespace {

// Cells looked up at a time.
constexpr std::size_t kCellRun = 256;

// Notes the first pixel above 15 of the cell whose rows start at `rows`:
// rows from the top, pixels from the left. `x` and `y` are the cell's
// top-left pixel in the picture.
void note_first_index_above_15(const std::uint8_t* const (&rows)[8], std::int64_t x, std::int64_t y,
                               IndexAbove15& note) {
    for (int r = 0; r < 8; ++r) {
        for (int i = 0; i < 8; ++i) {
            if (rows[r][i] > 15) {
                note = IndexAbove15{true, rows[r][i], x + i, y + r};
                return;
            }
        }
    }
}

}  // namespace

Reason convert_record(const JobRecord& record, PictureView& picture, Outputs& outputs, PatternPool& pool,
                      IndexAbove15& first_above_15) {
    first_above_15 = IndexAbove15{};
    OutStream& out = outputs.text;
    write_palette_block(out, record.name, picture.colours);

    // Cell rows start at y, y+8, ... while below y + height; likewise columns.
    std::int64_t rows = picture.cells.rows;
    std::int64_t columns = picture.cells.columns;
    write_map_begin(out, record.name);
    // A row of cells goes through in runs: the run's cells are encoded, then
    // looked up in order, then their map words written.
    Pattern cells[kCellRun];
    std::int32_t words[kCellRun];
    for (std::int64_t row = 0; row < rows; ++row) {
        write_map_row_begin(out);
        // The current cell's eight pixel rows, moved eight pixels right per
        // column. A record with no cell columns reads no pixel.
        const std::uint8_t* pixel_rows[8] = {};
        if (columns > 0) {
            Reason read = picture_cell_rows(picture, row, pixel_rows);
            if (read != Reason::kNone) {
                return read;
            }
        }
        for (std::int64_t column = 0; column < columns; column += kCellRun) {
            std::size_t run = static_cast<std::size_t>(
                columns - column < static_cast<std::int64_t>(kCellRun) ? columns - column : kCellRun);
            std::size_t above_15 = encode_cells(pixel_rows, run, cells);
            if (above_15 < run && !first_above_15.found) {
                const std::uint8_t* cell_rows[8];
                for (int r = 0; r < 8; ++r) {
                    cell_rows[r] = pixel_rows[r] + 8 * above_15;
                }
                std::int64_t cell_column = column + static_cast<std::int64_t>(above_15);
                note_first_index_above_15(cell_rows, record.x + 8 * cell_column, record.y + 8 * row,
                                          first_above_15);
            }
            for (const std::uint8_t*& at : pixel_rows) {
                at += 8 * run;
            }
            std::size_t looked_up = 0;
            Reason full = pool_look_up(pool, cells, run, words, looked_up);
            put_map_words(outputs, words, looked_up);
            if (full != Reason::kNone) {
                return full;
            }
        }
        write_map_row_end(out);
    }
    write_map_end(out);
    write_size_defines(out, record.name, record.width, record.height);
    return Reason::kNone;
}

}  // namespace tileconv
