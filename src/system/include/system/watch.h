// What a watcher polls: a file's size and last change, as the system keeps
// them. Polling works the same on every system and needs no handle kept open.
#pragma once

#include <cstdint>

namespace tileconv {

struct FileStamp {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // the system's own clock units; only compared

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path`; `exists` false when there is none (or it
// cannot be looked at).
FileStamp file_stamp(const char* path);

}  // namespace tileconv
