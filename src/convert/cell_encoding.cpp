// The cell encoding's definition, the one-cell way, the plain run of cells
// and the choice of way for a run.
#include "cell_encoding.h"

#include "tileconv/pattern.h"

#include <cstring>
#if defined(TILECONV_SSE2_CODE)
#include <emmintrin.h>
#endif

namespace tileconv {

namespace {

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

// Where the byte-by-byte packing puts pixel i of a half row: the four
// indices four bits apart, the leftmost highest, then the word's two bytes
// swapped. It must be the place tileconv/pattern.h gives each pixel.
constexpr int packed_shift(int i) { return (12 - 4 * i + 8) % 16; }
static_assert(packed_shift(0) == pattern::shift_of_pixel(0) && packed_shift(1) == pattern::shift_of_pixel(1) &&
              packed_shift(2) == pattern::shift_of_pixel(2) && packed_shift(3) == pattern::shift_of_pixel(3));

}  // namespace

Pattern encode_cell_bytewise(const std::uint8_t* const (&rows)[8]) {
    Pattern cell{};
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t* row = rows[r];
        for (int h = 0; h < 2; ++h) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                v = (v << 4) | row[4 * h + i];
            }
            cell[static_cast<std::size_t>(pattern::word_of_pixel(4 * h, r))] =
                static_cast<std::uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
        }
    }
    return cell;
}

Pattern encode_cell_rows(const std::uint8_t* const (&rows)[8]) {
    // Pictures of indices 0-15 (the usual case) are packed sixteen pixels at
    // a time where SSE2 is at hand; a pixel above 15 takes the byte-by-byte
    // way, the definition of the encoding.
#if defined(TILECONV_SSE2_CODE)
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
        Pattern cell;
        std::memcpy(cell.data(), &top, 16);
        std::memcpy(cell.data() + 8, &bottom, 16);
        return cell;
    }
#endif
    return encode_cell_bytewise(rows);
}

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

std::size_t encode_cells(const std::uint8_t* const (&rows)[8], std::size_t count, Pattern* cells) {
#if defined(TILECONV_SSSE3_CODE)
    if (processor_has_ssse3()) {
        return encode_cell_run_ssse3(rows, count, cells);
    }
#endif
    return encode_cell_run(rows, count, cells);
}

}  // namespace tileconv
