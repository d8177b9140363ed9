// Runs committed inputs through a fuzz target's body without libFuzzer: for
// measuring what they reach (fuzz/coverage.sh) and for looking at one input
// with any compiler. Each argument is a file or a folder of files.
// Usage: fuzz_replay <target> <file-or-folder>...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_bodies.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(const fs::path& place) {
    std::vector<fs::path> files;
    if (fs::is_directory(place)) {
        for (const auto& entry : fs::directory_iterator(place)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    } else {
        files.push_back(place);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file-or-folder>...\n", argv[0]);
        return 2;
    }
    tileconv::fuzz::Body body = tileconv::fuzz::body_named(argv[1]);
    if (body == nullptr) {
        std::fprintf(stderr, "%s: no fuzz target named %s\n", argv[0], argv[1]);
        return 2;
    }
    int broken_count = 0;
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        for (const fs::path& input : inputs_in(argv[i])) {
            std::ifstream in(input, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const char* broken = body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
            if (broken != nullptr) {
                std::fprintf(stderr, "%s: %s\n", input.c_str(), broken);
                ++broken_count;
            }
        }
    }
    std::fprintf(stderr, "%s: %d inputs, %d broke a rule\n", argv[1], count, broken_count);
    return broken_count == 0 ? 0 : 1;
}
