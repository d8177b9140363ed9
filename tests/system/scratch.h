// A fresh folder for one test, removed with everything in it afterwards, and
// the few file chores the system tests do through the standard library, so
// that what they check is compared with what a C program sees.
#pragma once

#include <filesystem>
#include <string>

namespace tileconv::test {

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The path of `name` in the folder, as bytes for the system's byte API.
    std::string path(const std::string& name) const;

private:
    std::filesystem::path folder_;
};

// The whole file as std::fopen and std::fread see it in binary mode; empty
// when it cannot be opened.
std::string read_with_stdio(const std::string& path);

// Creates or empties the file through std::fopen in binary mode and writes
// the bytes. false when it cannot.
bool write_with_stdio(const std::string& path, const std::string& bytes);

}  // namespace tileconv::test
