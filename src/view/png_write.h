// The drawn pictures as indexed PNG files, or their bytes in memory: 8 bits per pixel, a
// palette of the record's sixteen colours widened as in the BMP files. The
// PNG library is used here and nowhere else in tileview.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "view_document.h"

namespace tileview {

// Whether a PNG of this size can be written: both sides from 1 to 2^31 - 1.
bool png_size_fits(std::int64_t width, std::int64_t height);

// The record's map drawn into `path`. 0, or -1 with `error` set.
int write_record_png(const std::string& path, const ViewRecord& record,
                     const std::vector<Pattern>& patterns, std::string& error);

// Every pattern in a grid, in the given colours. 0, or -1 with `error` set.
int write_sheet_png(const std::string& path, const std::vector<Pattern>& patterns,
                    const std::array<ColourWord, 16>& colours, std::string& error);

// The same pictures as the bytes of a PNG file, in memory. 0, or -1 with
// `error` set.
int record_png_bytes(const ViewRecord& record, const std::vector<Pattern>& patterns, std::string& bytes,
                     std::string& error);
int sheet_png_bytes(const std::vector<Pattern>& patterns, const std::array<ColourWord, 16>& colours,
                    std::string& bytes, std::string& error);

}  // namespace tileview
