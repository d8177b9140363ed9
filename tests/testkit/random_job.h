// Job lists drawn at random, for the twin tests: the same seed gives the
// same records whichever format the pictures are stored in.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testkit {

// The seeds a random test runs: `count` from `first`, or as the environment
// variable `variable` says ("first,count" or "first").
struct SeedRange {
    unsigned first = 1;
    unsigned count = 0;
};
SeedRange seed_range(const char* variable, unsigned first, unsigned count);

// One line of a job list.
std::string job_record(const std::string& file, int x, int y, int width, int height, const std::string& name);

// `entries` colour table entries, 0xRRGGBB each.
std::vector<std::uint32_t> random_colours(std::size_t entries, std::mt19937& random);

// A record over a picture of the given size: two times in three whole cells
// inside it (where it has one), else anything, mostly outside. Named "rN",
// and given a binary name (".bin") one time in four.
struct RandomRecord {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string name;
    bool binary = false;
    bool cells_inside = false;  // every cell of the rectangle lies inside the picture
};
RandomRecord random_record(std::mt19937& random, int number, int picture_width, int picture_height);

}  // namespace testkit
