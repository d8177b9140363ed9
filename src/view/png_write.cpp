#include "png_write.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "draw.h"

namespace tileview {

namespace {

constexpr std::int64_t kMaxSide = 0x7FFFFFFF;

// Fills `row` (width bytes) with pixel row y, 0 = top.
using RowDrawer = void (*)(const void* source, std::int64_t y, std::uint8_t* row);

// Encodes row by row, so a large picture never needs to be in memory whole.
// A file that could not be finished is removed: a cut-off picture would only
// mislead.
int write_indexed_png(const std::string& path, std::int64_t width, std::int64_t height,
                      const std::array<ColourWord, 16>& colours, RowDrawer draw_row,
                      const void* source, std::string& error) {
    if (!png_size_fits(width, height)) {
        error = path + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels does not fit a PNG file";
        return -1;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return -1;
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == nullptr) {
        std::fclose(file);
        std::remove(path.c_str());
        error = "cannot write " + path + ": out of memory";
        return -1;
    }

    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = 16;
    for (std::size_t i = 0; i < 16; ++i) {
        std::array<std::uint8_t, 4> entry = bmp_colour_entry(colours[i]);  // blue, green, red
        plte.entries[i].red = entry[2];
        plte.entries[i].green = entry[1];
        plte.entries[i].blue = entry[0];
    }

    int status = spng_set_png_file(ctx, file);
    if (status == 0) status = spng_set_ihdr(ctx, &ihdr);
    if (status == 0) status = spng_set_plte(ctx, &plte);
    if (status == 0) {
        status = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                                   SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (std::int64_t y = 0; status == 0 && y < height; ++y) {
        draw_row(source, y, row.data());
        status = spng_encode_row(ctx, row.data(), row.size());
    }
    // The last row answers SPNG_EOI once the file is finalized.
    bool encoded = status == SPNG_EOI;
    int write_errno = errno;
    spng_ctx_free(ctx);
    if (std::fclose(file) != 0 && encoded) {
        encoded = false;
        status = SPNG_EIO;
        write_errno = errno;
    }
    if (!encoded) {
        error = "cannot write " + path + ": " +
                (status == SPNG_EIO ? std::strerror(write_errno) : spng_strerror(status));
        std::remove(path.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

bool png_size_fits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

int write_record_png(const std::string& path, const ViewRecord& record,
                     const std::vector<Pattern>& patterns, std::string& error) {
    struct Source {
        const ViewRecord* record;
        const std::vector<Pattern>* patterns;
    } source{&record, &patterns};
    RowDrawer draw = [](const void* from, std::int64_t y, std::uint8_t* row) {
        const auto* s = static_cast<const Source*>(from);
        draw_record_row(*s->record, *s->patterns, y, row);
    };
    return write_indexed_png(path, record.columns * 8, record.rows * 8, record.colours, draw, &source,
                             error);
}

int write_sheet_png(const std::string& path, const std::vector<Pattern>& patterns,
                    const std::array<ColourWord, 16>& colours, std::string& error) {
    RowDrawer draw = [](const void* from, std::int64_t y, std::uint8_t* row) {
        draw_sheet_row(*static_cast<const std::vector<Pattern>*>(from), y, row);
    };
    return write_indexed_png(path, kSheetColumns * 8, sheet_height(patterns), colours, draw, &patterns,
                             error);
}

}  // namespace tileview
