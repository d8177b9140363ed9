// Writing tileview's files: each either finished (every byte written and
// the file closed without complaint) or removed, so a cut-off picture or
// page is never left looking complete; and the names they are written
// under.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "failure.h"

namespace tileview {

// A file being written. The first failed write is remembered and every
// later one skipped.
struct OutputFile {
    std::FILE* stream = nullptr;
    std::string path;
    bool failed = false;
    int failed_errno = 0;
};

// Creates (or empties) the file; kCannotCreate when it cannot.
Failure open_output_file(OutputFile& file, const std::string& path);

// false once any write to the file has failed.
bool write_output(OutputFile& file, const void* bytes, std::size_t size);

// Closes the file. It stays only when every write and the close went
// through; otherwise it is removed and kCannotWrite says why: the system's
// words, or `why` where the writer knows better (a non-empty `why` fails
// the file whatever the writes did).
Failure finish_output_file(OutputFile& file, const std::string& why = "");

// The whole file of `text`, finished or removed.
Failure write_text_file(const std::string& path, const std::string& text);

// `text` on standard output, flushed; kCannotWrite ("standard output") when
// it does not all go out (a closed pipe, a full disk), so that a short list
// never looks complete.
Failure write_standard_output(const std::string& text);

// The folder the files go into, made with its parents where missing;
// kCannotCreateDirectory when it cannot be.
Failure make_output_directory(const std::string& path);

// DIR/STEM.EXTENSION.
std::string output_path(const std::string& directory, std::string_view stem, std::string_view extension);

}  // namespace tileview
