// A fresh folder for one test, or for one process, private to this user and
// removed with everything in it afterwards; and the file chores done through
// the C library, so that what a test checks is compared with what a C
// program sees.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testkit {

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The path of `name` in the folder, as bytes for the system's byte API.
    std::string file(const std::string& name) const;

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
};

// One folder for the whole process, made on first use and removed when the
// process exits: for the fuzz targets' bodies, which work with real files.
const ScratchDir& process_scratch_dir();

// The whole file as std::fopen and std::fread see it in binary mode; empty
// when it cannot be opened.
std::string read_with_stdio(const std::string& path);

// Creates or empties the file through std::fopen in binary mode and writes
// the bytes. false when it cannot.
bool write_with_stdio(const std::string& path, std::string_view bytes);

}  // namespace testkit
