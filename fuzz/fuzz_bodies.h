// The bodies of the fuzz targets, shared by the libFuzzer executables and the
// replay test that feeds every committed seed and regression input through
// them in the ordinary test run. Each returns nullptr when the input was
// handled as it must be, or a description of the broken rule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tileconv::fuzz {

// The whole input is the text of a job list, scanned record by record to the
// end.
const char* job_scan_one(const std::uint8_t* data, std::size_t size);

// Bytes 0-15 are the record's x, y, width and height (little-endian signed
// 32-bit); the rest is the bitmap file. One record is checked and converted.
const char* bitmap_record_one(const std::uint8_t* data, std::size_t size);

// Bytes 0-2 say how the file behaves between reads (it may shrink, fail, be
// interrupted or give its bytes in pieces), bytes 3-18 are the rectangle as
// above, the rest is the file. The file is written out and taken in through
// the band reader as the tool does, and read whole into memory too; both ways
// must agree.
const char* picture_file_one(const std::uint8_t* data, std::size_t size);

// Bytes 0-1 and 2-3 are the lengths (little-endian) of the job list and of
// the bitmap a.bmp that follow it; what remains is the bitmap b.bmp. The whole
// tool runs once in a private temporary directory.
const char* whole_run_one(const std::uint8_t* data, std::size_t size);

// Where a target name leads, for the replay test and the fuzzer mains:
// "job_scan", "bitmap_record", "picture_file" or "whole_run"; nullptr for any
// other name.
using Body = const char* (*)(const std::uint8_t*, std::size_t);
Body body_named(const char* name);

}  // namespace tileconv::fuzz
