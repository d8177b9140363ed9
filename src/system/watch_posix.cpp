/*
 * Reads a file's size and modification time so that a caller can tell whether it changed; a path
 * stat cannot reach gives a default FileStamp.
 */
#include "system/watch.h"

#include <sys/stat.h>

namespace tileconv {

FileStamp file_stamp(const char* path) {
    struct stat facts {};
    if (stat(path, &facts) != 0) {
        return FileStamp{};
    }
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::int64_t>(facts.st_size);
#if defined(__APPLE__)
    const struct timespec& when = facts.st_mtimespec;
#else
    const struct timespec& when = facts.st_mtim;
#endif
    // Seconds and nanoseconds merged into one count of nanoseconds.
    stamp.modified = static_cast<std::int64_t>(when.tv_sec) * 1000000000 + when.tv_nsec;
    return stamp;
}

}  // namespace tileconv
