#include "picture/intake.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "reader.h"

namespace tileconv {

namespace {

// Picture size in pixels, whatever the format.
struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

PictureSize size_of(const BmpHeader& header) { return {header.width, picture_height(header)}; }
PictureSize size_of(const PngHeader& header) { return {header.width, header.height}; }

// Whether the record's cells lie inside the picture.
bool cells_inside(const PictureSize& size, const JobRecord& record, const CellGrid& cells) {
    if (size.width <= 0 || size.height <= 0 || record.x < 0 || record.y < 0) {
        return false;
    }
    return record.x + 8 * cells.columns <= size.width && record.y + 8 * cells.rows <= size.height;
}

// The format's verdict on its header, before the rectangle is looked at. A
// PNG header's faults were found when it was read.
Reason judge_header(const BmpHeader& header) { return judge_bmp_header(header); }
Reason judge_header(const PngHeader&) { return Reason::kNone; }

// The format's verdict on its data, once the rectangle lies inside. A PNG
// picture's data is judged as it is decoded.
Reason judge_data(const BmpHeader& header, const JobRecord& record, const CellGrid& cells) {
    return judge_bmp_data(header, record, cells);
}
Reason judge_data(const PngHeader&, const JobRecord&, const CellGrid&) { return Reason::kNone; }

}  // namespace

void PictureReaderRelease::operator()(PictureReader* reader) const noexcept {
    if (reader != nullptr) {
        close_picture(*reader);
    }
    delete reader;
}

Pictures make_picture_reader() { return Pictures(new PictureReader); }

Reason open_picture(PictureReader& reader, const std::string& path) {
    close_picture(reader);
    return open_picture_file(path, reader.file);
}

Reason read_picture_header(PictureReader& reader) {
    if (reader.file.size >= static_cast<std::int64_t>(kPngSignatureSize)) {
        const std::uint8_t* start = picture_bytes(reader.file, 0, kPngSignatureSize, reader.header_bytes);
        if (start == nullptr) {
            return Reason::kNotFound;
        }
        if (has_png_signature(start, kPngSignatureSize)) {
            return read_png_header(reader.file, reader.header.emplace<PngHeader>());
        }
    }
    return read_bmp_header(reader.file, reader.header.emplace<BmpHeader>(), reader.header_bytes);
}

Reason judge_picture(const PictureReader& reader, const JobRecord& record) {
    return std::visit(
        [&record](const auto& header) {
            if constexpr (std::is_same_v<std::decay_t<decltype(header)>, std::monostate>) {
                return Reason::kNotBmp;  // no header was read
            } else {
                Reason reason = judge_header(header);
                CellGrid cells = cell_grid_keeping_empty_rows(record);
                if (reason != Reason::kNone || !grid_reads_pixels(cells)) {
                    return reason;
                }
                if (!cells_inside(size_of(header), record, cells)) {
                    return Reason::kOutsidePicture;
                }
                return judge_data(header, record, cells);
            }
        },
        reader.header);
}

void read_bands_from_window(PictureReader& reader, std::int64_t columns, const CellGrid& cells) {
    reader.window_file = PictureFile{SystemFile{}, reader.window.data(), static_cast<std::int64_t>(reader.window.size())};
    start_bands(reader.bands, reader.window_file, 0, columns, cells.rows, cells.columns, reader.band);
}

Reason prepare_picture(PictureReader& reader, const JobRecord& record, PictureView& view) {
    view = PictureView{};
    view.cells = cell_grid_keeping_empty_rows(record);
    view.reader = &reader;
    reader.bands = BandReader{};
    return std::visit(
        [&](const auto& header) {
            if constexpr (std::is_same_v<std::decay_t<decltype(header)>, std::monostate>) {
                return Reason::kNotBmp;
            } else {
                std::copy(std::begin(header.colours), std::end(header.colours), std::begin(view.colours));
                if (!grid_reads_pixels(view.cells)) {
                    return Reason::kNone;  // no pixel is read
                }
                Reason reason = Reason::kNone;
                if constexpr (std::is_same_v<std::decay_t<decltype(header)>, BmpHeader>) {
                    reason = prepare_bmp(reader, header, record, view.cells);
                } else {
                    reason = prepare_png(reader, header, record, view.cells);
                }
                // The band buffer is sized before anything of the record is
                // written, so a picture too large for memory is refused, not
                // cut off part-way.
                if (reason == Reason::kNone && reader.bands.file->memory == nullptr) {
                    auto needed = static_cast<std::size_t>(band_bytes_needed(reader.bands));
                    if (reader.band.size() < needed) {
                        reader.band.resize(needed);
                    }
                }
                return reason;
            }
        },
        reader.header);
}

Reason picture_cell_rows(PictureView& view, std::int64_t cell_row, const std::uint8_t* (&rows)[8]) {
    return band_cell_rows(view.reader->bands, cell_row, rows);
}

void close_picture(PictureReader& reader) {
    close_picture_file(reader.file);
    reader.header = std::monostate{};
    reader.window_file = PictureFile{};
    reader.bands = BandReader{};
}

}  // namespace tileconv
