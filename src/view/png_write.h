// The drawn pictures as indexed PNG files, or their bytes in memory: 8 bits per pixel, a
// palette of the record's sixteen colours widened as in the BMP files. The
// PNG library is used here and nowhere else in tileview.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"
#include "view_document.h"

namespace tileview {

// Whether a PNG of this size can be written: both sides from 1 to 2^31 - 1.
bool png_size_fits(std::int64_t width, std::int64_t height);

// The record's map drawn into `path`: finished, or removed with the failure.
Failure write_record_png(const std::string& path, const ViewRecord& record, const std::vector<Pattern>& patterns);

// Every pattern in a grid, in the given colours.
Failure write_sheet_png(const std::string& path, const std::vector<Pattern>& patterns,
                        const std::array<ColourWord, 16>& colours);

// The same pictures as the bytes of a PNG file, in memory; kTooLarge or
// kCannotDraw, with `bytes` empty, when they cannot be drawn.
Failure record_png_bytes(const ViewRecord& record, const std::vector<Pattern>& patterns, std::string& bytes);
Failure sheet_png_bytes(const std::vector<Pattern>& patterns, const std::array<ColourWord, 16>& colours,
                        std::string& bytes);

}  // namespace tileview
