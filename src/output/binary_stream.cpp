/*
 * Writes the binary stream's words as 16-bit values, low byte first, by reserving room in the
 * shared out buffer, filling it in place and committing it. Opening sets binary_on before the file
 * is created, and closing reports whether any write failed.
 */
#include "output/binary_stream.h"

#include "out_buffer.h"

namespace tileconv {

bool binary_stream_is_open_on(const BinaryStream& stream, const std::string& name) {
    return out_is_open(stream.out) && stream.out.path == name;
}

Reason open_binary_stream(BinaryStream& stream, const std::string& name) {
    stream.binary_on = kBinaryOn;
    return out_open(stream.out, name, StreamMode::kBinary);
}

void binary_put_words(BinaryStream& stream, const std::int32_t* words, std::size_t count) {
    while (count > 0) {
        // Each pass takes at most half the buffer's size, so 2 * part bytes always fit in one
        // out_reserve. For example, 100000 words go as 32768, 32768, 32768 and 1696.
        std::size_t part = count < kOutBufferSize / 2 ? count : kOutBufferSize / 2;
        char* at = out_reserve(stream.out, 2 * part);
        for (std::size_t i = 0; i < part; ++i) {
            // Only the low 16 bits of each int32 are kept, so -1 is written as 0xFF, 0xFF.
            at[2 * i] = static_cast<char>(words[i] & 0xFF);
            at[2 * i + 1] = static_cast<char>((words[i] >> 8) & 0xFF);
        }
        out_commit(stream.out, 2 * part);
        words += part;
        count -= part;
    }
}

void binary_put_patterns(BinaryStream& stream, std::span<const Pattern> patterns) {
    for (const Pattern& pattern : patterns) {
        char* at = out_reserve(stream.out, 2 * pattern.size());
        for (std::uint16_t word : pattern) {
            *at++ = static_cast<char>(word & 0xFF);
            *at++ = static_cast<char>(word >> 8);
        }
        out_commit(stream.out, 2 * pattern.size());
    }
}

Reason close_binary_stream(BinaryStream& stream) {
    // A stream that was never opened closes without error.
    if (!out_is_open(stream.out)) {
        return Reason::kNone;
    }
    return out_close(stream.out);
}

}  // namespace tileconv
