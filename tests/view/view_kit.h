// Helpers for tileview's tests: running the built executable with arguments,
// and reading back the BMP files it writes, checking every header field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/run_tool.h"

namespace viewkit {

struct ViewRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Starts tileview in `dir` with the arguments (each passed as one word).
ViewRun run_tileview(const testkit::ScratchDir& dir, const std::vector<std::string>& arguments);

struct DrawnPicture {
    std::string problem;  // empty when the file is the BMP tileview promises
    int width = 0;
    int height = 0;
    std::array<std::uint32_t, 16> colours{};  // 0xRRGGBB
    std::vector<std::uint8_t> index;           // row 0 at the top

    std::uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

// An 8-bit, bottom-up, uncompressed BMP with a 40-byte information header and
// sixteen colours, its pixels right after the table; `problem` says otherwise.
DrawnPicture read_drawn_bmp(const std::string& bytes);

}  // namespace viewkit
