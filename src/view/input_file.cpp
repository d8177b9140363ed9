/*
 * Reads a whole file into a string with stdio, in 64 KiB chunks, and turns a failed open or read
 * into a Failure that carries the path and errno.
 */
#include "input_file.h"

#include <cerrno>
#include <cstdio>

namespace tileview {

Failure read_whole_file(const std::string& path, std::string& text) {
    // Cleared first, so a failed open leaves the string empty; a failed read leaves whatever was
    // read before the failure.
    text.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return system_failure(Problem::kCannotOpen, path, errno);
    }
    char chunk[65536];
    bool failed = false;
    int read_errno = 0;
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        text.append(chunk, got);
        // A short read ends the loop, whether at end of file or on an error; ferror tells them
        // apart. A file of exactly one chunk ends on a second read that returns 0.
        if (got < sizeof chunk) {
            // errno speaks of the read that came up short, so take it now.
            failed = std::ferror(file) != 0;
            read_errno = errno;
            break;
        }
    }
    // The file is closed on both the good and the failed path before returning.
    std::fclose(file);
    if (failed) {
        return system_failure(Problem::kCannotRead, path, read_errno);
    }
    return {};
}

}  // namespace tileview
