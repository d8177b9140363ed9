/*
 * POSIX form of the file functions: each SystemFile carries a descriptor, opened with O_CLOEXEC
 * and reset to not open when closed or when opening it fails. Opens, reads and positioned reads
 * retry when a signal interrupts them, and writes loop until every byte is out. Facts come from
 * fstat or stat, folded by one helper so both report alike.
 */
#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tileconv {

namespace {

int descriptor(SystemFile file) { return static_cast<int>(file.handle); }

// Leaves `file` untouched on failure, so the caller's reset keeps it not open. O_CLOEXEC keeps the
// descriptor from a program this one starts; 0666 only matters with O_CREAT, and the process umask
// narrows it.
bool open_descriptor(const char* path, int flags, SystemFile& file) {
    int fd = -1;
    do {
        fd = open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    file.handle = fd;
    return true;
}

}  // namespace

bool open_file_to_read(const char* path, SystemFile& file) {
    file = SystemFile{};
    return open_descriptor(path, O_RDONLY, file);
}

bool open_regular_file_to_read(const char* path, SystemFile& file, FileFacts& facts) {
    file = SystemFile{};
    // Opened without waiting: a named pipe would otherwise wait for a writer
    // that may never come. The flag changes nothing for a regular file's
    // reads, so it stays.
    if (!open_descriptor(path, O_RDONLY | O_NONBLOCK, file)) {
        return false;
    }
    // fstat on the descriptor just opened, so the facts describe the file actually opened, not
    // whatever the path names a moment later.
    if (!file_facts(file, facts) || !facts.regular) {
        close_file(file);
        return false;
    }
    return true;
}

bool open_file_to_write_over(const char* path, SystemFile& file) {
    file = SystemFile{};
    return open_descriptor(path, O_WRONLY | O_CREAT | O_TRUNC, file);
}

bool close_file(SystemFile& file) {
    if (!file_is_open(file)) {
        return true;
    }
    // Not retried on EINTR: the descriptor is gone either way on Linux, and
    // a second close could close a descriptor opened meanwhile.
    bool closed = close(descriptor(file)) == 0;
    file = SystemFile{};
    return closed;
}

namespace {

void facts_from(const struct stat& info, FileFacts& facts) {
    facts.regular = S_ISREG(info.st_mode);
    facts.size = static_cast<std::int64_t>(info.st_size);
    facts.device = static_cast<std::uint64_t>(info.st_dev);
    facts.file_number = static_cast<std::uint64_t>(info.st_ino);
#if defined(__APPLE__)
    const timespec& modified = info.st_mtimespec;
#else
    const timespec& modified = info.st_mtim;
#endif
    // Seconds and nanoseconds folded into one count of nanoseconds: tv_sec 2 and tv_nsec 500 give
    // 2000000500.
    facts.modified = static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
}

}  // namespace

bool file_facts(SystemFile file, FileFacts& facts) {
    facts = FileFacts{};
    struct stat info {};
    if (fstat(descriptor(file), &info) != 0) {
        return false;
    }
    facts_from(info, facts);
    return true;
}

bool path_facts(const char* path, FileFacts& facts) {
    facts = FileFacts{};
    struct stat info {};
    if (stat(path, &info) != 0) {
        return false;
    }
    facts_from(info, facts);
    return true;
}

std::int64_t read_file_at(SystemFile file, std::int64_t offset, void* buffer, std::size_t size) {
    // pread would fail on a negative offset anyway; refusing it first gives the same -1 without a
    // system call.
    if (offset < 0) {
        return -1;
    }
    ssize_t got = 0;
    do {
        // pread leaves the file's position where it was, so reads at offsets do not disturb one
        // another.
        got = pread(descriptor(file), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

std::int64_t read_file(SystemFile file, void* buffer, std::size_t size) {
    ssize_t got = 0;
    do {
        got = read(descriptor(file), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool write_file(SystemFile file, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // write may put fewer bytes than asked: with size 10 and 4 put, `at` moves 4 on and 6
        // remain for the next pass.
        ssize_t put = write(descriptor(file), at, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write that puts nothing is taken as failure, so the loop cannot spin forever.
        if (put <= 0) {
            return false;
        }
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace tileconv
