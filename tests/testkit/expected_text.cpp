/*
 * Produces the expected output text and bytes independently of the converter. record_text lays out
 * the palette as two lines, then one line per map row, then the W_ and H_ defines, with values
 * formatting each word, and finally converts the line ends with crlf. default_palette and le_bytes
 * supply the palette words and their binary form.
 */
#include "testkit/expected_text.h"

#include <cstdio>

#include "testkit/run_tool.h"

namespace testkit {

std::string values(const Words& words) {
    std::string text;
    char value[16];
    for (std::uint16_t word : words) {
        // A 16-byte buffer holds the 8 characters of "0xABCD, " plus the terminator.
        std::snprintf(value, sizeof value, "0x%04X, ", word);
        text += value;
    }
    return text;
}

std::string record_text(const std::string& name, const Words& palette, const std::vector<Words>& map_rows,
                        long long w, long long h) {
    std::string text = "short pal_" + name + "[]={\n";
    auto add_line = [&text](const Words& line) {
        text += '\t';
        text += values(line);
        text += '\n';
    };
    // The palette must hold at least 8 words: the first 8 go on one line and the rest on the next.
    add_line(Words(palette.begin(), palette.begin() + 8));
    add_line(Words(palette.begin() + 8, palette.end()));
    text += "};\nunsigned short " + name + "[]={\n";
    for (const Words& row : map_rows) {
        add_line(row);
    }
    text += "};\n#define W_" + name + " " + std::to_string(w) + "\n";
    text += "#define H_" + name + " " + std::to_string(h) + "\n";
    return crlf(text);
}

Words default_palette() {
    Words palette;
    for (int i = 0; i < 16; ++i) {
        // i = 1 gives 0x1E1, the high nibbles of default_colours' 0x1FE011 (red 1, green E, blue
        // 1).
        palette.push_back(static_cast<std::uint16_t>(i << 8 | (15 - i) << 4 | i));
    }
    return palette;
}

std::string le_bytes(const Words& words) {
    std::string bytes;
    for (std::uint16_t word : words) {
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    return bytes;
}

}  // namespace testkit
