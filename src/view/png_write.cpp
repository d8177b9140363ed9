/*
 * Encodes pictures as 8-bit indexed PNG through libspng, either into a file or into a string. Each
 * public function pairs a row-drawing callback with its source (a record with the pattern table,
 * or the table alone) and passes both to write_indexed_png or indexed_png_bytes. These check the
 * size and set up a PngSink. encode_indexed_png then asks the callback for one row at a time and
 * passes each row to libspng, whose write callback, write_to_sink, sends the bytes on to the sink.
 */
#include "png_write.h"

#include <spng.h>

#include <cerrno>

#include "draw.h"
#include "output_file.h"

namespace tileview {

namespace {

// This is 2^31 - 1, the largest side png_size_fits accepts.
constexpr std::int64_t kMaxSide = 0x7FFFFFFF;

// Fills `row` (width bytes) with pixel row y, 0 = top.
using RowDrawer = void (*)(const void* source, std::int64_t y, std::uint8_t* row);

// Where the encoded bytes go: a file, or a string in memory.
struct PngSink {
    // The callers here set exactly one of these two members. write_to_sink uses the string when it
    // is set and the file otherwise.
    OutputFile* file = nullptr;
    std::string* bytes = nullptr;
};

int write_to_sink(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* sink = static_cast<PngSink*>(user);
    if (sink->bytes != nullptr) {
        sink->bytes->append(static_cast<const char*>(data), length);
        return 0;
    }
    // A write failure returns SPNG_IO_ERROR, which makes libspng stop encoding. The file keeps its
    // own record of why.
    return write_output(*sink->file, data, length) ? 0 : SPNG_IO_ERROR;
}

// Encodes row by row, so a large picture never needs to be in memory whole.
// 0, or the libspng status of the failure.
int encode_indexed_png(PngSink& sink, std::int64_t width, std::int64_t height,
                       const std::array<ColourWord, 16>& colours, RowDrawer draw_row, const void* source) {
    // The context is freed on every path after this point, whether encoding ends with success or
    // failure.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == nullptr) {
        return SPNG_EMEM;
    }
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    // Each byte of a drawn row is an index into these sixteen entries.
    plte.n_entries = 16;
    for (std::size_t i = 0; i < 16; ++i) {
        // Entries come in blue, green, red order, so they are swapped into the PNG's red, green,
        // blue fields.
        std::array<std::uint8_t, 4> entry = bmp_colour_entry(colours[i]);  // blue, green, red
        plte.entries[i].red = entry[2];
        plte.entries[i].green = entry[1];
        plte.entries[i].blue = entry[0];
    }

    int status = spng_set_png_stream(ctx, write_to_sink, &sink);
    // Each step runs only if the one before it succeeded, so the first failing status is the one
    // reported.
    if (status == 0) status = spng_set_ihdr(ctx, &ihdr);
    if (status == 0) status = spng_set_plte(ctx, &plte);
    if (status == 0) {
        // In progressive mode the pixel data is supplied row by row through spng_encode_row.
        // Finalize makes libspng write the end of the file once the last row is in.
        status = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    // One byte per pixel at bit depth 8, so the buffer is `width` bytes and is reused for every
    // row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    // Encoding stops at the first row that fails, and that row's status is kept.
    for (std::int64_t y = 0; status == 0 && y < height; ++y) {
        draw_row(source, y, row.data());
        status = spng_encode_row(ctx, row.data(), row.size());
    }
    spng_ctx_free(ctx);
    // The last row answers SPNG_EOI once the picture is finalized.
    return status == SPNG_EOI ? 0 : status;
}

// A file that could not be finished is removed: a cut-off picture would only
// mislead.
Failure write_indexed_png(const std::string& path, std::int64_t width, std::int64_t height,
                          const std::array<ColourWord, 16>& colours, RowDrawer draw_row, const void* source) {
    // The size is checked before the file is opened, so a picture that is too large creates no
    // file.
    if (!png_size_fits(width, height)) {
        return too_large(path, width, height, "PNG");
    }
    OutputFile file;
    if (Failure opened = open_output_file(file, path); opened.failed()) {
        return opened;
    }
    PngSink sink{&file, nullptr};
    int status = encode_indexed_png(sink, width, height, colours, draw_row, source);
    // A failed write is told in the system's words, which the file holds.
    std::string why = status == 0 || status == SPNG_IO_ERROR || status == SPNG_EIO ? ""
                      : status == SPNG_EMEM                                        ? "out of memory"
                                                                                   : spng_strerror(status);
    // A libspng failure that the file did not record itself is marked here with the current errno.
    // This way finish_output_file still sees the file as failed.
    if (status != 0 && why.empty() && !file.failed) {
        file.failed = true;
        file.failed_errno = errno;
    }
    return finish_output_file(file, why);
}

Failure indexed_png_bytes(const std::string& name, std::int64_t width, std::int64_t height,
                          const std::array<ColourWord, 16>& colours, RowDrawer draw_row, const void* source,
                          std::string& bytes) {
    bytes.clear();
    if (!png_size_fits(width, height)) {
        return too_large(name, width, height, "PNG");
    }
    PngSink sink{nullptr, &bytes};
    int status = encode_indexed_png(sink, width, height, colours, draw_row, source);
    if (status != 0) {
        // The partial encoding is cleared, so callers never receive a cut-off picture.
        bytes.clear();
        return failure(Problem::kCannotDraw, name, status == SPNG_EMEM ? "out of memory" : spng_strerror(status));
    }
    return {};
}

}  // namespace

bool png_size_fits(std::int64_t width, std::int64_t height) {
    // Sides of zero or less fail too, not only sides above kMaxSide.
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

namespace {

struct RecordSource {
    const ViewRecord* record;
    const std::vector<Pattern>* patterns;
};

// Casts the pointer back to the RecordSource that the caller passed in, and draws row y of the
// record's map.
void draw_record_source_row(const void* from, std::int64_t y, std::uint8_t* row) {
    const auto* source = static_cast<const RecordSource*>(from);
    draw_record_row(*source->record, *source->patterns, y, row);
}

void draw_sheet_source_row(const void* from, std::int64_t y, std::uint8_t* row) {
    draw_sheet_row(*static_cast<const std::vector<Pattern>*>(from), y, row);
}

}  // namespace

Failure write_record_png(const std::string& path, const ViewRecord& record, const std::vector<Pattern>& patterns) {
    // The source lives on this stack frame, which is long enough because encoding finishes before
    // the call returns.
    RecordSource source{&record, &patterns};
    return write_indexed_png(path, picture_width(record), picture_height(record), record.colours,
                             draw_record_source_row, &source);
}

Failure write_sheet_png(const std::string& path, const std::vector<Pattern>& patterns,
                        const std::array<ColourWord, 16>& colours) {
    // The sheet's colours come from the caller rather than from any record.
    return write_indexed_png(path, kSheetWidth, sheet_height(patterns), colours, draw_sheet_source_row, &patterns);
}

Failure record_png_bytes(const ViewRecord& record, const std::vector<Pattern>& patterns, std::string& bytes) {
    RecordSource source{&record, &patterns};
    return indexed_png_bytes(record.name, picture_width(record), picture_height(record), record.colours,
                             draw_record_source_row, &source, bytes);
}

Failure sheet_png_bytes(const std::vector<Pattern>& patterns, const std::array<ColourWord, 16>& colours,
                        std::string& bytes) {
    return indexed_png_bytes("the pattern sheet", kSheetWidth, sheet_height(patterns), colours,
                             draw_sheet_source_row, &patterns, bytes);
}

}  // namespace tileview
