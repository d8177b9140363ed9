/*
 * Makes one directory under the system temporary folder on the first call and keeps its name for
 * the rest of the process. Only its owner may use it, and it is removed with its contents at exit.
 * write_file replaces a file with the given bytes.
 */
#include "scratch_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace tileconv::fuzz {

namespace {

namespace fs = std::filesystem;

std::string g_scratch_dir;

void remove_scratch_dir() {
    std::error_code ignored;
    fs::remove_all(g_scratch_dir, ignored);
}

}  // namespace

// A name no other process picks, made only by this one (create_directory
// fails on a name that exists), and private to this user, as mkdtemp makes it.
const std::string& scratch_dir() {
    if (g_scratch_dir.empty()) {
        std::random_device random;
        // Up to 100 random names are tried. create_directory returns false on a name that exists,
        // so a collision just tries another.
        for (int attempt = 0; attempt < 100 && g_scratch_dir.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "tileconv-fuzz-%08x", static_cast<unsigned>(random()));
            fs::path candidate = fs::temp_directory_path() / name;
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
                g_scratch_dir = candidate.string();
            }
        }
        if (g_scratch_dir.empty()) {
            std::fprintf(stderr, "no scratch folder could be made in %s\n", fs::temp_directory_path().string().c_str());
            std::abort();
        }
        // Registered once, because later calls find the name already set; removal errors are
        // ignored.
        std::atexit(remove_scratch_dir);
    }
    return g_scratch_dir;
}

bool write_file(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and either failure gives false.
    return std::fclose(file) == 0 && written;
}

}  // namespace tileconv::fuzz
