#include "file.h"

namespace tileconv {

Reason open_picture_file(const std::string& path, PictureFile& file) {
    file = PictureFile{};
    FileFacts facts;
    if (!open_regular_file_to_read(path.c_str(), file.file)) {
        return Reason::kNotFound;
    }
    if (!file_facts(file.file, facts) || !facts.regular) {
        close_file(file.file);
        return Reason::kNotFound;
    }
    file.size = facts.size;
    return Reason::kNone;
}

void close_picture_file(PictureFile& file) {
    close_file(file.file);
    file = PictureFile{};
}

const std::uint8_t* picture_bytes(const PictureFile& file, std::int64_t offset, std::size_t size,
                                  std::vector<std::uint8_t>& buffer) {
    if (offset < 0 || offset > file.size || static_cast<std::uint64_t>(file.size - offset) < size) {
        return nullptr;
    }
    if (file.memory != nullptr) {
        return file.memory + offset;
    }
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    std::size_t done = 0;
    while (done < size) {
        std::int64_t got = file.read_at(file.file, offset + static_cast<std::int64_t>(done), buffer.data() + done,
                                        size - done);
        if (got <= 0) {
            return nullptr;  // a read error, or the file is shorter than it was
        }
        done += static_cast<std::size_t>(got);
    }
    return buffer.data();
}

}  // namespace tileconv
