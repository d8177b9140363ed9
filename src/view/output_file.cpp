/*
 * Writes files through stdio so that a file stays only when every write and the close succeeded,
 * and is removed otherwise; also writes standard output, creates folders and builds output names.
 * A caller opens with open_output_file, writes any number of times with write_output, then must
 * call finish_output_file, which closes the stream and decides whether the file stays.
 */
#include "output_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tileview {

namespace {

// Keeps the first errno only, so the reported cause is the write that failed first, not a later
// one.
void note_failure(OutputFile& file, int error_number) {
    if (!file.failed) {
        file.failed = true;
        file.failed_errno = error_number;
    }
}

}  // namespace

Failure open_output_file(OutputFile& file, const std::string& path) {
    // Resetting first clears a failure left from an earlier use of the same OutputFile.
    file = OutputFile{};
    file.stream = std::fopen(path.c_str(), "wb");
    if (file.stream == nullptr) {
        return system_failure(Problem::kCannotCreate, path, errno);
    }
    file.path = path;
    return {};
}

bool write_output(OutputFile& file, const void* bytes, std::size_t size) {
    if (!file.failed && std::fwrite(bytes, 1, size, file.stream) != size) {
        note_failure(file, errno);
    }
    return !file.failed;
}

Failure finish_output_file(OutputFile& file, const std::string& why) {
    if (file.stream != nullptr && std::fclose(file.stream) != 0) {
        note_failure(file, errno);
    }
    file.stream = nullptr;
    if (!file.failed && why.empty()) {
        return {};
    }
    Failure failed = why.empty() ? system_failure(Problem::kCannotWrite, file.path, file.failed_errno)
                                 : failure(Problem::kCannotWrite, file.path, why);
    std::remove(file.path.c_str());
    return failed;
}

Failure write_text_file(const std::string& path, const std::string& text) {
    OutputFile file;
    if (Failure opened = open_output_file(file, path); opened.failed()) {
        return opened;
    }
    write_output(file, text.data(), text.size());
    return finish_output_file(file);
}

Failure write_standard_output(const std::string& text) {
    bool failed = std::fwrite(text.data(), 1, text.size(), stdout) != text.size();
    // errno is saved before fflush can overwrite it; a flush failure replaces it only when the
    // write itself had gone through.
    int write_errno = errno;
    if (std::fflush(stdout) != 0 && !failed) {
        failed = true;
        write_errno = errno;
    }
    return failed ? system_failure(Problem::kCannotWrite, "standard output", write_errno) : Failure{};
}

Failure make_output_directory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return failure(Problem::kCannotCreateDirectory, path, error.message());
    }
    return {};
}

std::string output_path(const std::string& directory, std::string_view stem, std::string_view extension) {
    std::string name(stem);
    name += extension;
    return (std::filesystem::path(directory) / name).string();
}

}  // namespace tileview
