/*
 * Turns patterns and record maps into rows of colour indices, one byte per pixel, and converts
 * colours for the BMP colour table. Each row function finds the cell row as y / kSide and the line
 * inside the cell as y % kSide, so any row can be drawn on its own.
 */
#include "draw.h"

namespace tileview {

namespace {
constexpr int kSide = tileconv::pattern::kSide;
}  // namespace

void draw_record_row(const ViewRecord& record, const std::vector<Pattern>& patterns, std::int64_t y,
                     std::uint8_t* row) {
    const MapWord* words = record.map.data() + (y / kSide) * record.columns;
    int cell_y = static_cast<int>(y % kSide);
    for (std::int64_t column = 0; column < record.columns; ++column) {
        for (int x = 0; x < kSide; ++x) {
            *row++ = static_cast<std::uint8_t>(map_cell_pixel(patterns, words[column], x, cell_y));
        }
    }
}

void draw_sheet_row(const std::vector<Pattern>& patterns, std::int64_t y, std::uint8_t* row) {
    std::size_t first = static_cast<std::size_t>(y / kSide) * kSheetColumns;
    int cell_y = static_cast<int>(y % kSide);
    // Slots past the last pattern in the final grid row are drawn in colour index 0.
    for (std::size_t k = first; k < first + kSheetColumns; ++k) {
        for (int x = 0; x < kSide; ++x) {
            *row++ = k < patterns.size()
                         ? static_cast<std::uint8_t>(tileconv::pattern::pixel(patterns[k], x, cell_y))
                         : 0;
        }
    }
}

std::int64_t sheet_height(const std::vector<Pattern>& patterns) {
    std::int64_t count = static_cast<std::int64_t>(patterns.size());
    // Rounds up to whole grid rows: one pattern more than a full row adds another row of cells,
    // kSide pixels high.
    return (count + kSheetColumns - 1) / kSheetColumns * kSide;
}

std::array<std::uint8_t, 4> bmp_colour_entry(ColourWord colour) {
    // Scales a 4-bit channel to 8 bits: 0xF becomes 255 and 0x8 becomes 136. The lowest nibble
    // comes first, then the next two, then a zero fourth byte.
    auto widen = [](int c) { return static_cast<std::uint8_t>((c & 0xF) * 17); };
    return {widen(colour), widen(colour >> 4), widen(colour >> 8), 0};
}

}  // namespace tileview
