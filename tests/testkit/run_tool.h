// Runs the built tileconv for real: a private temporary directory, files
// written into it, the executable started there, its bytes read back.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
};

struct ToolRun {
    int status = -1;     // the process exit status, 0-255
    std::string output;  // every byte written to standard output
};

ToolRun run_tileconv(const ScratchDir& dir);

// The same run with the child's address space limited to `bytes` (set
// between fork and exec, so the limit holds from the tool's first
// instruction). A run ended by a signal has the status 1000 + its number.
ToolRun run_tileconv_in_address_space(const ScratchDir& dir, std::uint64_t bytes);

// Starts the tool in `dir` with standard output thrown away and returns its
// process id, for a test that stops it part-way.
int start_tileconv(const ScratchDir& dir);

// Text with each LF turned into CR LF, for writing expected output.txt.
std::string crlf(const std::string& text);

// The bytes of a complete run's pattern block for the given patterns' words.
std::string pattern_block(const std::vector<std::array<std::uint16_t, 16>>& patterns);

}  // namespace testkit
