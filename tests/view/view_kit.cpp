#include "view_kit.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace viewkit {

namespace {

std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

std::uint32_t u16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::uint32_t u32(const std::string& bytes, std::size_t at) { return u16(bytes, at) | u16(bytes, at + 2) << 16; }

}  // namespace

ViewRun run_tileview(const testkit::ScratchDir& dir, const std::vector<std::string>& arguments) {
    // Standard error goes to a file of a second scratch directory, so it can
    // neither mix with standard output nor show up among the pictures.
    testkit::ScratchDir err_dir;
    std::string err_path = (err_dir.path / "stderr").string();
    std::string command = "cd " + shell_word(dir.path.string()) + " && " + shell_word(TILEVIEW_EXE);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += shell_word(argument);
    }
    command += " 2>" + shell_word(err_path);

    ViewRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed");
    }
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        run.out.append(chunk, got);
    }
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    run.err = err_dir.read("stderr");
    return run;
}

DrawnPicture read_drawn_bmp(const std::string& bytes) {
    DrawnPicture picture;
    constexpr std::size_t kPixels = 14 + 40 + 64;
    if (bytes.size() < kPixels || bytes.compare(0, 2, "BM") != 0) {
        picture.problem = "not a BMP file";
        return picture;
    }
    auto width = static_cast<std::int32_t>(u32(bytes, 18));
    auto height = static_cast<std::int32_t>(u32(bytes, 22));
    std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::size_t pixel_bytes = width > 0 && height > 0 ? stride * static_cast<std::size_t>(height) : 0;
    if (u32(bytes, 2) != bytes.size() || u32(bytes, 10) != kPixels || u32(bytes, 14) != 40 ||
        u16(bytes, 26) != 1 || u16(bytes, 28) != 8 || u32(bytes, 30) != 0 || u32(bytes, 46) != 16) {
        picture.problem = "header fields are not those of a 16-colour 8-bit BMP";
    } else if (width <= 0 || height <= 0) {
        picture.problem = "not a bottom-up picture with pixels";
    } else if (u32(bytes, 34) != pixel_bytes || bytes.size() != kPixels + pixel_bytes) {
        picture.problem = "pixel data size does not match the dimensions";
    }
    if (!picture.problem.empty()) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (std::size_t i = 0; i < 16; ++i) {
        std::size_t at = 54 + 4 * i;
        picture.colours[i] = static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                             static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                             static_cast<std::uint8_t>(bytes[at]);
    }
    picture.index.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::size_t row = kPixels + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            picture.index[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(bytes[row + x]);
        }
    }
    return picture;
}

}  // namespace viewkit
