/*
 * Maps each of the four target names to its body by exact string comparison; any other name, an
 * empty one included, gives nullptr.
 */
#include <string_view>

#include "fuzz_bodies.h"

namespace tileconv::fuzz {

Body body_named(const char* name) {
    std::string_view target = name;
    if (target == "job_scan") {
        return job_scan_one;
    }
    if (target == "bitmap_record") {
        return bitmap_record_one;
    }
    if (target == "picture_file") {
        return picture_file_one;
    }
    if (target == "whole_run") {
        return whole_run_one;
    }
    return nullptr;
}

}  // namespace tileconv::fuzz
