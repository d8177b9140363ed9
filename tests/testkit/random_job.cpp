/*
 * Draws test inputs from a caller's std::mt19937 and formats job lines: every draw goes through
 * that one engine in a fixed order, so a seed fixes the whole sequence. seed_range lets the
 * environment pick which seeds run.
 */
#include "testkit/random_job.h"

#include <cstdio>
#include <cstdlib>

namespace testkit {

SeedRange seed_range(const char* variable, unsigned first, unsigned count) {
    SeedRange range{first, count};
    // "5,10" gives first 5 and count 10; "5" sets only first and keeps the given count.
    if (const char* seeds = std::getenv(variable)) {
        std::string text = seeds;
        std::size_t comma = text.find(',');
        range.first = static_cast<unsigned>(std::stoul(text.substr(0, comma)));
        if (comma != std::string::npos) {
            range.count = static_cast<unsigned>(std::stoul(text.substr(comma + 1)));
        }
    }
    return range;
}

std::string job_record(const std::string& file, int x, int y, int width, int height, const std::string& name) {
    return file + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height) + " " + name + "\n";
}

std::vector<std::uint32_t> random_colours(std::size_t entries, std::mt19937& random) {
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < entries; ++i) {
        colours.push_back(static_cast<std::uint32_t>(random()) & 0xFFFFFFu);
    }
    return colours;
}

RandomRecord random_record(std::mt19937& random, int number, int picture_width, int picture_height) {
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    RandomRecord record;
    // Two draws in three aim inside: columns by rows whole 8-pixel cells, placed so they fit, each
    // size at most 7 short of its cells. For a width of 20, columns is 1 or 2; with 2, x is 0-4
    // and width 9-16.
    if (between(0, 2) > 0 && picture_width >= 8 && picture_height >= 8) {
        int columns = between(1, picture_width / 8);
        int rows = between(1, picture_height / 8);
        record.x = between(0, picture_width - 8 * columns);
        record.y = between(0, picture_height - 8 * rows);
        record.width = between(8 * columns - 7, 8 * columns);
        record.height = between(8 * rows - 7, 8 * rows);
    } else {
        record.x = between(-2, picture_width);
        record.y = between(-2, picture_height);
        record.width = between(-1, picture_width + 4);
        record.height = between(-1, picture_height + 4);
    }
    record.binary = between(0, 3) == 0;
    char name[32];
    std::snprintf(name, sizeof name, "r%d%s", number, record.binary ? ".bin" : "");
    record.name = name;
    // Sizes round up to a multiple of 8 here: a width of 9 needs 16 pixels from x.
    record.cells_inside = record.width > 0 && record.height > 0 && record.x >= 0 && record.y >= 0 &&
                          record.x + (record.width + 7) / 8 * 8 <= picture_width &&
                          record.y + (record.height + 7) / 8 * 8 <= picture_height;
    return record;
}

}  // namespace testkit
