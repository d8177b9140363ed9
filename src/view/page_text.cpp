/*
 * Turns raw text and numbers into strings a page can hold: escaped HTML text, quoted JSON strings,
 * four-digit hex words and CSS colours. Each function reads its input once and builds a new
 * string, and none of them keeps any state.
 */
#include "page_text.h"

#include <array>
#include <cstdio>

#include "draw.h"

namespace tileview {

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Reading the char as unsigned makes bytes 0x80 and above compare as large values, so
        // bytes of UTF-8 sequences fall through to the default case and are copied unchanged.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>' || c == '&') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex4(unsigned value) {
    char text[8];
    // The mask keeps the result to four digits, so 0x12345 is written as "2345".
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

std::string css_colour(ColourWord colour) {
    std::array<std::uint8_t, 4> entry = bmp_colour_entry(colour);  // blue, green, red
    char text[8];
    // The entry's order is reversed here so that red comes first in the CSS colour.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", entry[2], entry[1], entry[0]);
    return text;
}

}  // namespace tileview
