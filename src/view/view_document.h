// What tileview reads out of an output.txt: every record's palette and map,
// and the shared pattern table, with the line numbers messages refer to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileview {

using tileconv::ColourWord;
using tileconv::MapWord;
using tileconv::Pattern;

struct ViewRecord {
    std::string name;
    std::int64_t line = 0;  // the palette header's line
    std::array<ColourWord, 16> colours{};
    std::int64_t columns = 0;         // cells per map row
    std::int64_t rows = 0;            // map rows
    std::int64_t first_map_line = 0;  // the line of map row 0
    std::vector<MapWord> map;         // rows * columns words, top row first
};

struct ViewDocument {
    std::vector<ViewRecord> records;
    std::vector<Pattern> patterns;
};

}  // namespace tileview
