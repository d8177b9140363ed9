// Inside the writers: the stream's buffer, filled in place by the formatting
// code and handed to the file in big blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "output/out_stream.h"
#include "system/files.h"

namespace tileconv {

inline constexpr std::size_t kOutBufferSize = 1 << 16;

struct OutBuffer {
    SystemFile file;
    StreamMode mode = StreamMode::kBinary;
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kOutBufferSize);
    std::size_t used = 0;
    // Set once any write, flush or close fails; the data is lost from then on
    // and the run reports it when the stream is closed.
    bool failed = false;
};

// Appends text; in text mode each LF is written as CR LF.
void out_put_text(OutStream& out, std::string_view text);

// Appends bytes exactly as given, in either mode.
void out_put_raw(OutStream& out, const char* bytes, std::size_t size);

// Writes out what the buffer holds and empties it.
void out_write_buffer(OutBuffer& buffer);

// Room for at least `size` bytes (at most kOutBufferSize) at the end of the
// buffer, for callers that format in place; they then call out_commit with
// what they wrote.
inline char* out_reserve(OutStream& out, std::size_t size) {
    OutBuffer& buffer = *out.inside;
    if (kOutBufferSize - buffer.used < size) {
        out_write_buffer(buffer);
    }
    return buffer.bytes.get() + buffer.used;
}

inline void out_commit(OutStream& out, std::size_t size) { out.inside->used += size; }

// Writes a line end at `at` for callers that format in place (CR LF in text
// mode, LF otherwise) and returns the position after it.
inline char* out_line_end(const OutStream& out, char* at) {
    if (out.inside->mode == StreamMode::kText) {
        *at++ = '\r';
    }
    *at++ = '\n';
    return at;
}

}  // namespace tileconv
