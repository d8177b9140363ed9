// The private temporary folder of the bodies that work with real files.
#pragma once

#include <string>
#include <string_view>

namespace tileconv::fuzz {

// Made on first use, removed when the process exits.
const std::string& scratch_dir();

// Writes `bytes` as the whole file at `path`: false when that fails.
bool write_file(const std::string& path, std::string_view bytes);

}  // namespace tileconv::fuzz
