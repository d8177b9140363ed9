#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tileconv {

Reason open_picture_file(const std::string& path, PictureFile& file) {
    file = PictureFile{};
    struct stat before_open {};
    if (stat(path.c_str(), &before_open) != 0 || !S_ISREG(before_open.st_mode)) {
        return Reason::kNotFound;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Reason::kNotFound;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Reason::kNotFound;
    }
    file.fd = fd;
    file.size = info.st_size;
    return Reason::kNone;
}

void close_picture_file(PictureFile& file) {
    if (file.fd >= 0) {
        close(file.fd);
    }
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
        ssize_t got = file.read_at(file.fd, buffer.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return nullptr;
        }
        done += static_cast<std::size_t>(got);
    }
    return buffer.data();
}

}  // namespace tileconv
