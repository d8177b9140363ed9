// A whole run in a private temporary directory: a job list and two bitmaps
// carved out of the input, the tool run in-process, its files checked.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "job_scan.h"
#include "driver/run.h"
#include "fuzz_bodies.h"
#include "testkit/scratch.h"

namespace tileconv::fuzz {

namespace {

namespace fs = std::filesystem;

// Records with no cell columns write one empty map row per eight pixel lines
// of their height without reading a picture; past this many such rows an
// input only costs disk and time, so it is not run.
constexpr std::int64_t kMaxEmptyRows = 65536;

void empty_directory(const std::string& dir) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

// Scans the job list the way the run will and adds up the empty map rows its
// records with no cell columns would write.
std::int64_t empty_rows_of(const std::string& job_list) {
    RunContext context;
    set_job_list_text(context.job_list, job_list);
    std::int64_t rows = 0;
    while (read_job_record(context) != -1 && rows <= kMaxEmptyRows) {
        if (context.record.width <= 0 && context.record.height > 0) {
            rows += (static_cast<std::int64_t>(context.record.height) + 7) / 8;
        }
    }
    return rows;
}

const char* check_run(int status, const std::string& dir) {
    if (status != kExitComplete && status != kExitFailure && status != kExitAborted) {
        return "the run ended with an undefined status";
    }
    std::string output = testkit::read_with_stdio(dir + "/output.txt");
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) {
            return "output.txt holds a line feed without a carriage return";
        }
    }
    bool has_pattern_block = output.find("\r\n#define MAX_PCG ") != std::string::npos;
    if (status == kExitComplete && (!has_pattern_block || !output.ends_with("};\r\n"))) {
        return "a complete run left output.txt without its pattern block";
    }
    if (status == kExitAborted && has_pattern_block) {
        return "a run that ended early wrote the pattern block";
    }
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        std::string name = entry.path().filename().string();
        if (name != "tilejob.txt" && name != "a.bmp" && name != "b.bmp" && name != "output.txt" &&
            name.find(".bin") == std::string::npos) {
            return "the run created a file it has no reason to write";
        }
    }
    return nullptr;
}

std::size_t read_u16(const std::uint8_t* at) { return static_cast<std::size_t>(at[0] | (at[1] << 8)); }

}  // namespace

const char* whole_run_one(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return nullptr;
    }
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string_view job_part = rest.substr(0, read_u16(data));
    rest.remove_prefix(job_part.size());
    std::string_view bitmap_a = rest.substr(0, read_u16(data + 2));
    rest.remove_prefix(bitmap_a.size());
    std::string_view bitmap_b = rest;

    // With no '/' (nor on Windows '\\' or the drive's ':') every name the run
    // opens or creates is a file in the scratch directory, never a path out
    // of it.
    std::string job_list(job_part);
    for (char& c : job_list) {
#if defined(_WIN32)
        if (c == '\\' || c == ':') {
            c = '_';
        }
#endif
        if (c == '/') {
            c = '_';
        }
    }
    if (empty_rows_of(job_list) > kMaxEmptyRows) {
        return nullptr;
    }

    // The scratch folder, entered for each input.
    const std::string dir = testkit::process_scratch_dir().path.string();
    std::error_code error;
    const fs::path home = fs::current_path(error);
    if (error) {
        return "cannot tell the starting directory";
    }
    fs::current_path(dir, error);
    if (error) {
        return "cannot enter the scratch directory";
    }
    empty_directory(dir);
    const char* broken = nullptr;
    if (!testkit::write_with_stdio("tilejob.txt", job_list) || !testkit::write_with_stdio("a.bmp", bitmap_a) ||
        !testkit::write_with_stdio("b.bmp", bitmap_b)) {
        broken = "cannot write the input files";
    } else {
        std::fflush(stdout);
        broken = check_run(run_tool(), dir);
    }
    empty_directory(dir);
    fs::current_path(home, error);
    if (error) {
        broken = "cannot return to the starting directory";
    }
    return broken;
}

}  // namespace tileconv::fuzz
