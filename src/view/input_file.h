// Reading the file tileview draws: its bytes, whole.
#pragma once

#include <string>

#include "failure.h"

namespace tileview {

// The file's bytes into `text`; kCannotOpen or kCannotRead when it cannot be
// had whole.
Failure read_whole_file(const std::string& path, std::string& text);

}  // namespace tileview
