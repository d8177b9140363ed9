// Files as the operating system holds them: opened by the bytes of their
// names (the names a C program's fopen takes, on every platform), read at an
// offset or in order, written over byte for byte, and closed. Nothing here
// translates line ends or buffers: callers see exactly the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tileconv {

// An open file: a descriptor on POSIX, a handle on Windows, kept as a plain
// integer so that no caller needs the system's headers.
struct SystemFile {
    std::intptr_t handle = -1;
};

inline bool file_is_open(SystemFile file) { return file.handle != -1; }

// Opens an existing file for reading, whatever kind it is (a regular file,
// a pipe, a device). false when it cannot be opened.
bool open_file_to_read(const char* path, SystemFile& file);

struct FileFacts {
    bool regular = false;
    std::int64_t size = 0;  // meaningful for a regular file
    // Which file it is (its volume or device and its number there) and when
    // its contents last changed (in the system's finest unit). Two opens
    // with equal facts saw the same file, unchanged as far as the system can
    // tell.
    std::uint64_t device = 0;
    std::uint64_t file_number = 0;
    std::int64_t modified = 0;
};

inline bool same_file_unchanged(const FileFacts& a, const FileFacts& b) {
    return a.regular && b.regular && a.device == b.device && a.file_number == b.file_number && a.size == b.size &&
           a.modified == b.modified;
}

// Opens an existing regular file for reading and says what the system says
// of it, with one status call. Anything else (a directory, a named pipe, a
// device) is refused without being waited on, as are files that cannot be
// opened.
bool open_regular_file_to_read(const char* path, SystemFile& file, FileFacts& facts);

// What the system says of the file a path names, without keeping it open.
// false when it cannot say (no such file, say).
bool path_facts(const char* path, FileFacts& facts);

// Creates the file, or empties an existing one, and opens it for writing.
// Other readers and writers may hold the file open at the same time, and it
// may be opened for reading while open here.
bool open_file_to_write_over(const char* path, SystemFile& file);

// Closes the file and sets it to not open. false when the system reports that
// data may not have reached the file. Closing a file that is not open
// returns true.
bool close_file(SystemFile& file);

// What the system says of an open file. false when it cannot say.
bool file_facts(SystemFile file, FileFacts& facts);

// Reads up to `size` bytes at `offset` into `buffer`. The count read, 0 at
// or past the end, -1 on an error. Fewer bytes than asked for is not an
// error; interrupted reads are retried. A file is read either at offsets or
// in order, not both: on Windows a read at an offset moves the position.
std::int64_t read_file_at(SystemFile file, std::int64_t offset, void* buffer, std::size_t size);

// Reads up to `size` bytes from the file's position onward (a file that is
// not seekable, such as a pipe, included). As read_file_at otherwise.
std::int64_t read_file(SystemFile file, void* buffer, std::size_t size);

// Writes all `size` bytes at the file's position. false when not all of them
// could be written.
bool write_file(SystemFile file, const void* bytes, std::size_t size);

}  // namespace tileconv
