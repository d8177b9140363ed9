// The run of cells where the processor has SSSE3: one multiply-add per
// sixteen pixels makes each pair left * 16 + right. Built only by compilers
// that can build single functions for SSSE3 (system/processor.h).
#include "cell_encoding.h"

#if defined(TILECONV_SSSE3_CODE)

#include <tmmintrin.h>

#include <cstring>

namespace tileconv {

// A cell with a pixel above 15 goes the general way.
TILECONV_TARGET_SSSE3 std::size_t encode_cell_run_ssse3(const std::uint8_t* const (&rows)[8], std::size_t count,
                                                        Pattern* cells) {
    std::size_t first_above_15 = count;
    const __m128i weights = _mm_set1_epi16(0x0110);  // bytes 16, 1
    const __m128i high_nibbles = _mm_set1_epi8(static_cast<char>(0xF0));
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t offset = 8 * i;
        __m128i pairs[4];
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            pairs[k] =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2 * k] + offset)),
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

}  // namespace tileconv

#endif
