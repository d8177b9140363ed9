// Drawing patterns and maps back into 8-bit pictures, and writing those as
// BMP files: bottom-up, 40-byte information header, sixteen colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tileconv/format.h"
#include "view_document.h"

namespace tileview {

// Colour index 0-15 of pixel (x, y) of a pattern, (0, 0) its top-left. Word
// 2y + x/4 holds the pixel; within it pixels 0 and 1 are the low byte's high
// and low nibble, pixels 2 and 3 the high byte's.
inline int pattern_pixel(const Pattern& pattern, int x, int y) {
    static constexpr int kShift[4] = {4, 0, 12, 8};
    return (pattern[static_cast<std::size_t>(2 * y + x / 4)] >> kShift[x % 4]) & 0xF;
}

// Pixel (x, y) of the cell a map word stands for: its pattern, turned by its
// mirror flags.
inline int map_cell_pixel(const std::vector<Pattern>& patterns, MapWord word, int x, int y) {
    if ((word & tileconv::format::kMirrorLeftRight) != 0) {
        x = 7 - x;
    }
    if ((word & tileconv::format::kMirrorTopBottom) != 0) {
        y = 7 - y;
    }
    return pattern_pixel(patterns[word & tileconv::format::kIndexMask], x, y);
}

// Patterns per row of the pattern sheet.
inline constexpr int kSheetColumns = 16;

// Pixel row y (0 = top) of the record's drawn map: columns * 8 indices.
void draw_record_row(const ViewRecord& record, const std::vector<Pattern>& patterns,
                     std::int64_t y, std::uint8_t* row);

// Pixel row y of the pattern sheet: pattern k in grid cell (k % 16, k / 16);
// the cells after the last pattern are index 0.
void draw_sheet_row(const std::vector<Pattern>& patterns, std::int64_t y, std::uint8_t* row);

std::int64_t sheet_height(const std::vector<Pattern>& patterns);

// Whether an 8-bit BMP of this size can be written: its dimensions and its
// file size must fit the header's fields.
bool bmp_size_fits(std::int64_t width, std::int64_t height);

// The colour table entry for a colour word: each 4-bit component c becomes
// c * 17, so 0x0 stays 0x00 and 0xF becomes 0xFF.
std::array<std::uint8_t, 4> bmp_colour_entry(ColourWord colour);

// The record's map drawn into `path`. 0, or -1 with `error` set.
int write_record_bmp(const std::string& path, const ViewRecord& record,
                     const std::vector<Pattern>& patterns, std::string& error);

// Every pattern in a grid, in the given colours. 0, or -1 with `error` set.
int write_sheet_bmp(const std::string& path, const std::vector<Pattern>& patterns,
                    const std::array<ColourWord, 16>& colours, std::string& error);

}  // namespace tileview
