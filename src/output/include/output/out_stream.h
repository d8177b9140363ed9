// The one writer behind output.txt and the binary stream: a file with a large
// buffer of our own, so values are formatted straight into memory and reach
// the file in big blocks. In text mode every LF becomes CR LF, whatever the
// platform, because the generated source is defined with CR LF line ends.
#pragma once

#include <memory>
#include <string>

#include "tileconv/reason.h"

namespace tileconv {

enum class StreamMode { kText, kBinary };

// The file, its buffer and what became of the writes: the writers' own.
struct OutBuffer;
struct OutBufferRelease {
    void operator()(OutBuffer* buffer) const noexcept;
};

struct OutStream {
    std::string path;  // the file's name, as messages give it
    std::unique_ptr<OutBuffer, OutBufferRelease> inside;
};

// Creates the file, or empties it when it exists: kCannotCreate when it
// cannot be created or opened for writing. The stream's memory is taken
// before the file is touched (std::bad_alloc when there is none).
Reason out_open(OutStream& out, const std::string& path, StreamMode mode);

bool out_is_open(const OutStream& out);

// Writes the buffer, flushes and closes: kCannotWrite when any byte failed
// to reach the file on the way. Closing a closed stream goes through.
Reason out_close(OutStream& out);

}  // namespace tileconv
