/*
 * Gives record conversion the pixel rows of a picture, whether they come from an open file or from
 * bytes in memory. picture_bytes returns a byte range either as a pointer into memory or as bytes
 * read into a caller's buffer. picture_cell_rows uses it to load a band that starts at the
 * requested cell row and covers the rows after it. It then points eight row pointers into that
 * band, so later cell rows in the same band need no read. view_decoded_window points a view at a
 * decoded window held in PictureBuffers, so decoded pictures use the same band path. cell_span and
 * cells_inside round the record up to whole 8-pixel cells and check those cells against the
 * picture.
 */
#include "bitmap/picture.h"

#include <cerrno>

namespace tileconv {

namespace {

// Big enough that a band costs one read of a few hundred KiB, small enough
// that it stays in the cache while its cells are encoded.
constexpr std::int64_t kBandBytes = std::int64_t{256} << 10;

// When row_step is negative, each later pixel row lies at a lower file offset than the one before.
std::int64_t pixel_row_offset(const PictureView& view, std::int64_t pixel_row) {
    return view.top_left + pixel_row * view.row_step;
}

}  // namespace

const std::uint8_t* picture_bytes(const PictureFile& file, std::int64_t offset, std::size_t size,
                                  std::vector<std::uint8_t>& buffer) {
    // Comparing file.size - offset, which cannot be negative after the first two tests, avoids
    // computing offset + size, which could overflow.
    if (offset < 0 || offset > file.size || static_cast<std::uint64_t>(file.size - offset) < size) {
        return nullptr;
    }
    if (file.memory != nullptr) {
        return file.memory + offset;
    }
    // The buffer only grows and is reused from call to call. The returned pointer stays valid only
    // until the buffer is next resized.
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = file.read_at(file.fd, buffer.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 before all bytes arrive means the file ended early, as when it shrank; a
        // negative return is a read error.
        if (got <= 0) {
            return nullptr;
        }
        done += static_cast<std::size_t>(got);
    }
    return buffer.data();
}

CellSpan cell_span(const JobRecord& record) {
    CellSpan span;
    if (record.width > 0 && record.height > 0) {
        // Partial cells round up, so a width of 20 gives (20 + 7) / 8 = 3 columns.
        span.columns = (static_cast<std::int64_t>(record.width) + 7) / 8;
        span.rows = (static_cast<std::int64_t>(record.height) + 7) / 8;
    }
    return span;
}

bool cells_inside(std::int64_t width, std::int64_t height, const JobRecord& record, const CellSpan& span) {
    if (width <= 0 || height <= 0 || record.x < 0 || record.y < 0) {
        return false;
    }
    // The cells' full 8-pixel extent must fit, not just the record's own width: x = 4 with 3
    // columns needs a width of at least 28.
    return record.x + 8 * span.columns <= width && record.y + 8 * span.rows <= height;
}

void view_decoded_window(PictureBuffers& buffers, std::int64_t rows, std::int64_t columns, bool bottom_row_first,
                         PictureView& view) {
    // The file lives in buffers so that view.file stays valid for as long as the buffers do. An fd
    // of -1 and non-null memory make picture_bytes return pointers into the window.
    buffers.window_file = PictureFile{-1, buffers.window.data(), static_cast<std::int64_t>(buffers.window.size())};
    view.file = &buffers.window_file;
    view.row_step = bottom_row_first ? -columns : columns;
    // For a bottom-up window with rows 16 and columns 24, top_left is 15 * 24 = 360 and row_step
    // is -24.
    view.top_left = bottom_row_first ? (rows - 1) * columns : 0;
    view.band_cell_rows = band_cell_rows_for(view.row_step);
}

std::int64_t band_cell_rows_for(std::int64_t row_step) {
    std::int64_t cell_row_bytes = 8 * (row_step < 0 ? -row_step : row_step);
    if (cell_row_bytes == 0 || cell_row_bytes >= kBandBytes) {
        return 1;
    }
    // For example, a row_step of 1000 gives 8000 bytes per cell row and 262144 / 8000 = 32 cell
    // rows per band.
    return kBandBytes / cell_row_bytes;
}

Reason picture_cell_rows(PictureView& view, std::int64_t cell_row, const std::uint8_t* (&rows)[8]) {
    if (cell_row < view.band_first || cell_row >= view.band_first + view.band_count) {
        // The band is clipped at the view's last cell row.
        std::int64_t count = view.cell_rows - cell_row < view.band_cell_rows ? view.cell_rows - cell_row
                                                                               : view.band_cell_rows;
        std::int64_t first = pixel_row_offset(view, 8 * cell_row);
        std::int64_t last = pixel_row_offset(view, 8 * (cell_row + count) - 1);
        // With a negative step, first is above last, so the smaller offset is taken. high then
        // adds one row's width (8 x cell_columns) beyond whichever row starts latest.
        std::int64_t low = first < last ? first : last;
        std::int64_t high = (first < last ? last : first) + 8 * view.cell_columns;
        view.band_bytes = picture_bytes(*view.file, low, static_cast<std::size_t>(high - low), *view.band);
        if (view.band_bytes == nullptr) {
            // Clearing the band makes the next call read again instead of using pointers left by a
            // failed read.
            view.band_first = -1;
            view.band_count = 0;
            return Reason::kNotFound;
        }
        view.band_first = cell_row;
        view.band_count = count;
        view.band_low = low;
    }
    for (int r = 0; r < 8; ++r) {
        // Offsets are taken relative to band_low, which holds for both positive and negative
        // steps.
        rows[r] = view.band_bytes + (pixel_row_offset(view, 8 * cell_row + r) - view.band_low);
    }
    return Reason::kNone;
}

}  // namespace tileconv
