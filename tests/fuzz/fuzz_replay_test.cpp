// Replays every committed fuzz input, seeds and regressions alike, through the
// same target bodies the fuzzers run, so a fixed finding stays fixed in the
// ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_bodies.h"

namespace {

namespace fs = std::filesystem;

// Gives the regular files directly inside dir, in the directory iterator's unspecified order, and
// an empty list when dir is missing or is not a directory, so a target with no regressions folder
// just adds nothing.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

std::string bytes_of(const fs::path& file) {
    // Binary mode keeps CR LF pairs as they are, so each target gets exactly the committed bytes.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplay : public testing::TestWithParam<const char*> {};

TEST_P(FuzzReplay, EveryCommittedInputKeepsTheTargetsRules) {
    tileconv::fuzz::Body body = tileconv::fuzz::body_named(GetParam());
    ASSERT_NE(body, nullptr);
    const fs::path root = TILECONV_FUZZ_DIR;
    std::vector<fs::path> seeds = files_in(root / "corpus" / GetParam());
    // An empty seed folder fails the test, but the loop below still replays any regressions.
    EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << GetParam();
    std::vector<fs::path> inputs = seeds;
    for (const fs::path& regression : files_in(root / "regressions" / GetParam())) {
        inputs.push_back(regression);
    }
    for (const fs::path& input : inputs) {
        std::string bytes = bytes_of(input);
        // A body returns null when every rule holds and otherwise a message, which is printed next
        // to the input's path.
        const char* broken = body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(broken, nullptr) << input << ": " << broken;
    }
}

// The name generator makes each target name the test's suffix, for example
// Targets/FuzzReplay.EveryCommittedInputKeepsTheTargetsRules/job_scan.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::Values("job_scan", "bitmap_record", "picture_file", "whole_run"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
