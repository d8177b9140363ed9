// The exact text of output.txt: palette blocks, map blocks and size defines
// per record, and the pattern block at the end of a complete run. Every array
// value is written as "0x%04X, ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "output/out_stream.h"
#include "tileconv/shared_types.h"

namespace tileconv {

void write_palette_block(OutStream& out, std::string_view name, const ColourWord (&colours)[16]);
void write_map_begin(OutStream& out, std::string_view name);
void write_map_row_begin(OutStream& out);
// The value text of each of `count` map words.
void write_map_words(OutStream& out, const std::int32_t* words, std::size_t count);
void write_map_row_end(OutStream& out);
void write_map_end(OutStream& out);
// The defines hold (width + 7) / 8 and (height + 7) / 8, truncated toward
// zero; computed in 64 bits so no record size can overflow them.
void write_size_defines(OutStream& out, std::string_view name, std::int32_t width, std::int32_t height);
// The count define and every word of every pattern, pattern 0 first.
void write_pattern_block(OutStream& out, std::span<const Pattern> patterns);

}  // namespace tileconv
