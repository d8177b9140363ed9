#include "testkit/run_tool.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testkit {

// A name no other test picks, made only by this one (create_directory fails
// on a name that exists), and private to this user, as mkdtemp makes it.
ScratchDir::ScratchDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "tileconv-test-%08x", static_cast<unsigned>(random()));
        std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch directory could be made");
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream file(path / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream file(path / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool ScratchDir::exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path / name));
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string pattern_block(const std::vector<std::array<std::uint16_t, 16>>& patterns) {
    std::string text = "\n#define MAX_PCG " + std::to_string(patterns.size()) +
                       "\nunsigned short PCG_DAT[]={\n";
    char value[16];
    for (const auto& pattern : patterns) {
        for (int i = 0; i < 16; ++i) {
            if (i % 8 == 0) {
                text += '\t';
            }
            std::snprintf(value, sizeof value, "0x%04X, ", pattern[i]);
            text += value;
            if (i % 8 == 7) {
                text += '\n';
            }
        }
    }
    text += "};\n";
    return crlf(text);
}

}  // namespace testkit
