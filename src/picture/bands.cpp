/*
 * Reads a record's cells eight pixel rows at a time by loading bands of several cell rows into a
 * reused buffer through picture_bytes. start_bands must come first; unpack_bands, for depths below
 * 8 bits, follows it and before any row is asked for. band_cell_rows reloads only when the
 * requested cell row falls outside the band in hand. Below 8 bits each loaded band is unpacked to
 * one byte per pixel, and the returned row pointers point into that buffer instead of the file
 * bytes.
 */
#include "bands.h"

#include <algorithm>

namespace tileconv {

namespace {

// Big enough that a band costs one read of a few hundred KiB, small enough
// that it stays in the cache while its cells are encoded.
constexpr std::int64_t kBandBytes = std::int64_t{256} << 10;

std::int64_t pixel_row_offset(const BandReader& bands, std::int64_t pixel_row) {
    return bands.top_left + pixel_row * bands.row_step;
}

std::int64_t magnitude(std::int64_t value) { return value < 0 ? -value : value; }

// Bytes of one pixel row the cells read.
std::int64_t row_bytes(const BandReader& bands) {
    // Rounds up to whole bytes from the first pixel's bit; e.g. first_bit 4, 2 columns, 4 bits
    // gives (4 + 64 + 7) / 8 = 9 bytes.
    return (bands.first_bit + 8 * bands.cell_columns * bands.bits_per_pixel + 7) / 8;
}

std::int64_t unpacked_row_bytes(const BandReader& bands) {
    return bands.bits_per_pixel < 8 ? 8 * bands.cell_columns : 0;
}

void set_band_cell_rows(BandReader& bands) {
    // A cell row costs whichever is larger, its file span or its unpacked rows. E.g. a row_step of
    // 1024 at 8 bits gives 8192 bytes, so 262144 / 8192 = 32 cell rows a band.
    std::int64_t cell_row_bytes = 8 * std::max(magnitude(bands.row_step), unpacked_row_bytes(bands));
    // At least one cell row, also when one cell row alone exceeds kBandBytes or costs nothing.
    bands.band_cell_rows = cell_row_bytes == 0 || cell_row_bytes >= kBandBytes ? 1 : kBandBytes / cell_row_bytes;
    // A record of few rows needs no more than its rows: the buffers' pages
    // cost a fault each when first touched.
    if (bands.band_cell_rows > bands.cell_rows && bands.cell_rows > 0) {
        bands.band_cell_rows = bands.cell_rows;
    }
}

std::int64_t unpacked_bytes_needed(const BandReader& bands) {
    return 8 * bands.band_cell_rows * unpacked_row_bytes(bands);
}

void unpack_row(const std::uint8_t* packed, int bits_per_pixel, int first_bit, std::int64_t pixels,
                std::uint8_t* out) {
    unsigned mask = (1u << bits_per_pixel) - 1;
    std::int64_t bit = first_bit;
    for (std::int64_t k = 0; k < pixels; ++k, bit += bits_per_pixel) {
        // The leftmost pixel is in the high bits. E.g. 2 bits at bit 2 gives shift 4 and mask 3.
        int shift = 8 - bits_per_pixel - static_cast<int>(bit & 7);
        out[k] = static_cast<std::uint8_t>((packed[bit >> 3] >> shift) & mask);
    }
}

}  // namespace

void start_bands(BandReader& bands, const PictureFile& file, std::int64_t top_left, std::int64_t row_step,
                 std::int64_t cell_rows, std::int64_t cell_columns, std::vector<std::uint8_t>& band) {
    bands = BandReader{};
    bands.file = &file;
    bands.top_left = top_left;
    bands.row_step = row_step;
    bands.cell_rows = cell_rows;
    bands.cell_columns = cell_columns;
    bands.band = &band;
    set_band_cell_rows(bands);
}

void unpack_bands(BandReader& bands, int bits_per_pixel, int first_bit, std::vector<std::uint8_t>& unpacked) {
    bands.bits_per_pixel = bits_per_pixel;
    bands.first_bit = first_bit;
    bands.unpacked = &unpacked;
    // Recomputed because unpacked rows of 8 * cell_columns bytes may be wider than the file's row
    // step.
    set_band_cell_rows(bands);
    // Sized here, before anything of the record is written, so that a band
    // too large for memory refuses the record instead of cutting it off.
    auto needed = static_cast<std::size_t>(unpacked_bytes_needed(bands));
    if (unpacked.size() < needed) {
        unpacked.resize(needed);
    }
}

std::int64_t band_bytes_needed(const BandReader& bands) {
    return 8 * bands.band_cell_rows * magnitude(bands.row_step) + row_bytes(bands);
}

Reason band_cell_rows(BandReader& bands, std::int64_t cell_row, const std::uint8_t* (&rows)[8]) {
    // band_first starts at -1, so the first call always loads.
    if (cell_row < bands.band_first || cell_row >= bands.band_first + bands.band_count) {
        // The last band holds only the cell rows left.
        std::int64_t count = bands.cell_rows - cell_row < bands.band_cell_rows ? bands.cell_rows - cell_row
                                                                               : bands.band_cell_rows;
        std::int64_t first = pixel_row_offset(bands, 8 * cell_row);
        std::int64_t last = pixel_row_offset(bands, 8 * (cell_row + count) - 1);
        // With a negative row_step the last row lies lowest, so the span is taken between the two
        // ends. The last row's own bytes are then added to the top.
        std::int64_t low = first < last ? first : last;
        std::int64_t high = (first < last ? last : first) + row_bytes(bands);
        bands.band_bytes = picture_bytes(*bands.file, low, static_cast<std::size_t>(high - low), *bands.band);
        if (bands.band_bytes == nullptr) {
            // Cleared so that a later call tries the read again, not rows from a failed band.
            bands.band_first = -1;
            bands.band_count = 0;
            return Reason::kNotFound;
        }
        bands.band_first = cell_row;
        bands.band_count = count;
        bands.band_low = low;
        if (bands.bits_per_pixel < 8) {
            std::int64_t pixels = 8 * bands.cell_columns;
            for (std::int64_t r = 0; r < 8 * count; ++r) {
                unpack_row(bands.band_bytes + (pixel_row_offset(bands, 8 * cell_row + r) - low),
                           bands.bits_per_pixel, bands.first_bit, pixels, bands.unpacked->data() + r * pixels);
            }
        }
    }
    if (bands.bits_per_pixel < 8) {
        std::int64_t pixels = 8 * bands.cell_columns;
        for (int r = 0; r < 8; ++r) {
            // Unpacked rows sit back to back, 8 * cell_columns bytes each, counted from the band's
            // first cell row.
            rows[r] = bands.unpacked->data() + (8 * (cell_row - bands.band_first) + r) * pixels;
        }
        return Reason::kNone;
    }
    for (int r = 0; r < 8; ++r) {
        rows[r] = bands.band_bytes + (pixel_row_offset(bands, 8 * cell_row + r) - bands.band_low);
    }
    return Reason::kNone;
}

}  // namespace tileconv
