// Records shared by every part of the converter.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tileconv {

// One 8x8 cell at 4 bits per pixel, sixteen words, two a row; where each
// pixel lies is tileconv/pattern.h's to say (pattern::word_of_pixel,
// pattern::shift_of_pixel).
using Pattern = std::array<std::uint16_t, 16>;

// Bits 0-13 pattern index, bit 14 left-right mirror, bit 15 top-bottom mirror
// (the constants are in tileconv/format.h).
using MapWord = std::uint16_t;

// 0x0RGB, four bits per component.
using ColourWord = std::uint16_t;

// Keeps the top four bits of each component of a colour table entry.
inline ColourWord colour_word(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return static_cast<ColourWord>(((red >> 4) << 8) | (green & 0xF0) | (blue >> 4));
}

// One record of the job list. A scan overwrites only the fields it converts.
struct JobRecord {
    std::string bitmap_name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string name;
};

// The cells of a record's rectangle: (size + 7) / 8 columns and rows. A side
// of zero or fewer pixels has no cells and the other side keeps its count, so
// a rectangle 0 pixels wide and 16 high still has two rows, of no cells: its
// map block is two empty rows, and no pixel of the picture is read.
struct CellGrid {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
};

inline CellGrid cell_grid_keeping_empty_rows(const JobRecord& record) {
    CellGrid grid;
    grid.columns = record.width > 0 ? (static_cast<std::int64_t>(record.width) + 7) / 8 : 0;
    grid.rows = record.height > 0 ? (static_cast<std::int64_t>(record.height) + 7) / 8 : 0;
    return grid;
}

// Whether any pixel of the picture is read for the grid.
inline bool grid_reads_pixels(const CellGrid& grid) { return grid.columns > 0 && grid.rows > 0; }

}  // namespace tileconv
