// The help tileview prints for -h and --help.
#pragma once

#include <string_view>

namespace tileview {

std::string_view usage_text();

}  // namespace tileview
