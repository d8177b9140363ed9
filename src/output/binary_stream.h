// The raw binary stream: map words and pattern words as 16-bit values, low
// byte first, in a file named by the first record whose name holds ".bin".
#pragma once

#include <cstdint>
#include <string>

#include "output/out_stream.h"

namespace tileconv {

struct BinaryStream {
    OutStream out;
    // 0 until a record's name first contains ".bin", 1 from then on, even
    // when that record is skipped afterwards.
    std::uint16_t binary_on = 0;
    // An earlier binary file that lost data when it was closed; the run still
    // ends with a failure status for it.
    bool earlier_file_failed = false;
};

// Makes the file named `name` the binary stream and sets binary_on. The same
// name as the stream already open keeps that stream; another name closes the
// earlier file first (reporting a failed write of it) and creates the new one.
// -1 when the new file cannot be created (reported); 0 otherwise.
int open_binary_stream(BinaryStream& stream, const std::string& name);

inline void binary_put_word(BinaryStream& stream, std::uint16_t word) {
    char* at = out_reserve(stream.out, 2);
    at[0] = static_cast<char>(word & 0xFF);
    at[1] = static_cast<char>(word >> 8);
    out_commit(stream.out, 2);
}

// binary_put_word for each of `count` words.
void binary_put_words(BinaryStream& stream, const std::int32_t* words, std::size_t count);

// Closes the stream if open; reports and returns -1 when any write failed.
int close_binary_stream(BinaryStream& stream);

}  // namespace tileconv
