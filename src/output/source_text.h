// The exact text of output.txt: palette blocks, map blocks and size defines
// per record, and the pattern block at the end of a complete run. Every array
// value is written as "0x%04X, ".
#pragma once

#include <cstdint>
#include <string_view>

#include "output/binary_stream.h"
#include "output/out_stream.h"
#include "pool/pattern_pool.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// "0x" + four upper-case hex digits + ", " into `at` (8 bytes).
inline void format_value(char* at, std::uint16_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    at[0] = '0';
    at[1] = 'x';
    at[2] = kHex[(value >> 12) & 0xF];
    at[3] = kHex[(value >> 8) & 0xF];
    at[4] = kHex[(value >> 4) & 0xF];
    at[5] = kHex[value & 0xF];
    at[6] = ',';
    at[7] = ' ';
}

inline constexpr std::size_t kValueTextSize = 8;

void write_palette_block(OutStream& out, std::string_view name, const ColourWord (&colours)[16]);
void write_map_begin(OutStream& out, std::string_view name);
void write_map_row_begin(OutStream& out);
inline void write_map_word(OutStream& out, MapWord word) {
    format_value(out_reserve(out, kValueTextSize), word);
    out_commit(out, kValueTextSize);
}
void write_map_row_end(OutStream& out);
void write_map_end(OutStream& out);
// The defines hold (width + 7) / 8 and (height + 7) / 8, truncated toward
// zero; computed in 64 bits so no record size can overflow them.
void write_size_defines(OutStream& out, std::string_view name, std::int32_t width,
                        std::int32_t height);
// Also puts each pattern word to the binary stream when it is on.
void write_pattern_block(OutStream& out, BinaryStream& binary, const PatternPool& pool);

}  // namespace tileconv
