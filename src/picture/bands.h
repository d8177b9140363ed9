// Reading a record's pixel rows a band of cell rows at a time: from the
// picture file itself through one buffer the run reuses, from a file held in
// memory, or from a window decoded into memory. Pixels packed several to a
// byte are unpacked a band at a time, one colour index a byte.
#pragma once

#include <cstdint>
#include <vector>

#include "file.h"
#include "tileconv/reason.h"

namespace tileconv {

struct BandReader {
    const PictureFile* file = nullptr;
    // File offset of the record's top-left pixel, and what one pixel row
    // down the picture adds to an offset (negative for rows stored bottom-up).
    std::int64_t top_left = 0;
    std::int64_t row_step = 0;
    std::int64_t cell_rows = 0;
    std::int64_t cell_columns = 0;
    // Cell rows read at a time, and the buffer they are read into.
    std::int64_t band_cell_rows = 1;
    std::vector<std::uint8_t>* band = nullptr;
    // The band in hand: its first cell row and its lowest file offset's bytes.
    std::int64_t band_first = -1;
    std::int64_t band_count = 0;
    std::int64_t band_low = 0;
    const std::uint8_t* band_bytes = nullptr;
    // Pixels of 1, 2 or 4 bits: the bit of the record's first pixel within
    // its byte (the leftmost pixel of a byte is in its high bits), and the
    // buffer a band's rows are unpacked into. 8: rows are read in place.
    int bits_per_pixel = 8;
    int first_bit = 0;
    std::vector<std::uint8_t>* unpacked = nullptr;
};

// Reads rows `row_step` bytes apart from `top_left` on in `file`, in bands as
// large as fit in a few hundred KiB (at least one cell row).
void start_bands(BandReader& bands, const PictureFile& file, std::int64_t top_left, std::int64_t row_step,
                 std::int64_t cell_rows, std::int64_t cell_columns, std::vector<std::uint8_t>& band);

// Makes started bands read pixels of `bits_per_pixel` (1, 2 or 4) bits,
// packed from the high bits of each byte down, whose first lies at
// `first_bit` of the byte at top_left; each band is unpacked into `unpacked`,
// which is made large enough for one here (std::bad_alloc when it cannot be).
void unpack_bands(BandReader& bands, int bits_per_pixel, int first_bit, std::vector<std::uint8_t>& unpacked);

// The buffer size a band of `bands` needs, so that it can be made before
// anything of the record is written.
std::int64_t band_bytes_needed(const BandReader& bands);

// The eight pixel rows of `cell_row`, as picture_cell_rows gives them.
Reason band_cell_rows(BandReader& bands, std::int64_t cell_row, const std::uint8_t* (&rows)[8]);

}  // namespace tileconv
