// The one writer behind output.txt and the binary stream: a file with a large
// buffer of our own, so values are formatted straight into memory and reach
// the file in big blocks. In text mode every LF becomes CR LF, whatever the
// platform, because the generated source is defined with CR LF line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "tileconv/reason.h"

namespace tileconv {

enum class StreamMode { kText, kBinary };

struct OutStream {
    std::FILE* file = nullptr;
    std::string path;
    StreamMode mode = StreamMode::kBinary;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    // Set once any write, flush or close fails; the data is lost from then on
    // and the run reports it when the stream is closed.
    bool failed = false;
};

inline constexpr std::size_t kOutBufferSize = 1 << 16;

// Creates the file, or empties it when it exists: kCannotCreate when it
// cannot be created or opened for writing.
Reason out_open(OutStream& out, const std::string& path, StreamMode mode);

bool out_is_open(const OutStream& out);

// Appends text; in text mode each LF is written as CR LF.
void out_put_text(OutStream& out, std::string_view text);

// Appends bytes exactly as given, in either mode.
void out_put_raw(OutStream& out, const char* bytes, std::size_t size);

// Writes out what the buffer holds and empties it.
void out_write_buffer(OutStream& out);

// Room for at least `size` bytes (at most kOutBufferSize) at the end of the
// buffer, for callers that format in place; they then call out_commit with
// what they wrote.
inline char* out_reserve(OutStream& out, std::size_t size) {
    if (kOutBufferSize - out.used < size) {
        out_write_buffer(out);
    }
    return out.buffer.get() + out.used;
}

inline void out_commit(OutStream& out, std::size_t size) { out.used += size; }

// Writes a line end at `at` for callers that format in place (CR LF in text
// mode, LF otherwise) and returns the position after it.
inline char* out_line_end(const OutStream& out, char* at) {
    if (out.mode == StreamMode::kText) {
        *at++ = '\r';
    }
    *at++ = '\n';
    return at;
}

// Writes the buffer, flushes and closes: kCannotWrite when any byte failed
// to reach the file on the way. Closing a closed stream goes through.
Reason out_close(OutStream& out);

}  // namespace tileconv
