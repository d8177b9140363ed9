#include "system/watch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tileconv {

FileStamp file_stamp(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    // The byte ("A") API reads the name in the system's code page, as fopen does.
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &facts) == 0) {
        return FileStamp{};
    }
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::int64_t>(facts.nFileSizeHigh) << 32 | facts.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32 |
                     facts.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

}  // namespace tileconv
