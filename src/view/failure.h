// What went wrong in tileview, as a value: its parts return a Failure and
// never print; messages.h turns one into the words printed and the exit
// status.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace tileview {

enum class Problem : std::uint8_t {
    kNone,                   // went through
    kCommandLine,            // detail: what the command line gets wrong
    kNotInThisBuild,         // detail: what is left out, and why
    kCannotOpen,             // file; detail: the system's words
    kCannotRead,             // file; detail: the system's words
    kCannotCreate,           // file; detail: the system's words
    kCannotCreateDirectory,  // file; detail: the system's words
    kCannotWrite,            // file (or "standard output"); detail: the system's or the encoder's words
    kCannotDraw,             // file: what was being drawn; detail: why not
    kCannotListen,           // detail: where, and why not
    kMalformed,              // file and line: where; detail: what does not fit
    kTooLarge,               // file; detail: the size that does not fit
};

struct Failure {
    Problem problem = Problem::kNone;
    std::string file;
    std::int64_t line = 0;  // 1-based; 0 where no line is meant
    std::string detail;

    bool failed() const { return problem != Problem::kNone; }
};

inline Failure failure(Problem problem, std::string file, std::string detail) {
    return {problem, std::move(file), 0, std::move(detail)};
}

// A failure the system reported through errno: its words for `error_number`.
inline Failure system_failure(Problem problem, std::string file, int error_number) {
    return failure(problem, std::move(file), std::strerror(error_number));
}

// The words for a picture too large for its file, of the kind "BMP" or
// "PNG": the writers' for a size that does not fit the file's fields, and the
// run's for a record found too large before any file is written.
inline Failure too_large(std::string file, std::int64_t width, std::int64_t height, const std::string& kind) {
    return failure(Problem::kTooLarge, std::move(file),
                   "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels does not fit a " + kind + " file");
}
inline std::string too_large_to_draw(const std::string& label, const std::string& kind) {
    return label + " is too large to draw as one " + kind + " file";
}

}  // namespace tileview
