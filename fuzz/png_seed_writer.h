// Small indexed PNG files for the seed corpora, written with libspng: every
// depth, interlaced or not, with ancillary chunks, and a greyscale one.
#pragma once

#include <string>

#include "testkit/bmp_writer.h"

namespace tileconv::fuzz {

struct PngSeedOptions {
    int depth = 8;            // 1, 2, 4 or 8 bits per pixel
    bool interlaced = false;  // Adam7
    int palette_entries = 0;  // 0: one per value the depth holds
    bool ancillary = false;   // gAMA, tIME and tEXt before the image data
    bool grey = false;        // colour type 0 (no palette) instead of 3
};

// The picture's indices, each cut to the depth's low bits. Empty when the
// library refuses; the message goes to standard error.
std::string png_seed_bytes(const testkit::Picture& picture, const PngSeedOptions& options);

}  // namespace tileconv::fuzz
