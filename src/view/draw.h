// Drawing patterns and maps back into pictures of 8-bit colour indices, row
// by row, for the picture writers, and the colours those indices stand for.
#pragma once

#include <array>
#include <cstdint>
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

// Patterns per row of the pattern sheet, and its width in pixels.
inline constexpr int kSheetColumns = 16;
inline constexpr std::int64_t kSheetWidth = kSheetColumns * tileconv::pattern::kSide;

// The size in pixels of a record's drawn map.
inline std::int64_t picture_width(const ViewRecord& record) { return record.columns * tileconv::pattern::kSide; }
inline std::int64_t picture_height(const ViewRecord& record) { return record.rows * tileconv::pattern::kSide; }

// Pixel row y (0 = top) of the record's drawn map: columns * 8 indices.
void draw_record_row(const ViewRecord& record, const std::vector<Pattern>& patterns, std::int64_t y,
                     std::uint8_t* row);

// Pixel row y of the pattern sheet: pattern k in grid cell (k % 16, k / 16);
// the cells after the last pattern are index 0.
void draw_sheet_row(const std::vector<Pattern>& patterns, std::int64_t y, std::uint8_t* row);

std::int64_t sheet_height(const std::vector<Pattern>& patterns);

// The colour table entry for a colour word: each 4-bit component c becomes
// c * 17, so 0x0 stays 0x00 and 0xF becomes 0xFF.
std::array<std::uint8_t, 4> bmp_colour_entry(ColourWord colour);

}  // namespace tileview
