/*
 * Reads a picture either from an open file at an offset or from memory. Reads that fall inside a
 * cached head are served from that head. Any other read goes to the file through read_at, and
 * short reads are retried.
 */
#include "file.h"

namespace tileconv {

Reason open_picture_file(const std::string& path, PictureFile& file) {
    // The reset clears any memory, head or size left from an earlier picture.
    file = PictureFile{};
    if (!open_regular_file_to_read(path.c_str(), file.file, file.facts)) {
        return Reason::kNotFound;
    }
    // The size as opened is what picture_bytes checks offsets against.
    file.size = file.facts.size;
    return Reason::kNone;
}

void read_head(PictureFile& file, std::size_t size, std::vector<std::uint8_t>& buffer) {
    file.head = nullptr;
    file.head_size = 0;
    // A file held in memory needs no head, and picture_bytes never looks at one for it.
    if (file.memory != nullptr) {
        return;
    }
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    // What could not be read here is asked of the file again.
    file.head = buffer.data();
    // head_size can be less than size after a short read; bytes beyond it are read from the file
    // again.
    file.head_size = static_cast<std::int64_t>(read_picture_into(file, 0, buffer.data(), size));
}

std::size_t read_picture_into(const PictureFile& file, std::int64_t offset, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::int64_t got =
            file.read_at(file.file, offset + static_cast<std::int64_t>(done), into + done, size - done);
        // Zero or a negative count ends the loop, so a file that ends or fails returns a short
        // count.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void close_picture_file(PictureFile& file) {
    close_file(file.file);
    file = PictureFile{};
}

const std::uint8_t* picture_bytes(const PictureFile& file, std::int64_t offset, std::size_t size,
                                  std::vector<std::uint8_t>& buffer) {
    // The check subtracts and never adds, so huge values cannot overflow; with size 100, offset 90
    // and 20 bytes asked, 10 < 20 gives nullptr.
    if (offset < 0 || offset > file.size || static_cast<std::uint64_t>(file.size - offset) < size) {
        return nullptr;
    }
    if (file.memory != nullptr) {
        return file.memory + offset;
    }
    // The head serves a read only when the whole range lies inside it.
    if (offset + static_cast<std::int64_t>(size) <= file.head_size) {
        return file.head + offset;
    }
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    // Fewer bytes: a read error, or the file is shorter than it was.
    return read_picture_into(file, offset, buffer.data(), size) == size ? buffer.data() : nullptr;
}

}  // namespace tileconv
