// Drawing patterns and maps back into 8-bit pictures, and writing those as
// BMP files: bottom-up, 40-byte information header, sixteen colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tileconv/pattern.h"
#include "view_document.h"

namespace tileview {

// Pixel (x, y) of the cell a map word stands for: its pattern, turned as its
// flags say.
inline int map_cell_pixel(const std::vector<Pattern>& patterns, MapWord word, int x, int y) {
    namespace pattern = tileconv::pattern;
    return pattern::turned_pixel(patterns[static_cast<std::size_t>(pattern::index_of(word))],
                                 pattern::orientation_of(word), x, y);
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
