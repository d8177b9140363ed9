/*
 * Scratch creates a freshly named folder under the system temp directory when it is constructed
 * and removes it with all its contents when destroyed, and path joins a name onto that folder.
 * read_with_stdio and write_with_stdio work through binary-mode fopen, so the system tests compare
 * their results with what the C library sees.
 */
#include "scratch.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

namespace tileconv::test {

Scratch::Scratch() {
    std::random_device random;
    // Up to 16 random names are tried. create_directory returns false for a folder that already
    // exists, so no existing folder is ever reused, and the error_code form turns failures into a
    // retry instead of an exception.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("tc_system_" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            folder_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made");
}

Scratch::~Scratch() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(folder_, error);
}

// The name is joined with '/', so an empty name yields the folder path with a trailing slash.
std::string Scratch::path(const std::string& name) const { return folder_.string() + "/" + name; }

std::string read_with_stdio(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::string bytes;
    char chunk[4096];
    std::size_t got = 0;
    // Reading stops at the first fread that returns 0, whether at the end of the file or on an
    // error.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
    }
    std::fclose(file);
    return bytes;
}

bool write_with_stdio(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write, and success needs both the full write and a clean
    // close, since buffered bytes may only fail when the file is closed.
    return std::fclose(file) == 0 && written;
}

}  // namespace tileconv::test
