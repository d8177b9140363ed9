// The drawn pictures as BMP files: 8 bits per pixel, bottom-up, a 40-byte
// information header and the sixteen colours of draw.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"
#include "view_document.h"

namespace tileview {

// Whether an 8-bit BMP of this size can be written: its dimensions and its
// file size must fit the header's fields.
bool bmp_size_fits(std::int64_t width, std::int64_t height);

// The record's map drawn into `path`: finished, or removed with the failure.
Failure write_record_bmp(const std::string& path, const ViewRecord& record, const std::vector<Pattern>& patterns);

// Every pattern in a grid, in the given colours.
Failure write_sheet_bmp(const std::string& path, const std::vector<Pattern>& patterns,
                        const std::array<ColourWord, 16>& colours);

}  // namespace tileview
