// Text from other programs in the encoding they wrote it in, as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tileconv {

// Shift_JIS bytes (Windows' code page 932, its superset) as UTF-8. A byte
// that starts no character becomes U+FFFD, so the result is always valid.
std::string shift_jis_to_utf8(std::string_view bytes);

}  // namespace tileconv
