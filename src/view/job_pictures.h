// The pictures a job list names, for watching: the first of each six
// fields, read as the converter reads the list (fields between blanks, up
// to an end-of-text byte). A malformed list only makes the set smaller or
// larger; it is watched, never trusted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tileview {

std::vector<std::string> job_pictures(std::string_view job_text);

}  // namespace tileview
