#include "testkit/run_tool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testkit {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tileconv-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = buffer.data();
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

ToolRun run_tileconv(const ScratchDir& dir) {
    std::string command = "cd '" + dir.path.string() + "' && '" TILECONV_EXE "'";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed");
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.output.append(chunk.data(), got);
    }
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return run;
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
