#include "bands.h"

namespace tileconv {

namespace {

// Big enough that a band costs one read of a few hundred KiB, small enough
// that it stays in the cache while its cells are encoded.
constexpr std::int64_t kBandBytes = std::int64_t{256} << 10;

std::int64_t pixel_row_offset(const BandReader& bands, std::int64_t pixel_row) {
    return bands.top_left + pixel_row * bands.row_step;
}

std::int64_t magnitude(std::int64_t value) { return value < 0 ? -value : value; }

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
    std::int64_t cell_row_bytes = 8 * magnitude(row_step);
    bands.band_cell_rows = cell_row_bytes == 0 || cell_row_bytes >= kBandBytes ? 1 : kBandBytes / cell_row_bytes;
    // A record of few rows needs no more than its rows: the buffer's pages
    // cost a fault each when first touched.
    if (bands.band_cell_rows > cell_rows && cell_rows > 0) {
        bands.band_cell_rows = cell_rows;
    }
}

std::int64_t band_bytes_needed(const BandReader& bands) {
    return 8 * bands.band_cell_rows * magnitude(bands.row_step) + 8 * bands.cell_columns;
}

Reason band_cell_rows(BandReader& bands, std::int64_t cell_row, const std::uint8_t* (&rows)[8]) {
    if (cell_row < bands.band_first || cell_row >= bands.band_first + bands.band_count) {
        std::int64_t count = bands.cell_rows - cell_row < bands.band_cell_rows ? bands.cell_rows - cell_row
                                                                                : bands.band_cell_rows;
        std::int64_t first = pixel_row_offset(bands, 8 * cell_row);
        std::int64_t last = pixel_row_offset(bands, 8 * (cell_row + count) - 1);
        std::int64_t low = first < last ? first : last;
        std::int64_t high = (first < last ? last : first) + 8 * bands.cell_columns;
        bands.band_bytes = picture_bytes(*bands.file, low, static_cast<std::size_t>(high - low), *bands.band);
        if (bands.band_bytes == nullptr) {
            bands.band_first = -1;
            bands.band_count = 0;
            return Reason::kNotFound;
        }
        bands.band_first = cell_row;
        bands.band_count = count;
        bands.band_low = low;
    }
    for (int r = 0; r < 8; ++r) {
        rows[r] = bands.band_bytes + (pixel_row_offset(bands, 8 * cell_row + r) - bands.band_low);
    }
    return Reason::kNone;
}

}  // namespace tileconv
