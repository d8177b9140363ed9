#include "scratch_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tileconv::fuzz {

namespace {

namespace fs = std::filesystem;

std::string g_scratch_dir;

void remove_scratch_dir() {
    std::error_code ignored;
    fs::remove_all(g_scratch_dir, ignored);
}

}  // namespace

const std::string& scratch_dir() {
    if (g_scratch_dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "tileconv-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_scratch_dir = pattern;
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
    return std::fclose(file) == 0 && written;
}

}  // namespace tileconv::fuzz
