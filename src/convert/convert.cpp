#include "convert/convert.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TILECONV_HAS_SSSE3_PATH 1
#endif

#include "cell_encoding.h"
#include "output/source_text.h"
#include "system/processor.h"

namespace tileconv {

namespace {

// Cells looked up at a time.
constexpr std::size_t kCellRun = 256;

// Whether any of the cell's 64 pixels is above 15.
bool has_index_above_15(const std::uint8_t* const (&rows)[8]) {
    std::uint64_t any = 0;
    for (const std::uint8_t* row : rows) {
        std::uint64_t eight;
        std::memcpy(&eight, row, 8);
        any |= eight;
    }
    return (any & 0xF0F0F0F0F0F0F0F0u) != 0;
}

// Encodes `count` cells side by side whose eight pixel rows start at `rows`,
// moving eight pixels right per cell.
std::size_t encode_cell_run(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells) {
    std::size_t first_above_15 = count;
    const std::uint8_t* at[8];
    for (int r = 0; r < 8; ++r) {
        at[r] = rows[r];
    }
    for (std::size_t i = 0; i < count; ++i) {
        cells[i] = encode_cell_rows(at);
        if (first_above_15 == count && has_index_above_15(at)) {
            first_above_15 = i;
        }
        for (const std::uint8_t*& row : at) {
            row += 8;
        }
    }
    return first_above_15;
}

#if defined(TILECONV_HAS_SSSE3_PATH)
// The same where the processor has SSSE3: one multiply-add per sixteen
// pixels makes each pair left * 16 + right. A run with a pixel above 15
// goes cell by cell the general way.
[[gnu::target("ssse3")]] std::size_t encode_cell_run_ssse3(const std::uint8_t* const (&rows)[8],
                                                           std::size_t count, Pattern* cells) {
    std::size_t first_above_15 = count;
    const __m128i weights = _mm_set1_epi16(0x0110);  // bytes 16, 1
    const __m128i high_nibbles = _mm_set1_epi8(static_cast<char>(0xF0));
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t offset = 8 * i;
        __m128i pairs[4];
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            pairs[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2 * k] + offset)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + offset)));
            any = _mm_or_si128(any, pairs[k]);
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, high_nibbles), _mm_setzero_si128())) != 0xFFFF) {
            const std::uint8_t* at[8];
            for (int r = 0; r < 8; ++r) {
                at[r] = rows[r] + offset;
            }
            cells[i] = encode_cell_rows(at);
            if (first_above_15 == count) {
                first_above_15 = i;
            }
            continue;
        }
        __m128i top = _mm_packus_epi16(_mm_maddubs_epi16(pairs[0], weights), _mm_maddubs_epi16(pairs[1], weights));
        __m128i bottom =
            _mm_packus_epi16(_mm_maddubs_epi16(pairs[2], weights), _mm_maddubs_epi16(pairs[3], weights));
        std::memcpy(cells[i].data(), &top, 16);
        std::memcpy(cells[i].data() + 8, &bottom, 16);
    }
    return first_above_15;
}

#endif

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


Pattern encode_cell_rows(const std::uint8_t* const (&rows)[8]) {
    Pattern cell{};
    // Pictures of indices 0-15 (the usual case) are packed sixteen pixels at
    // a time where SSE2 is at hand; a pixel above 15 takes the byte-by-byte
    // way below, the definition of the encoding.
#if defined(__SSE2__)
    __m128i pairs[4];
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        pairs[i] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2 * i])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2 * i + 1])));
        any = _mm_or_si128(any, pairs[i]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, _mm_set1_epi8(static_cast<char>(0xF0))),
                                         _mm_setzero_si128())) == 0xFFFF) {
        // Each 16-bit lane holds a pixel pair, left pixel in its low byte;
        // it becomes left << 4 | right, and the lanes are packed to bytes.
        const __m128i low_nibble = _mm_set1_epi16(0x000F);
        for (__m128i& v : pairs) {
            v = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low_nibble), 4), _mm_srli_epi16(v, 8));
        }
        __m128i top = _mm_packus_epi16(pairs[0], pairs[1]);     // rows 0-3
        __m128i bottom = _mm_packus_epi16(pairs[2], pairs[3]);  // rows 4-7
        std::memcpy(cell.data(), &top, 16);
        std::memcpy(cell.data() + 8, &bottom, 16);
        return cell;
    }
#endif
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t* row = rows[r];
        for (int h = 0; h < 2; ++h) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                v = (v << 4) | row[4 * h + i];
            }
            cell[2 * r + h] = static_cast<std::uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
        }
    }
    return cell;
}

std::size_t encode_cells(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells) {
#if defined(TILECONV_HAS_SSSE3_PATH)
    if (processor_has_ssse3()) {
        return encode_cell_run_ssse3(rows, count, cells);
    }
#endif
    return encode_cell_run(rows, count, cells);
}


Reason encode_cell(PictureView& picture, std::int64_t cell_row, std::int64_t cell_column, Pattern& cell) {
    const std::uint8_t* rows[8];
    Reason read = picture_cell_rows(picture, cell_row, rows);
    if (read != Reason::kNone) {
        return read;
    }
    for (const std::uint8_t*& row : rows) {
        row += 8 * cell_column;
    }
    cell = encode_cell_rows(rows);
    return Reason::kNone;
}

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
