// Reading back what the real-world tests compare: the pictures as an
// independent decoder saw them (the .decoded.txt files beside the committed
// BMP files), and the arrays of a generated output.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The folder of the files written by third-party encoders.
std::string encoder_file_path(const std::string& name);

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> colour_table;  // 0xRRGGBB, as many as the file holds
    std::vector<std::uint8_t> index;          // row 0 at the top

    int at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

// Reads "<name>.decoded.txt" for "<name>.bmp"; false when it is missing or
// malformed.
bool read_decoded_picture(const std::string& bmp_name, DecodedPicture& picture);

// The colour word the palette must hold for table entry i: each component's
// top four bits, 0 for an entry the file does not have.
std::uint16_t expected_colour_word(const DecodedPicture& picture, int i);

// The sixteen colour words as "XXXX XXXX ...", upper-case hex.
std::string expected_palette_text(const DecodedPicture& picture);

// Every 0x.... value of the array whose header line starts with `header`
// (for example "unsigned short PCG_DAT[]={"), up to its closing "};".
// Empty when the header is not found.
std::vector<std::uint16_t> array_values(const std::string& text, const std::string& header);

// The value of "#define <name> <value>"; -1 when the define is missing.
long define_value(const std::string& text, const std::string& name);

// The 4-bit value a cell stores for the picture's pixel (x, y), where the
// cell's row halves start at x - x % 4 counted from the cell's left edge.
// An index above 15 is not masked: its upper four bits are ORed into the
// pixel to its left within the same half row, and the leftmost pixel's upper
// bits are lost.
int expected_nibble(const DecodedPicture& picture, int cell_x, int x, int y);

// The line the tool prints, in Shift_JIS, for a record named by `file_name`
// whose cells, `columns` x `rows` from picture pixel (x, y), cover a pixel
// whose index is above 15: the first such pixel, cell rows from the top,
// cells from the left, and within a cell rows from the top, pixels from the
// left. Empty when the cells cover none.
std::string index_above_15_line(const DecodedPicture& picture, const std::string& file_name, int x, int y,
                                int columns, int rows);

// Pixel (column, row) of the cell the map word stands for, read from the
// pattern table with the word's mirror flags applied.
int cell_pixel(const std::vector<std::uint16_t>& pattern_words, std::uint16_t map_word, int column, int row);

}  // namespace testkit
