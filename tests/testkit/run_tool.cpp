/*
 * Builds expected output text: pattern_block writes the count and each pattern's words as a C
 * array, eight to a line, then crlf turns every line ending into CR LF.
 */
#include "testkit/run_tool.h"

#include <array>
#include <cstdio>
#include <vector>

namespace testkit {

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A CR already before an LF is kept, so "\r\n" becomes "\r\r\n".
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string pattern_block(const std::vector<std::array<std::uint16_t, 16>>& patterns) {
    std::string text = "\n#define MAX_PCG " + std::to_string(patterns.size()) + "\nunsigned short PCG_DAT[]={\n";
    char value[16];
    for (const auto& pattern : patterns) {
        for (int i = 0; i < 16; ++i) {
            if (i % 8 == 0) {
                text += '\t';
            }
            std::snprintf(value, sizeof value, "0x%04X, ", pattern[i]);
            text += value;
            if (i % 8 == 7) {
                text += '\n';
            }
        }
    }
    text += "};\n";
    return crlf(text);
}

}  // namespace testkit
