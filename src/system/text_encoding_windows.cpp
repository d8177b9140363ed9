#include "system/text_encoding.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace tileconv {

std::string shift_jis_to_utf8(std::string_view bytes) {
    if (bytes.empty()) {
        return std::string();
    }
    // Without MB_ERR_INVALID_CHARS a byte that starts no character becomes
    // a replacement character.
    int size = static_cast<int>(bytes.size());
    int wide_length = MultiByteToWideChar(932, 0, bytes.data(), size, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(wide_length));
    MultiByteToWideChar(932, 0, bytes.data(), size, wide.data(), wide_length);
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace tileconv
