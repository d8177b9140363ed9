#include "system/text_encoding.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tileconv {

namespace {

constexpr UINT kShiftJis = 932;
constexpr const char* kReplacement = "\xEF\xBF\xBD";

void append_utf8(std::string& text, const wchar_t* wide, int length) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data() + at, size, nullptr, nullptr);
}

}  // namespace

// One character at a time, so that a byte that starts no character becomes
// U+FFFD, as iconv's does on POSIX (the code page's own default character
// would be a katakana middle dot).
std::string shift_jis_to_utf8(std::string_view bytes) {
    std::string text;
    std::size_t at = 0;
    while (at < bytes.size()) {
        int width = IsDBCSLeadByteEx(kShiftJis, static_cast<BYTE>(bytes[at])) != 0 ? 2 : 1;
        wchar_t wide[2];
        int length = 0;
        if (at + static_cast<std::size_t>(width) <= bytes.size()) {
            length = MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes.data() + at, width, wide, 2);
        }
        if (length <= 0) {
            text += kReplacement;
            ++at;
            continue;
        }
        append_utf8(text, wide, length);
        at += static_cast<std::size_t>(width);
    }
    return text;
}

}  // namespace tileconv
