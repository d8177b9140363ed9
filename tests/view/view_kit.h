// Helpers for tileview's tests: running the built executable with arguments,
// and reading back the BMP files it writes, checking every header field, and
// its PNG files, decoded with libspng.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/bmp_writer.h"
#include "testkit/run_tool.h"

namespace testkit {

struct ViewRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Lines as tileview's text on standard output has them: on Windows the C
// library's text mode ends each with CR LF.
inline std::string as_text_output(const std::string& lines) {
#if defined(_WIN32)
    return testkit::crlf(lines);
#else
    return lines;
#endif
}

// The names of the files in a folder, sorted.
std::vector<std::string> files_in(const std::filesystem::path& dir);

// Starts tileview in `dir` with the arguments (each passed as one word).
ViewRun run_tileview(const testkit::ScratchDir& dir, const std::vector<std::string>& arguments);

// A 32 x 16 picture of 4 x 2 cells in many colours: a cell, its left-right,
// top-bottom and turned copies; a blank cell, a second cell, the first
// again, and the second mirrored left-right.
testkit::Picture mirrored_cells_picture();

// That picture as a BMP file whose sixteen colours differ in red, green and
// blue alike, so a mix-up of the components shows.
std::string mirrored_cells_bmp();

// A 56 x 8 picture of 7 cells planted for --similar: a cell, then one that
// mirrored left-right differs from it in one pixel; a cell, then one that
// differs from it in three pixels; a cell, then one that differs from it in
// nine (past the largest K); then the first cell again. The cells of
// different pairs are random and far apart. Converted as the job
// kNearCellsJob, the patterns are 1 to 6 in that order.
testkit::Picture near_cells_picture();
// In the colours of mirrored_cells_bmp.
std::string near_cells_bmp();
inline constexpr const char* kNearCellsJob = "near.bmp 0 0 24 8 first\nnear.bmp 24 0 32 8 second\n";

struct DrawnPicture {
    std::string problem;  // empty when the file is the BMP tileview promises
    int width = 0;
    int height = 0;
    std::array<std::uint32_t, 16> colours{};  // 0xRRGGBB
    std::vector<std::uint8_t> index;          // row 0 at the top

    std::uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

// An indexed PNG of 8 bits per pixel, not interlaced, with a palette of
// sixteen colours and no transparency; `problem` says otherwise.
DrawnPicture read_drawn_png(const std::string& bytes);

// Any PNG decoded to 8-bit RGB, row 0 at the top (a screenshot, say); empty
// `pixels` when it cannot be decoded.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 3 bytes a pixel

    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};
RgbPicture read_rgb_png(const std::string& bytes);

// An 8-bit, bottom-up, uncompressed BMP with a 40-byte information header and
// sixteen colours, its pixels right after the table; `problem` says otherwise.
DrawnPicture read_drawn_bmp(const std::string& bytes);

}  // namespace testkit
