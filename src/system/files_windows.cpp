#include "system/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tileconv {

namespace {

// Other programs, and this one, may read, write or delete the file while it
// is open, as on POSIX: a record may read the binary file the run writes.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

HANDLE handle_of(SystemFile file) { return reinterpret_cast<HANDLE>(file.handle); }

// The name's bytes go to the byte ("A") API, which reads them in the
// system's code page, as the C library's fopen does.
bool open_handle(const char* path, DWORD access, DWORD disposition, SystemFile& file) {
    HANDLE handle = CreateFileA(path, access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

}  // namespace

bool open_file_to_read(const char* path, SystemFile& file) {
    file = SystemFile{};
    return open_handle(path, GENERIC_READ, OPEN_EXISTING, file);
}

bool open_regular_file_to_read(const char* path, SystemFile& file, FileFacts& facts) {
    file = SystemFile{};
    // A directory does not open without backup semantics; a device such as
    // NUL or CON opens at once and is refused by its type.
    if (!open_handle(path, GENERIC_READ, OPEN_EXISTING, file)) {
        return false;
    }
    if (!file_facts(file, facts) || !facts.regular) {
        close_file(file);
        return false;
    }
    return true;
}

bool path_facts(const char* path, FileFacts& facts) {
    // Windows tells a file's number only of an open handle.
    SystemFile file;
    if (!open_regular_file_to_read(path, file, facts)) {
        facts = FileFacts{};
        return false;
    }
    close_file(file);
    return true;
}

bool open_file_to_write_over(const char* path, SystemFile& file) {
    file = SystemFile{};
    // Opened, then cut to nothing: unlike CREATE_ALWAYS this also empties an
    // existing hidden or system file instead of refusing it. A device (NUL,
    // say) or a pipe has nothing to cut and refuses SetEndOfFile; it is
    // written as it is, as O_TRUNC leaves them alone on POSIX.
    if (!open_handle(path, GENERIC_WRITE, OPEN_ALWAYS, file)) {
        return false;
    }
    if (GetFileType(handle_of(file)) == FILE_TYPE_DISK && SetEndOfFile(handle_of(file)) == 0) {
        close_file(file);
        return false;
    }
    return true;
}

bool close_file(SystemFile& file) {
    if (!file_is_open(file)) {
        return true;
    }
    bool closed = CloseHandle(handle_of(file)) != 0;
    file = SystemFile{};
    return closed;
}

bool file_facts(SystemFile file, FileFacts& facts) {
    facts = FileFacts{};
    DWORD type = GetFileType(handle_of(file));
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return false;
    }
    facts.regular = type == FILE_TYPE_DISK;
    if (facts.regular) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(handle_of(file), &size) == 0) {
            return false;
        }
        facts.size = size.QuadPart;
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(handle_of(file), &information) == 0) {
            return false;
        }
        facts.device = information.dwVolumeSerialNumber;
        facts.file_number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow;
        facts.modified = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
            information.ftLastWriteTime.dwLowDateTime);
    }
    return true;
}

std::int64_t read_file_at(SystemFile file, std::int64_t offset, void* buffer, std::size_t size) {
    if (offset < 0) {
        return -1;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
    if (ReadFile(handle_of(file), buffer, want, &got, &at) == 0) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return got;
}

std::int64_t read_file(SystemFile file, void* buffer, std::size_t size) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
    if (ReadFile(handle_of(file), buffer, want, &got, nullptr) == 0) {
        // A pipe whose writer has closed it has simply ended.
        DWORD error = GetLastError();
        return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return got;
}

bool write_file(SystemFile file, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
        DWORD put = 0;
        if (WriteFile(handle_of(file), at, want, &put, nullptr) == 0 || put == 0) {
            return false;
        }
        at += put;
        size -= put;
    }
    return true;
}

}  // namespace tileconv
