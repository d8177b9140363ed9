// A picture file as the formats read it: an open regular file read at an
// offset, or a file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/files.h"
#include "tileconv/reason.h"

namespace tileconv {

// How an open file's bytes are read: the system's read at an offset, or in a
// fuzz body a stand-in that makes the file fail, shrink or come in pieces
// between reads.
using ReadAt = std::int64_t (*)(SystemFile file, std::int64_t offset, void* buffer, std::size_t size);

struct PictureFile {
    SystemFile file;
    const std::uint8_t* memory = nullptr;
    std::int64_t size = 0;
    ReadAt read_at = read_file_at;
    FileFacts facts{};  // of an open file, as it was opened
    // The file's first bytes once read in one go (headers, colour table and,
    // of a small file, every row), which reads that lie inside them are
    // given from.
    const std::uint8_t* head = nullptr;
    std::int64_t head_size = 0;
};

// Reads up to `size` bytes at `offset` of an open file into `into`, going on
// after short reads; the count read, fewer when the file ends or fails.
std::size_t read_picture_into(const PictureFile& file, std::int64_t offset, std::uint8_t* into, std::size_t size);

// Reads the file's first `size` bytes, or as many as it gives, into `buffer`
// in one go and gives later reads inside them from there.
void read_head(PictureFile& file, std::size_t size, std::vector<std::uint8_t>& buffer);

// Opens the named regular file to read. kNotFound when it cannot be opened
// or is not a regular file: a named pipe would wait for a writer that may
// never come.
Reason open_picture_file(const std::string& path, PictureFile& file);

// Closes an open file; a file held in memory is left as it is.
void close_picture_file(PictureFile& file);

// Bytes [offset, offset + size) of the file: a pointer into its memory, or
// the bytes read into `buffer`. nullptr when they cannot all be read (a file
// that shrank or a read error); the caller has checked them against the size.
const std::uint8_t* picture_bytes(const PictureFile& file, std::int64_t offset, std::size_t size,
                                  std::vector<std::uint8_t>& buffer);

}  // namespace tileconv
