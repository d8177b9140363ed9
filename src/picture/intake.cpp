#include "picture/intake.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "colour_index.h"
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
    reader.path = path;
    // A picture kept whole is not opened again while the system says its
    // file is unchanged: one status call by name.
    if (KeptPicture* kept = find_kept_by_path(reader.kept, path); kept != nullptr && kept_is_whole(*kept)) {
        FileFacts facts;
        if (path_facts(path.c_str(), facts) && same_file_unchanged(kept->facts, facts)) {
            reader.current = kept;
            reader.file.facts = facts;
            reader.file.size = facts.size;
            if (kept->kind == KeptKind::kBmpBytes) {
                reader.file.memory = kept->memory;
            }
            return Reason::kNone;
        }
    }
    Reason reason = open_picture_file(path, reader.file);
    if (reason == Reason::kNone) {
        reader.current = find_kept(reader.kept, reader.file.facts);  // perhaps kept under another name
    }
    return reason;
}

namespace {

// The first bytes of a file are read in one go: the headers, the colour
// table and, of a small picture, its rows.
constexpr std::size_t kHeadBytes = 8 << 10;

// Reads the whole file into memory kept for the records after, in one go.
// nullptr when it may not or cannot (the file shrank or a read failed): then
// nothing is kept and the file is read as any other.
KeptPicture* keep_file_bytes(PictureReader& reader) {
    PictureFile& file = reader.file;
    KeptPicture* kept = add_kept(reader.kept, KeptKind::kBmpBytes, reader.path, file.facts, file.size);
    if (kept == nullptr) {
        return nullptr;
    }
    give_kept_memory(reader.kept, *kept);
    auto size = static_cast<std::size_t>(file.size);
    if (read_picture_into(file, 0, kept->memory, size) != size) {
        drop_kept(reader.kept, kept);
        return nullptr;
    }
    return kept;
}

Reason read_png_header_keeping(PictureReader& reader) {
    PngHeader& header = reader.header.emplace<PngHeader>();
    Reason reason = read_png_header(reader.file, header);
    // Kept for the records after, but for memory running out, which another
    // try may not meet. A sound picture's entry is allowed its pixels.
    if (reason != Reason::kOutOfMemory) {
        std::int64_t pixels = reason == Reason::kNone ? header.width * header.height : 0;
        reader.current = add_kept(reader.kept, KeptKind::kPng, reader.path, reader.file.facts, pixels);
        if (reader.current != nullptr) {
            reader.current->png_header_reason = reason;
            reader.current->png_header = header;
        }
    }
    return reason;
}

}  // namespace

Reason read_picture_header(PictureReader& reader) {
    PictureFile& file = reader.file;
    KeptPicture* kept = reader.current;
    if (kept != nullptr && kept->kind == KeptKind::kPng) {
        reader.header = kept->png_header;
        return kept->png_header_reason;
    }
    if (kept != nullptr && kept->kind == KeptKind::kBmpIndexed) {
        reader.header = kept->bmp_header;
        return Reason::kNone;
    }
    if (kept != nullptr) {
        file.memory = kept->memory;
    }
    bool named_before = kept == nullptr && seen_before(reader.kept, file.facts);
    if (file.memory == nullptr) {
        read_head(file, static_cast<std::size_t>(std::min<std::int64_t>(file.size, kHeadBytes)), reader.head);
    }
    if (file.size >= static_cast<std::int64_t>(kPngSignatureSize)) {
        const std::uint8_t* start = picture_bytes(file, 0, kPngSignatureSize, reader.header_bytes);
        if (start == nullptr) {
            return Reason::kNotFound;
        }
        if (has_png_signature(start, kPngSignatureSize)) {
            return read_png_header_keeping(reader);
        }
    }
    BmpHeader& header = reader.header.emplace<BmpHeader>();
    Reason reason = read_bmp_header(file, header, reader.header_bytes);
    // A BMP file named by an earlier record too is kept whole from here on;
    // a true-colour one keeps its indices instead, once made.
    if (reason == Reason::kNone && named_before && file.memory == nullptr && !is_true_colour(header)) {
        reader.current = keep_file_bytes(reader);
        if (reader.current != nullptr) {
            file.memory = reader.current->memory;
        }
    }
    return reason;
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

namespace {

// Makes the reader's bands read the record's cells from decoded pixels in
// memory, `row_bytes` a row, whose pixel at `top_left` is the rectangle's
// top-left one.
void read_bands_from_memory(PictureReader& reader, const std::uint8_t* pixels, std::int64_t size,
                            std::int64_t top_left, std::int64_t row_bytes, const CellGrid& cells) {
    reader.window_file = PictureFile{SystemFile{}, pixels, size};
    start_bands(reader.bands, reader.window_file, top_left, row_bytes, cells.rows, cells.columns, reader.band);
}

// A BMP record's cells: the pixel rows of the file itself, read a band at a
// time (below 8 bits a pixel unpacked), or the cells' part of a run-length
// picture decoded into memory.
Reason prepare_bmp(PictureReader& reader, const BmpHeader& header, const JobRecord& record,
                   const CellGrid& cells) {
    if (is_run_length(header)) {
        // Only the cells' rows and columns are kept: a small record of a huge
        // picture decodes into little memory.
        PictureWindow window = cells_window(record.x, record.y, cells.columns, cells.rows);
        Reason decoded = decode_bmp_window(reader.file, header, window, reader.window, reader.band);
        if (decoded == Reason::kNone) {
            read_bands_from_memory(reader, reader.window.data(), static_cast<std::int64_t>(reader.window.size()),
                                   0, window.columns, cells);
        }
        return decoded;
    }
    BmpCellRows rows = bmp_cell_rows(header, record);
    start_bands(reader.bands, reader.file, rows.top_left, rows.row_step, cells.rows, cells.columns, reader.band);
    if (rows.bits_per_pixel < 8) {
        unpack_bands(reader.bands, rows.bits_per_pixel, rows.first_bit, reader.window);
    }
    return Reason::kNone;
}

// A PNG record's cells, decoded into memory: every row of the image is
// decoded, and the whole picture kept for the records after where it may be,
// else only the cells' part.
Reason prepare_png(PictureReader& reader, const PngHeader& header, const JobRecord& record,
                   const CellGrid& cells) {
    if (KeptPicture* kept = reader.current; kept != nullptr) {
        // The whole picture, decoded once for every record that names it.
        if (!kept->png_decoded) {
            // Refused before its memory is given, as any window.
            PictureWindow whole{0, header.height, 0, header.width};
            Reason decoded = png_window_refusal(reader.file, header, whole);
            if (decoded == Reason::kNone) {
                give_kept_memory(reader.kept, *kept);
                decoded = decode_png_rows_into(reader.file, header, whole, kept->memory);
            }
            if (decoded == Reason::kOutOfMemory) {
                drop_kept(reader.kept, kept);
                reader.current = nullptr;
                return decoded;
            }
            kept->png_decoded = true;
            kept->png_image_reason = decoded;
            if (decoded != Reason::kNone) {
                take_kept_memory(reader.kept, *kept);
            }
        }
        if (kept->png_image_reason != Reason::kNone) {
            return kept->png_image_reason;
        }
        read_bands_from_memory(reader, kept->memory, kept->size, record.y * header.width + record.x, header.width,
                               cells);
        return Reason::kNone;
    }
    PictureWindow window = cells_window(record.x, record.y, cells.columns, cells.rows);
    Reason refused = png_window_refusal(reader.file, header, window);
    if (refused != Reason::kNone) {
        return refused;
    }
    auto size = window.rows * window.columns;
    reader.png_window.make_room(static_cast<std::size_t>(size));
    Reason decoded = decode_png_rows_into(reader.file, header, window, reader.png_window.data());
    if (decoded != Reason::kNone) {
        return decoded;
    }
    read_bands_from_memory(reader, reader.png_window.data(), size, 0, window.columns, cells);
    return Reason::kNone;
}

// The whole true-colour picture as indices of its own colours, in the kept
// entry where it may be kept, else in the reader's memory for this record.
struct IndexedPicture {
    const std::uint8_t* pixels = nullptr;
    std::int64_t size = 0;
    ColourWord colours[16] = {};
    std::int64_t colour_count = 0;
};

bool is_true_colour_header(const BmpHeader& header) { return is_true_colour(header); }
bool is_true_colour_header(const PngHeader& header) { return is_true_colour(header); }

Reason refuse_before_indexing(const PictureReader&, const BmpHeader& header) {
    return bmp_rows_in_file(header) ? Reason::kNone : Reason::kCutShort;
}
Reason refuse_before_indexing(const PictureReader& reader, const PngHeader& header) {
    return png_window_refusal(reader.file, header, PictureWindow{0, header.height, 0, header.width});
}

Reason index_picture(PictureReader& reader, const BmpHeader& header, std::uint8_t* pixels, ColourIndex& index) {
    return index_bmp_picture(reader.file, header, pixels, index, reader.band);
}
Reason index_picture(PictureReader& reader, const PngHeader& header, std::uint8_t* pixels, ColourIndex& index) {
    return index_png_picture(reader.file, header, pixels, index);
}

// The kept entry a true-colour picture's indices go in, or nullptr: a PNG's
// own entry; for a BMP, a new one.
KeptPicture* kept_for_indices(PictureReader& reader, const BmpHeader& header, std::int64_t pixels) {
    if (reader.current != nullptr) {
        // Its own entry, or the file's bytes kept (which the indices may not
        // take the place of while they are read).
        return reader.current->kind == KeptKind::kBmpIndexed ? reader.current : nullptr;
    }
    KeptPicture* kept = add_kept(reader.kept, KeptKind::kBmpIndexed, reader.path, reader.file.facts, pixels);
    if (kept != nullptr) {
        kept->bmp_header = header;
    }
    reader.current = kept;
    return kept;
}
KeptPicture* kept_for_indices(PictureReader& reader, const PngHeader&, std::int64_t) { return reader.current; }

template <class Header>
Reason index_whole_picture(PictureReader& reader, const Header& header, IndexedPicture& indexed) {
    std::int64_t width = header.width > 0 ? header.width : 0;
    std::int64_t height = header.height < 0 ? -static_cast<std::int64_t>(header.height) : header.height;
    std::int64_t pixels = width * height;
    KeptPicture* kept = nullptr;
    if (reader.current == nullptr || !reader.current->png_decoded) {
        // Refused before its memory is given, as any window.
        if (Reason refused = refuse_before_indexing(reader, header); refused != Reason::kNone) {
            return refused;
        }
        kept = kept_for_indices(reader, header, pixels);
        std::uint8_t* memory = nullptr;
        if (kept != nullptr) {
            give_kept_memory(reader.kept, *kept);
            memory = kept->memory;
        } else {
            reader.png_window.make_room(static_cast<std::size_t>(pixels));
            memory = reader.png_window.data();
        }
        ColourIndex index;
        Reason reason = index_picture(reader, header, memory, index);
        ColourWord colours[16] = {};
        if (reason == Reason::kNone && !finish_colour_index(index, memory, pixels, colours)) {
            reason = Reason::kTooManyColours;
        }
        if (reason == Reason::kOutOfMemory && kept != nullptr) {
            drop_kept(reader.kept, kept);
            reader.current = nullptr;
            return reason;
        }
        indexed.colour_count = colour_entries(index);
        std::copy(std::begin(colours), std::end(colours), std::begin(indexed.colours));
        if (kept == nullptr) {
            indexed.pixels = memory;
            indexed.size = pixels;
            return reason;
        }
        kept->png_decoded = true;
        kept->png_image_reason = reason;
        kept->colour_count = indexed.colour_count;
        std::copy(std::begin(colours), std::end(colours), std::begin(kept->colours));
        if (reason != Reason::kNone) {
            take_kept_memory(reader.kept, *kept);
        }
    }
    kept = reader.current;
    indexed.pixels = kept->memory;
    indexed.size = kept->size;
    indexed.colour_count = kept->colour_count;
    std::copy(std::begin(kept->colours), std::end(kept->colours), std::begin(indexed.colours));
    return kept->png_image_reason;
}

// A true-colour record: the whole picture indexed (or found indexed), its
// entries the record's palette, its cells read from the indices.
template <class Header>
Reason prepare_true_colour(PictureReader& reader, const Header& header, const JobRecord& record,
                           PictureView& view) {
    IndexedPicture indexed;
    Reason reason = index_whole_picture(reader, header, indexed);
    view.colour_count = indexed.colour_count;
    if (reason != Reason::kNone) {
        return reason;
    }
    std::copy(std::begin(indexed.colours), std::end(indexed.colours), std::begin(view.colours));
    if (grid_reads_pixels(view.cells)) {
        std::int64_t width = header.width;
        read_bands_from_memory(reader, indexed.pixels, indexed.size, record.y * width + record.x, width,
                               view.cells);
    }
    return Reason::kNone;
}

}  // namespace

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
                Reason reason = Reason::kNone;
                if (is_true_colour_header(header)) {
                    // The palette is the whole picture's, even for a record
                    // that reads no pixel; the indices are in memory.
                    return prepare_true_colour(reader, header, record, view);
                }
                std::copy(std::begin(header.colours), std::end(header.colours), std::begin(view.colours));
                if (!grid_reads_pixels(view.cells)) {
                    return Reason::kNone;  // no pixel is read
                }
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
    reader.current = nullptr;
    reader.header = std::monostate{};
    reader.window_file = PictureFile{};
    reader.bands = BandReader{};
}

}  // namespace tileconv
