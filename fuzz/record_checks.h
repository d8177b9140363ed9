// What the picture bodies share: the record carved out of an input, and one
// record's conversion with the rules every conversion must keep.
#pragma once

#include <cstdint>

#include "picture/intake.h"
#include "tileconv/shared_types.h"

namespace tileconv::fuzz {

// The record whose x, y, width and height are the 16 bytes at `rect`
// (little-endian signed 32-bit), for the file "fuzz.bmp".
JobRecord record_from(const std::uint8_t* rect);

// Converts the record from `view` into a pool of its own, output.txt going to
// /dev/null. nullptr when every rule held; a read failure is allowed only
// when `reads_may_fail`.
const char* convert_checked(const JobRecord& record, PictureView& view, bool reads_may_fail);

}  // namespace tileconv::fuzz
