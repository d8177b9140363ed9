// Picture intake the way the tool does it, from a real file read through the
// band reader, and the same file read whole into memory: both must give the
// same verdicts, colours and pixels. The file may misbehave between reads
// (shrink, fail, be interrupted, come in pieces). A read that goes through
// still gives the file's true bytes, so what the file gives must be what its
// bytes give, or what the bytes a shrinking file kept give, or, once a fault
// has hit, a step that stops as unreadable or cut short.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <variant>

#include "fuzz_bodies.h"
#include "colour_index.h"
#include "loaded_picture.h"
#include "picture/intake.h"
#include "png_picture.h"
#include "reader.h"
#include "record_checks.h"
#include "testkit/scratch.h"

namespace tileconv::fuzz {

namespace {

enum class Event : std::uint8_t { kNone, kShrink, kFail, kInterrupt };

// How the file behaves for one input, and what has happened to it.
struct Behaviour {
    Event event = Event::kNone;
    int event_read = 0;          // the read (0 the first) at which it happens
    std::int64_t kept_size = 0;  // what a shrinking file keeps
    std::size_t piece = 0;       // at most this many bytes a read; 0: all
    std::string path;
    int reads = 0;
    bool fault_hit = false;  // a read failed or the file lost bytes
};

Behaviour g_behaviour;

std::int64_t misbehaving_read(SystemFile file, std::int64_t offset, void* buffer, std::size_t size) {
    Behaviour& b = g_behaviour;
    if (b.reads++ >= b.event_read) {
        switch (b.event) {
            case Event::kShrink: {
                std::error_code error;
                std::filesystem::resize_file(b.path, static_cast<std::uintmax_t>(b.kept_size), error);
                if (!error) {
                    b.fault_hit = true;
                }
                b.event = Event::kNone;
                break;
            }
            case Event::kFail:
                b.fault_hit = true;
                return -1;
            case Event::kInterrupt:
                // The system's read goes on after a signal by itself; what
                // the readers see of it is a read that brings less.
                b.event = Event::kNone;
                size = std::min<std::size_t>(size, 1);
                break;
            case Event::kNone:
                break;
        }
    }
    if (b.piece > 0) {
        size = std::min(size, b.piece);
    }
    return read_file_at(file, offset, buffer, size);
}

// Bytes 0-2 of the input: bits 0-1 of byte 0 the event, bit 2 reads in
// pieces of at most byte 2 + 1 bytes, bit 3 a folder where the file should
// be; byte 1 the read the event comes at; byte 2 also what a shrinking file
// keeps, in 256ths.
constexpr std::size_t kBehaviourSize = 3;
constexpr std::size_t kHeadSize = kBehaviourSize + 16;

Behaviour behaviour_from(const std::uint8_t* head, std::int64_t file_size, const std::string& path) {
    Behaviour b;
    b.event = static_cast<Event>(head[0] & 3);
    b.piece = (head[0] & 4) != 0 ? std::size_t{head[2]} + 1 : 0;
    b.event_read = head[1];
    b.kept_size = file_size * head[2] / 256;
    b.path = path;
    return b;
}

// Row `r` (0-7) of cell row `cell_row` as the memory view has it, against
// what `rows` hold, 8 x cell_columns bytes each.
bool same_rows(const std::uint8_t* const (&a)[8], const std::uint8_t* const (&b)[8], std::int64_t columns) {
    for (int r = 0; r < 8; ++r) {
        if (std::memcmp(a[r], b[r], static_cast<std::size_t>(8 * columns)) != 0) {
            return false;
        }
    }
    return true;
}

// The file's view against the memory's, cell row by cell row; the file may
// stop as unreadable once a fault has hit.
const char* compare_views(PictureView& from_file, PictureView& from_memory) {
    if (!std::equal(std::begin(from_file.colours), std::end(from_file.colours), std::begin(from_memory.colours))) {
        return "the file and its bytes in memory give different colours";
    }
    if (from_file.cells.rows != from_memory.cells.rows || from_file.cells.columns != from_memory.cells.columns) {
        return "the file and its bytes in memory give different cells";
    }
    if (from_file.cells.columns == 0) {
        return nullptr;
    }
    for (std::int64_t cell_row = 0; cell_row < from_file.cells.rows; ++cell_row) {
        const std::uint8_t* file_rows[8];
        const std::uint8_t* memory_rows[8];
        if (picture_cell_rows(from_memory, cell_row, memory_rows) != Reason::kNone) {
            return "a picture held in memory could not be read";
        }
        Reason read = picture_cell_rows(from_file, cell_row, file_rows);
        if (read != Reason::kNone) {
            return g_behaviour.fault_hit && read == Reason::kNotFound ? nullptr
                                                                      : "a file that reads could not be read";
        }
        if (!same_rows(file_rows, memory_rows, from_file.cells.columns)) {
            return "the file and its bytes in memory give different pixels";
        }
    }
    return nullptr;
}

// A run-length record's decoded cells against the whole picture decoded at
// once.
const char* check_rle_window(const LoadedBitmap& bitmap, const JobRecord& record, PictureView& view) {
    const BmpHeader& header = bitmap.header;
    std::int64_t width = header.width;
    std::int64_t height = picture_height(header);
    if (width * height > (std::int64_t{1} << 24)) {
        return nullptr;  // too large to decode whole here
    }
    std::size_t start = std::min<std::size_t>(header.pixel_data_offset, bitmap.bytes.size());
    std::vector<std::uint8_t> whole =
        decode_rle(header.compression, bitmap.bytes.data() + start, bitmap.bytes.size() - start, width, height);
    for (std::int64_t cell_row = 0; cell_row < view.cells.rows; ++cell_row) {
        const std::uint8_t* rows[8];
        if (picture_cell_rows(view, cell_row, rows) != Reason::kNone) {
            return "a picture held in memory could not be read";
        }
        for (int r = 0; r < 8; ++r) {
            std::int64_t stored_row = height - 1 - (record.y + 8 * cell_row + r);
            const std::uint8_t* expected = whole.data() + stored_row * width + record.x;
            if (std::memcmp(rows[r], expected, static_cast<std::size_t>(8 * view.cells.columns)) != 0) {
                return "a run-length record's cells differ from the same part of the whole picture";
            }
        }
    }
    return nullptr;
}

// An uncompressed record of 1, 2 or 4 bits a pixel: each cell pixel against
// its bits in the file, the leftmost pixel of a byte in its high bits.
const char* check_packed_pixels(const LoadedBitmap& bitmap, const JobRecord& record, PictureView& view) {
    const BmpHeader& header = bitmap.header;
    int bits = header.bits_per_pixel;
    for (std::int64_t cell_row = 0; cell_row < view.cells.rows; ++cell_row) {
        const std::uint8_t* rows[8];
        if (picture_cell_rows(view, cell_row, rows) != Reason::kNone) {
            return "a picture held in memory could not be read";
        }
        for (int r = 0; r < 8; ++r) {
            for (std::int64_t c = 0; c < 8 * view.cells.columns; ++c) {
                std::int64_t x = record.x + c;
                std::int64_t at = header.pixel_data_offset + pixel_offset(header, x, record.y + 8 * cell_row + r);
                int shift = 8 - bits - static_cast<int>(x * bits % 8);
                auto expected = static_cast<std::uint8_t>((bitmap.bytes[static_cast<std::size_t>(at)] >> shift) &
                                                          ((1 << bits) - 1));
                if (rows[r][c] != expected) {
                    return "a packed record's cells differ from the bits of its file";
                }
            }
        }
    }
    return nullptr;
}

// A PNG record's cells against the PNG reader's own entry by descriptor.
const char* check_png_by_descriptor(const std::string& path, const JobRecord& record, PictureView& view) {
    PictureFile file;
    if (open_picture_file(path, file) != Reason::kNone) {
        return "cannot open the picture file again";
    }
    PngHeader header;
    std::vector<std::uint8_t> pixels;
    PictureWindow window = cells_window(record.x, record.y, view.cells.columns, view.cells.rows);
    Reason decoded = read_png_header(file, header);
    // A true-colour picture is indexed whole: the window is read from there.
    std::int64_t first = 0;
    std::int64_t row_bytes = window.columns;
    if (decoded == Reason::kNone && is_true_colour(header)) {
        decoded = png_window_refusal(file, header, PictureWindow{0, header.height, 0, header.width});
        if (decoded == Reason::kNone) {
            pixels.resize(static_cast<std::size_t>(header.width * header.height));
            ColourIndex index;
            ColourWord colours[16];
            decoded = index_png_picture(file, header, pixels.data(), index);
            if (decoded == Reason::kNone &&
                !finish_colour_index(index, pixels.data(), header.width * header.height, colours)) {
                decoded = Reason::kTooManyColours;
            }
        }
        first = record.y * header.width + record.x;
        row_bytes = header.width;
    } else if (decoded == Reason::kNone) {
        decoded = decode_png_window(file, header, window, pixels);
    }
    close_picture_file(file);
    if (decoded != Reason::kNone) {
        return "the PNG reader's entry by descriptor refuses a picture intake took";
    }
    for (std::int64_t cell_row = 0; cell_row < view.cells.rows; ++cell_row) {
        const std::uint8_t* rows[8];
        if (picture_cell_rows(view, cell_row, rows) != Reason::kNone) {
            return "a picture held in memory could not be read";
        }
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t* expected = pixels.data() + first + (8 * cell_row + r) * row_bytes;
            if (std::memcmp(rows[r], expected, static_cast<std::size_t>(window.columns)) != 0) {
                return "the PNG reader's entry by descriptor gives other pixels than intake";
            }
        }
    }
    return nullptr;
}

// Intake of file bytes held in memory: what the file must match.
struct MemoryIntake {
    LoadedBitmap bitmap;
    Pictures reader = make_picture_reader();
    PictureView view;
    Reason outcome = Reason::kNone;  // the header, the verdict, else how preparing went
    bool is_png() const { return std::holds_alternative<PngHeader>(reader->header); }
};

// The tool's steps on a picture open in `reader`: header, verdict, view.
Reason take_in(PictureReader& reader, const JobRecord& record, PictureView& view) {
    Reason outcome = read_picture_header(reader);
    if (outcome == Reason::kNone) {
        outcome = judge_picture(reader, record);
    }
    if (outcome == Reason::kNone) {
        outcome = prepare_picture(reader, record, view);
    }
    return outcome;
}

const char* take_in_memory(const JobRecord& record, MemoryIntake& memory) {
    open_loaded_picture(*memory.reader, memory.bitmap);
    memory.outcome = take_in(*memory.reader, record, memory.view);
    if (memory.outcome == Reason::kNotFound) {
        return "a file held in memory could not be read";
    }
    return nullptr;
}

// What the file may give: what its bytes give; once it has lost bytes, also
// what the bytes it kept give (a picture cut where it is still whole, say);
// once a fault has hit, also unreadable or cut short.
bool allowed(Reason from_file, const MemoryIntake& whole, const MemoryIntake* kept) {
    if (from_file == whole.outcome || (kept != nullptr && from_file == kept->outcome)) {
        return true;
    }
    return g_behaviour.fault_hit && (from_file == Reason::kNotFound || from_file == Reason::kCutShort);
}

// The checks of a record the file gave cells to read, against the memory
// intake that took it too.
const char* check_accepted(MemoryIntake& memory, const std::string& path, const JobRecord& record,
                           PictureView& view) {
    const char* broken = compare_views(view, memory.view);
    const BmpHeader& header = memory.bitmap.header;
    bool run_length = header.compression == bmp::kRle8 || header.compression == bmp::kRle4;
    if (broken == nullptr && !memory.is_png() && run_length) {
        broken = check_rle_window(memory.bitmap, record, memory.view);
    }
    if (broken == nullptr && !memory.is_png() && !run_length && header.bits_per_pixel < 8) {
        broken = check_packed_pixels(memory.bitmap, record, memory.view);
    }
    if (broken == nullptr && memory.is_png() && !g_behaviour.fault_hit) {
        broken = check_png_by_descriptor(path, record, memory.view);
    }
    return broken;
}

// The tool's steps on the file, then conversion.
const char* take_from_file(const std::string& path, const JobRecord& record, MemoryIntake& whole,
                           MemoryIntake* kept) {
    Pictures reader = make_picture_reader();
    if (open_picture(*reader, path) != Reason::kNone) {
        return "a file just written cannot be opened";
    }
    reader->file.read_at = misbehaving_read;
    PictureView view;
    Reason outcome = take_in(*reader, record, view);
    const char* broken = nullptr;
    if (!allowed(outcome, whole, kept)) {
        broken = "the file and its bytes in memory are taken in differently";
    }
    if (broken == nullptr && outcome == Reason::kNone && grid_reads_pixels(view.cells)) {
        broken = check_accepted(whole.outcome == Reason::kNone ? whole : *kept, path, record, view);
    }
    if (broken == nullptr && outcome == Reason::kNone) {
        broken = convert_checked(record, view, g_behaviour.fault_hit);
    }
    close_picture(*reader);
    // The same record twice more with the same reader, as later records of a
    // run: what is kept of the picture (a PNG from the first time, a BMP file
    // from the second) must give exactly what reading the file again would.
    for (int again = 0; again < 2 && broken == nullptr && !g_behaviour.fault_hit; ++again) {
        PictureView view_again;
        if (open_picture(*reader, path) != Reason::kNone) {
            return "a picture file taken in before cannot be opened again";
        }
        Reason outcome_again = take_in(*reader, record, view_again);
        if (outcome_again != outcome) {
            broken = "a picture taken in again gives another verdict";
        } else if (outcome == Reason::kNone && grid_reads_pixels(view_again.cells)) {
            broken = check_accepted(whole.outcome == Reason::kNone ? whole : *kept, path, record, view_again);
        }
        close_picture(*reader);
    }
    return broken;
}

}  // namespace

const char* picture_file_one(const std::uint8_t* data, std::size_t size) {
    if (size < kHeadSize) {
        return nullptr;
    }
    JobRecord record = record_from(data + kBehaviourSize);
    std::string path = testkit::process_scratch_dir().file("picture");
    std::string_view file(reinterpret_cast<const char*>(data) + kHeadSize, size - kHeadSize);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    if ((data[0] & 8) != 0) {
        // A folder by the picture's name is no picture, and is not waited on.
        Pictures reader = make_picture_reader();
        LoadedBitmap bitmap;
        if (!std::filesystem::create_directory(path, ignored)) {
            return "cannot make a folder in the scratch folder";
        }
        bool refused = open_picture(*reader, path) == Reason::kNotFound && load_bitmap(path, bitmap) == -1;
        std::filesystem::remove(path, ignored);
        return refused ? nullptr : "a folder was taken for a picture file";
    }
    if (!testkit::write_with_stdio(path, file)) {
        return "cannot write the picture file";
    }
    MemoryIntake whole;
    if (load_bitmap(path, whole.bitmap) != 0) {
        return "a file just written cannot be loaded";
    }
    const char* broken = take_in_memory(record, whole);
    g_behaviour = behaviour_from(data, static_cast<std::int64_t>(file.size()), path);
    // What a shrinking file keeps, as another file held in memory.
    MemoryIntake kept;
    if (broken == nullptr && g_behaviour.event == Event::kShrink) {
        const std::uint8_t* start = data + kHeadSize;
        set_bitmap_bytes(kept.bitmap, std::vector<std::uint8_t>(start, start + g_behaviour.kept_size));
        broken = take_in_memory(record, kept);
    }
    if (broken == nullptr) {
        broken = take_from_file(path, record, whole, g_behaviour.event == Event::kShrink ? &kept : nullptr);
    }
    return broken;
}

}  // namespace tileconv::fuzz
