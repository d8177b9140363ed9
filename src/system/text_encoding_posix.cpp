#include "system/text_encoding.h"

#include <iconv.h>

namespace tileconv {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string shift_jis_to_utf8(std::string_view bytes) {
    // CP932 is Shift_JIS as Windows extends it; a system without that name
    // has the plain one.
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        converter = iconv_open("UTF-8", "SHIFT_JIS");
    }
    std::string text;
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // No converter at all: the ASCII part, the rest marked.
        for (char c : bytes) {
            text += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
        }
        return text;
    }
    std::string in(bytes);
    char* from = in.data();
    std::size_t left = in.size();
    char chunk[1024];
    while (left > 0) {
        char* to = chunk;
        std::size_t room = sizeof chunk;
        std::size_t done = iconv(converter, &from, &left, &to, &room);
        text.append(chunk, static_cast<std::size_t>(to - chunk));
        if (done == static_cast<std::size_t>(-1) && room == sizeof chunk) {
            // Not a character here (or cut off at the end): mark one byte and go on.
            text += kReplacement;
            ++from;
            --left;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return text;
}

}  // namespace tileconv
