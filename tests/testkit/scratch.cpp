/*
 * Makes a folder with a random name under the system temp directory, limited to the owner, and
 * removes it with all its contents when the ScratchDir is destroyed. file, write, read and exists
 * all take names relative to that folder. process_scratch_dir keeps one such folder in a
 * function-local static, so it lasts until static destruction at exit. read_with_stdio and
 * write_with_stdio go through fopen in binary mode rather than iostreams.
 */
#include "testkit/scratch.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testkit {

// A name no other test picks, made only by this one (create_directory fails
// on a name that exists), and private to this user, as mkdtemp makes it.
ScratchDir::ScratchDir() {
    std::random_device random;
    // Up to 100 random names are tried. A taken name makes create_directory return false and the
    // loop draws another; after 100 misses the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "tileconv-test-%08x", static_cast<unsigned>(random()));
        std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            // Rights are replaced with owner read, write and execute only. An error from this call
            // lands in `error` and the folder is kept either way.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch directory could be made in " +
                             std::filesystem::temp_directory_path().string());
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Owner rights are added back first so that remove_all can still list and delete inside the
    // folder if its rights were narrowed. Errors are swallowed, since a destructor must not throw.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

// Joined with '/' as a string, not through path's operator/, giving the byte form that C library
// calls take.
std::string ScratchDir::file(const std::string& name) const { return path.string() + "/" + name; }

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream file(path / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream file(path / name, std::ios::binary);
    std::ostringstream text;
    // rdbuf streams the whole file in one insertion; a file that could not be opened yields an
    // empty string.
    text << file.rdbuf();
    return text.str();
}

bool ScratchDir::exists(const std::string& name) const {
    // symlink_status so that a dangling symbolic link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path / name));
}

const ScratchDir& process_scratch_dir() {
    static const ScratchDir dir;
    return dir;
}

std::string read_with_stdio(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::string bytes;
    char chunk[4096];
    std::size_t got = 0;
    // Chunks of 4096 bytes until fread returns 0, which happens at end of file and on error alike.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
    }
    std::fclose(file);
    return bytes;
}

bool write_with_stdio(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes what is buffered, so its result counts too: true only when every byte was
    // taken and the close succeeded.
    return std::fclose(file) == 0 && written;
}

}  // namespace testkit
