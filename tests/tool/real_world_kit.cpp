/*
 * Helpers for the real-world tests: they load a picture that another decoder produced, as text
 * beside each BMP, and derive what the tool's output should hold for it. They also parse what the
 * tool actually wrote. A test fills a DecodedPicture with read_decoded_picture, builds the
 * expected palette, nibbles and warning line from it, and compares them with the words that
 * array_values and define_value pull from output.txt.
 */
#include "real_world_kit.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "testkit/message_bytes.h"
#include "tileconv/pattern.h"

namespace testkit {

std::string encoder_file_path(const std::string& name) { return std::string(REAL_ENCODER_DIR) + "/" + name; }

bool read_decoded_picture(const std::string& bmp_name, DecodedPicture& picture) {
    // Drops only the last extension, so "a.b.bmp" looks for "a.b.decoded.txt".
    std::string stem = bmp_name.substr(0, bmp_name.rfind('.'));
    std::ifstream file(encoder_file_path(stem + ".decoded.txt"));
    std::string comment;
    // The first line is free text and is skipped; a missing file fails here.
    if (!std::getline(file, comment)) {
        return false;
    }
    std::size_t entries = 0;
    file >> picture.width >> picture.height >> entries;
    picture.colour_table.clear();
    for (std::size_t i = 0; i < entries; ++i) {
        std::string hex;
        file >> hex;
        picture.colour_table.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
    }
    picture.index.clear();
    for (long i = 0; i < static_cast<long>(picture.width) * picture.height; ++i) {
        // An index that fails to read stays -1, is stored as 255, and leaves the stream failed, so
        // the result is false.
        int value = -1;
        file >> value;
        picture.index.push_back(static_cast<std::uint8_t>(value));
    }
    return static_cast<bool>(file) && picture.width > 0 && picture.height > 0;
}

std::string index_above_15_line(const DecodedPicture& picture, const std::string& file_name, int x, int y,
                                int columns, int rows) {
    for (int cell_row = 0; cell_row < rows; ++cell_row) {
        for (int cell_column = 0; cell_column < columns; ++cell_column) {
            // The scan order of rows within a cell, then pixels within a row, decides which pixel
            // is reported when several exceed 15.
            for (int r = 0; r < 8; ++r) {
                for (int i = 0; i < 8; ++i) {
                    int px = x + 8 * cell_column + i;
                    int py = y + 8 * cell_row + r;
                    if (picture.at(px, py) > 15) {
                        return file_name + testkit::shift_jis::kIndexAbove15 + std::to_string(picture.at(px, py)) +
                               " (" + std::to_string(px) + ", " + std::to_string(py) + ")" +
                               testkit::shift_jis::kIndexAbove15After + "\n";
                    }
                }
            }
        }
    }
    return "";
}

std::uint16_t expected_colour_word(const DecodedPicture& picture, int i) {
    if (static_cast<std::size_t>(i) >= picture.colour_table.size()) {
        return 0;
    }
    std::uint32_t rgb = picture.colour_table[static_cast<std::size_t>(i)];
    // Keeps bits 7..4 of each component, e.g. 0xFF8040 gives 0x0F84.
    return static_cast<std::uint16_t>(((rgb >> 20) & 0xF) << 8 | ((rgb >> 12) & 0xF) << 4 | ((rgb >> 4) & 0xF));
}

std::string expected_palette_text(const DecodedPicture& picture) {
    std::string text;
    // Holds " XXXX" and its terminator with room to spare.
    char value[8];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(value, sizeof value, "%s%04X", i == 0 ? "" : " ", expected_colour_word(picture, i));
        text += value;
    }
    return text;
}

std::vector<std::uint16_t> array_values(const std::string& text, const std::string& header) {
    std::vector<std::uint16_t> values;
    std::size_t at = text.find(header);
    if (at == std::string::npos) {
        return values;
    }
    // If "};" is missing, end is npos and every later "0x" in the text is collected.
    std::size_t end = text.find("};", at);
    for (at = text.find("0x", at); at < end; at = text.find("0x", at + 2)) {
        // Reads exactly four hex digits after each "0x".
        values.push_back(static_cast<std::uint16_t>(std::stoul(text.substr(at + 2, 4), nullptr, 16)));
    }
    return values;
}

long define_value(const std::string& text, const std::string& name) {
    // The trailing space keeps a name from matching a longer define that starts with it.
    std::string key = "#define " + name + " ";
    std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::stol(text.substr(at + key.size()));
}

int expected_nibble(const DecodedPicture& picture, int cell_x, int x, int y) {
    int in_half = (x - cell_x) % 4;
    int nibble = picture.at(x, y) & 0xF;
    if (in_half < 3) {
        // For in_half 0 to 2, the right neighbour's bits 7..4 land in this nibble, e.g. a
        // neighbour of 0x20 adds 2.
        nibble |= picture.at(x + 1, y) >> 4;
    }
    return nibble;
}

int cell_pixel(const std::vector<std::uint16_t>& pattern_words, std::uint16_t map_word, int column, int row) {
    namespace pattern = tileconv::pattern;
    tileconv::Pattern words;
    // Each pattern takes 16 words in the table, so pattern n starts at word 16 * n.
    std::copy_n(pattern_words.begin() + static_cast<std::ptrdiff_t>(pattern::index_of(map_word)) * 16, 16,
                words.begin());
    return pattern::turned_pixel(words, pattern::orientation_of(map_word), column, row);
}

}  // namespace testkit
