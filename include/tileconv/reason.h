// Why a step of the run did not go through. The libraries below the run
// driver return one of these and never print; the driver turns each into its
// console message through one table.
#pragma once

#include <cstdint>

namespace tileconv {

enum class Reason : std::uint8_t {
    kNone,             // went through
    kNotFound,         // a file cannot be opened or read
    kCannotCreate,     // an output file cannot be created
    kCannotWrite,      // a write to an output file failed
    kNotBmp,           // no BMP signature or header
    kNot256Colours,    // not an 8-bit (indexed) picture
    kCompressed,       // a compression the tool cannot read
    kOutsidePicture,   // the record's rectangle leaves the picture
    kCutShort,         // the file ends before the data the cells need
    kBroken,           // the file's data is damaged (a PNG that fails its checks)
    kOutOfMemory,      // the picture does not fit in memory
    kTooManyPatterns,  // a cell would need pattern number 16384
    kTooManyColours,   // a true-colour picture needs more than 16 palette entries
    kIndexAbove15,     // not a failure: a converted record has a pixel whose colour index is above 15
    // Not failures: a converted record's name cannot make C identifiers that compile.
    kNoName,    // the record has no name (a job list whose first record is cut short)
    kSameName,  // an earlier record of the run, converted, had the same name
};

}  // namespace tileconv
