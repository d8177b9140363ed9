// The raw binary stream: map words and pattern words as 16-bit values, low
// byte first, in a file named by a record whose name holds ".bin".
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "output/out_stream.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// binary_on once a record's name has contained ".bin".
inline constexpr std::uint16_t kBinaryOn = 1;

struct BinaryStream {
    OutStream out;
    // 0 until a record's name first contains ".bin", kBinaryOn from then on, even
    // when that record is skipped afterwards or its file cannot be created.
    std::uint16_t binary_on = 0;
    // An earlier binary file lost data when it was closed; the run still ends
    // with a failure status for it.
    bool earlier_file_failed = false;
};

// Whether the file named `name` is the binary stream already open.
bool binary_stream_is_open_on(const BinaryStream& stream, const std::string& name);

// Sets binary_on and creates (or truncates) the file named `name` as the
// binary stream; an earlier file must have been closed. kCannotCreate when it
// cannot be created.
Reason open_binary_stream(BinaryStream& stream, const std::string& name);

// Each of `count` words, low byte first.
void binary_put_words(BinaryStream& stream, const std::int32_t* words, std::size_t count);

// Every word of every pattern, pattern 0 first.
void binary_put_patterns(BinaryStream& stream, std::span<const Pattern> patterns);

// Closes the stream if open: kCannotWrite when any write to it failed.
Reason close_binary_stream(BinaryStream& stream);

}  // namespace tileconv
