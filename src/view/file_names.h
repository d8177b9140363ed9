// File names for the drawn pictures. A record's name comes straight from the
// job list and may hold anything but blanks, so it is used only when it is a
// plain, portable file name; otherwise a cleaned copy is used. Names are also
// kept unique, ignoring case, so no picture overwrites another.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tileview {

// The pattern sheet's file name stem; it is taken before any record's.
inline constexpr std::string_view kSheetStem = "patterns";

// Bytes other than letters, digits, '_', '-' and '.' become '_'; a leading or
// trailing dot becomes '_'; device names reserved on some systems (CON, NUL,
// COM1, ...) get a leading '_'; an empty name becomes "unnamed"; long names
// are cut to 120 bytes.
std::string safe_stem(std::string_view name);

// The stem itself when no taken stem equals it ignoring case, otherwise the
// stem with "_2", "_3", ... appended; the result is added to `taken`, which
// holds lower-case stems.
std::string unique_stem(const std::string& stem, std::set<std::string>& taken);

// The name as it can be shown in a message: printable ASCII stays, other bytes
// and '"' and '\' are escaped.
std::string printable_name(std::string_view name);

}  // namespace tileview
