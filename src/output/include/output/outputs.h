// Both outputs of a run together: output.txt and the binary stream. A map
// word or the pattern table goes to both through one call, so the two files
// always hold the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "output/binary_stream.h"
#include "output/out_stream.h"
#include "output/source_text.h"
#include "tileconv/shared_types.h"

namespace tileconv {

struct Outputs {
    OutStream text;  // output.txt
    BinaryStream binary;
};

// The map words to output.txt and, when the binary stream is on, to it.
inline void put_map_words(Outputs& outputs, const std::int32_t* words, std::size_t count) {
    write_map_words(outputs.text, words, count);
    if (outputs.binary.binary_on != 0) {
        binary_put_words(outputs.binary, words, count);
    }
}

// The pattern block to output.txt and, when the binary stream is on, every
// pattern word to it.
inline void put_pattern_block(Outputs& outputs, std::span<const Pattern> patterns) {
    write_pattern_block(outputs.text, patterns);
    if (outputs.binary.binary_on != 0) {
        binary_put_patterns(outputs.binary, patterns);
    }
}

}  // namespace tileconv
