// Runs the built tileconv for real: a scratch folder, files written into it,
// the executable started there, its bytes read back.
// Starting programs is the system's own business: run_tool_posix.cpp and
// run_tool_windows.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testkit/scratch.h"

namespace testkit {

struct ToolRun {
    // The exit status as a POSIX shell sees it, 0-255: on Windows a run that
    // ended early (-1 there) has 255, as on POSIX. A run ended by a signal
    // has 1000 + its number; on Windows one that ended with any other code
    // (an exception's, such as an access violation's) has 1000.
    int status = -1;
    std::string output;  // every byte written to standard output
};

ToolRun run_tileconv(const ScratchDir& dir);

// Runs `program` with `arguments` (each passed as one word) in `folder`.
// Standard error goes to `error_file` when one is named, else where this
// process's goes.
ToolRun run_program(const std::filesystem::path& folder, const std::string& program,
                    const std::vector<std::string>& arguments, const std::filesystem::path& error_file = {});

// The same run as run_tileconv with the child's memory limited to `bytes`,
// from the tool's first instruction: on POSIX its address space (set between
// fork and exec), on Windows its committed memory (a job object's limit, set
// before the tool's first thread runs).
ToolRun run_tileconv_in_address_space(const ScratchDir& dir, std::uint64_t bytes);

// Whether the system keeps the limit run_tileconv_in_address_space sets.
// Wine takes a job object's memory limit and keeps none of it.
bool memory_limits_hold();

// The tool started in `dir` with standard output thrown away and left
// running, for a test that stops it part-way.
class StartedTool {
public:
    explicit StartedTool(const ScratchDir& dir);
    ~StartedTool();  // kills it if it still runs
    StartedTool(const StartedTool&) = delete;
    StartedTool& operator=(const StartedTool&) = delete;

    bool started() const { return process_ != -1; }
    // false once it has ended (and been waited for).
    bool running();
    // Ends it at once, as SIGKILL or TerminateProcess does, and waits for it.
    void kill();

private:
    std::intptr_t process_ = -1;  // a process id on POSIX, a handle on Windows
    bool ended_ = false;
};

// Sets the file's size, sparse where the file system allows, so that a file
// of a terabyte takes no disk. (On Windows MinGW's C library refuses to grow
// a file past the disk's free space: there it goes through the system.)
void resize_file(const std::filesystem::path& file, std::uintmax_t size, std::error_code& error);

// Text with each LF turned into CR LF, for writing expected output.txt.
std::string crlf(const std::string& text);

// The bytes of a complete run's pattern block for the given patterns' words.
std::string pattern_block(const std::vector<std::array<std::uint16_t, 16>>& patterns);

}  // namespace testkit
