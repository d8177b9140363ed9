#include "png_picture.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "colour_index.h"
#include "png_chunk_feed.h"

namespace tileconv {

namespace {

constexpr std::uint8_t kSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::int64_t kDeflateBytesPerFileByte = 1032;
constexpr std::int64_t kBombSlack = std::int64_t{1} << 20;
constexpr std::uint8_t kIndexed = 3;

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// libspng and the inflater under it take their memory through these, which
// call the C allocator as this file sees it (so a test build that fails the
// N-th allocation reaches the decoder's buffers too) and note a request that
// got nothing: libspng does not always say so itself, and reports an inflate
// window it could not allocate as a broken image data stream.
bool decoder_ran_out_of_memory = false;

void* decoder_malloc(std::size_t size) {
    void* memory = std::malloc(size);
    decoder_ran_out_of_memory |= memory == nullptr;
    return memory;
}

void* decoder_realloc(void* old, std::size_t size) {
    void* memory = std::realloc(old, size);
    decoder_ran_out_of_memory |= memory == nullptr;
    return memory;
}

void* decoder_calloc(std::size_t count, std::size_t size) {
    void* memory = std::calloc(count, size);
    decoder_ran_out_of_memory |= memory == nullptr;
    return memory;
}

void decoder_free(void* memory) { std::free(memory); }

Reason reason_for(int error, const ChunkFeed& feed) {
    if (error != SPNG_OK && decoder_ran_out_of_memory) {
        return Reason::kOutOfMemory;
    }
    if (feed.state() == FeedState::kEnd) {
        return Reason::kCutShort;
    }
    if (feed.state() == FeedState::kReadError) {
        return Reason::kNotFound;
    }
    if (feed.state() == FeedState::kBroken) {
        return Reason::kBroken;
    }
    switch (error) {
        case SPNG_OK:
            return Reason::kNone;
        case SPNG_IO_EOF:
            return Reason::kCutShort;
        case SPNG_IO_ERROR:
            return Reason::kNotFound;
        case SPNG_EMEM:
        case SPNG_EOVERFLOW:
        case SPNG_EZLIB_INIT:  // the inflater's state could not be allocated
            return Reason::kOutOfMemory;
        default:
            return Reason::kBroken;
    }
}

// A decoder reading the file through a feed; libspng checks the CRCs of critical
// chunks and the zlib stream's checksum.
Reason open_decoder(const PictureFile& file, std::unique_ptr<ChunkFeed>& feed, Context& ctx) {
    feed = std::make_unique<ChunkFeed>(file);
    decoder_ran_out_of_memory = false;
    spng_alloc allocator{&decoder_malloc, &decoder_realloc, &decoder_calloc, &decoder_free};
    ctx.reset(spng_ctx_new2(&allocator, 0));
    if (ctx == nullptr) {
        return Reason::kOutOfMemory;
    }
    int error = spng_set_png_stream(ctx.get(), &ChunkFeed::read, feed.get());
    if (error == SPNG_OK) {
        error = spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    }
    return error == SPNG_OK ? Reason::kNone : reason_for(error, *feed);
}

std::int64_t bytes_per_row(std::int64_t samples, int bit_depth) { return (samples * bit_depth + 7) / 8; }

int samples_per_pixel(int colour_type) {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// Adam7: the first column and the column step of each pass.
constexpr std::int64_t kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::int64_t kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// Puts the pixels of one decoded scanline (pixel k at picture column
// first + k * step) that fall inside the window's columns into `out`, the
// window row.
void place_scanline(const std::uint8_t* line, std::int64_t line_pixels, int bit_depth, std::int64_t first,
                    std::int64_t step, const PictureWindow& window, std::uint8_t* out) {
    std::int64_t begin = window.first_column;
    std::int64_t end = window.first_column + window.columns;
    std::int64_t k0 = begin <= first ? 0 : (begin - first + step - 1) / step;
    std::int64_t k1 = end <= first ? 0 : std::min(line_pixels, (end - first + step - 1) / step);
    if (k0 >= k1) {
        return;
    }
    std::uint8_t* to = out + (first + k0 * step - begin);
    if (bit_depth == 8) {
        if (step == 1) {
            std::memcpy(to, line + k0, static_cast<std::size_t>(k1 - k0));
            return;
        }
        for (std::int64_t k = k0; k < k1; ++k, to += step) {
            *to = line[k];
        }
        return;
    }
    unsigned mask = (1u << bit_depth) - 1;
    for (std::int64_t k = k0; k < k1; ++k, to += step) {
        std::int64_t bit = k * bit_depth;  // the leftmost pixel in the high bits
        int shift = 8 - bit_depth - static_cast<int>(bit & 7);
        *to = static_cast<std::uint8_t>((line[bit >> 3] >> shift) & mask);
    }
}


}  // namespace

bool has_png_signature(const std::uint8_t* bytes, std::size_t size) {
    return size >= kPngSignatureSize && std::memcmp(bytes, kSignature, kPngSignatureSize) == 0;
}

Reason read_png_header(const PictureFile& file, PngHeader& header) {
    header = PngHeader{};
    std::unique_ptr<ChunkFeed> feed;
    Context ctx;
    Reason reason = open_decoder(file, feed, ctx);
    if (reason != Reason::kNone) {
        return reason;
    }
    spng_ihdr ihdr{};
    int error = spng_get_ihdr(ctx.get(), &ihdr);
    if (error == SPNG_EOVERFLOW && feed->ihdr_colour_type() != kIndexed) {
        // libspng judges every IHDR field before it refuses a row of more
        // than 4 GiB, which only a picture of more than 8 bits a pixel can
        // have: a sound header of a picture too large to decode, whose data
        // no small file could hold.
        return png_exceeds_file(PngHeader{std::int64_t{1} << 32, 1, 8, 0}, file.size) ? Reason::kCutShort
                                                                                      : Reason::kOutOfMemory;
    }
    if (error != SPNG_OK) {
        return reason_for(error, *feed);
    }
    header.width = ihdr.width;
    header.height = ihdr.height;
    header.bit_depth = ihdr.bit_depth;
    header.colour_type = ihdr.color_type;
    header.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    if (ihdr.color_type != kIndexed) {
        return Reason::kNone;  // colours come when the picture is indexed
    }
    spng_plte plte{};
    error = spng_get_plte(ctx.get(), &plte);
    if (error != SPNG_OK) {
        return reason_for(error, *feed);
    }
    std::uint32_t usable = std::min<std::uint32_t>(plte.n_entries, 1u << ihdr.bit_depth);
    for (std::uint32_t i = 0; i < 16 && i < usable; ++i) {
        header.colours[i] = colour_word(plte.entries[i].blue, plte.entries[i].green, plte.entries[i].red);
    }
    return Reason::kNone;
}

std::int64_t png_filtered_size(const PngHeader& header) {
    return header.height *
           (1 + bytes_per_row(header.width * samples_per_pixel(header.colour_type), header.bit_depth));
}

bool png_exceeds_file(const PngHeader& header, std::int64_t file_size) {
    // Divided, not multiplied: a row of a wide 64-bit picture times its
    // height may pass any 64-bit size.
    std::int64_t row = 1 + bytes_per_row(header.width * samples_per_pixel(header.colour_type), header.bit_depth);
    std::int64_t most = kDeflateBytesPerFileByte * file_size + kBombSlack;
    return header.height > 0 && row > most / header.height;
}

Reason png_window_refusal(const PictureFile& file, const PngHeader& header, const PictureWindow& window) {
    if (window.first_row < 0 || window.rows < 0 || window.first_column < 0 || window.columns < 0 ||
        window.first_row + window.rows > header.height || window.first_column + window.columns > header.width) {
        return Reason::kOutsidePicture;
    }
    return png_exceeds_file(header, file.size) ? Reason::kCutShort : Reason::kNone;
}

// Opens the file again for decoding row by row in `format`, checking that it
// is still the file the header was read from.
Reason start_row_decoding(const PictureFile& file, const PngHeader& header, int format,
                          std::unique_ptr<ChunkFeed>& feed, Context& ctx) {
    Reason reason = open_decoder(file, feed, ctx);
    if (reason != Reason::kNone) {
        return reason;
    }
    int error = spng_decode_image(ctx.get(), nullptr, 0, format, SPNG_DECODE_PROGRESSIVE);
    if (error != SPNG_OK) {
        return reason_for(error, *feed);
    }
    spng_ihdr ihdr{};
    error = spng_get_ihdr(ctx.get(), &ihdr);
    if (error != SPNG_OK) {
        return reason_for(error, *feed);
    }
    if (ihdr.width != header.width || ihdr.height != header.height || ihdr.bit_depth != header.bit_depth ||
        ihdr.color_type != header.colour_type ||
        (ihdr.interlace_method != SPNG_INTERLACE_NONE) != header.interlaced) {
        return Reason::kBroken;  // not the file the header came from
    }
    return Reason::kNone;
}

// Where the window spans the picture's width, 8-bit rows are decoded
// straight into it.
Reason decode_png_rows_into(const PictureFile& file, const PngHeader& header, const PictureWindow& window,
                            std::uint8_t* pixels) {
    std::unique_ptr<ChunkFeed> feed;
    Context ctx;
    Reason reason = start_row_decoding(file, header, SPNG_FMT_PNG, feed, ctx);
    if (reason != Reason::kNone) {
        return reason;
    }
    int error = SPNG_OK;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytes_per_row(header.width, header.bit_depth)));
    bool rows_straight_in = header.bit_depth == 8 && !header.interlaced && window.first_column == 0 &&
                            window.columns == header.width;
    for (;;) {
        spng_row_info row{};
        error = spng_get_row_info(ctx.get(), &row);
        if (error != SPNG_OK) {
            return reason_for(error, *feed);
        }
        std::int64_t y = row.row_num;
        bool in_window = y >= window.first_row && y < window.first_row + window.rows;
        std::uint8_t* into = rows_straight_in && in_window ? pixels + (y - window.first_row) * window.columns
                                                           : line.data();
        error = spng_decode_scanline(ctx.get(), into, line.size());
        if (error != SPNG_OK && error != SPNG_EOI) {
            return reason_for(error, *feed);
        }
        if (in_window && into == line.data()) {
            int pass = header.interlaced ? row.pass : 6;  // pass 6 takes every column
            std::int64_t first = kPassFirstColumn[pass];
            std::int64_t step = kPassColumnStep[pass];
            std::int64_t line_pixels = (header.width - first + step - 1) / step;
            place_scanline(line.data(), line_pixels, header.bit_depth, first, step, window,
                           pixels + (y - window.first_row) * window.columns);
        }
        if (error == SPNG_EOI) {
            break;
        }
    }
    return check_last_idat_chunks(*feed);
}

namespace {

// Sample k of a decoded scanline, big-endian at 16 bits.
std::uint32_t sample(const std::uint8_t* line, std::int64_t k, int bit_depth) {
    switch (bit_depth) {
        case 8:
            return line[k];
        case 16:
            return std::uint32_t{line[2 * k]} << 8 | line[2 * k + 1];
        default: {
            std::int64_t bit = k * bit_depth;
            int shift = 8 - bit_depth - static_cast<int>(bit & 7);
            return (line[bit >> 3] >> shift) & ((1u << bit_depth) - 1);
        }
    }
}

// A sample as 8 bits: grey below 8 bits by repeating its bits, 16 bits by
// its high byte.
std::uint32_t widened(std::uint32_t value, int bit_depth) {
    switch (bit_depth) {
        case 1:
            return value * 255;
        case 2:
            return value * 85;
        case 4:
            return value * 17;
        case 16:
            return value >> 8;
        default:
            return value;
    }
}

struct TrueColourLine {
    int colour_type = 0;
    int bit_depth = 8;
    bool has_trns = false;
    std::uint32_t trns[3] = {};
};

std::uint32_t pixel_key(const TrueColourLine& form, const std::uint8_t* line, std::int64_t k) {
    int depth = form.bit_depth;
    switch (form.colour_type) {
        case 0: {
            std::uint32_t grey = sample(line, k, depth);
            if (form.has_trns && grey == form.trns[0]) {
                return kTransparentKey;
            }
            std::uint32_t g = widened(grey, depth);
            return g << 16 | g << 8 | g;
        }
        case 2: {
            std::uint32_t r = sample(line, 3 * k, depth);
            std::uint32_t g = sample(line, 3 * k + 1, depth);
            std::uint32_t b = sample(line, 3 * k + 2, depth);
            if (form.has_trns && r == form.trns[0] && g == form.trns[1] && b == form.trns[2]) {
                return kTransparentKey;
            }
            return widened(r, depth) << 16 | widened(g, depth) << 8 | widened(b, depth);
        }
        case 4: {
            if (sample(line, 2 * k + 1, depth) == 0) {
                return kTransparentKey;
            }
            std::uint32_t g = widened(sample(line, 2 * k, depth), depth);
            return g << 16 | g << 8 | g;
        }
        default: {
            if (sample(line, 4 * k + 3, depth) == 0) {
                return kTransparentKey;
            }
            return widened(sample(line, 4 * k, depth), depth) << 16 |
                   widened(sample(line, 4 * k + 1, depth), depth) << 8 |
                   widened(sample(line, 4 * k + 2, depth), depth);
        }
    }
}

}  // namespace

Reason index_png_picture(const PictureFile& file, const PngHeader& header, std::uint8_t* pixels,
                         ColourIndex& index) {
    std::unique_ptr<ChunkFeed> feed;
    Context ctx;
    Reason reason = start_row_decoding(file, header, SPNG_FMT_RAW, feed, ctx);
    if (reason != Reason::kNone) {
        return reason;
    }
    int error = SPNG_OK;
    TrueColourLine form;
    form.colour_type = header.colour_type;
    form.bit_depth = header.bit_depth;
    form.has_trns = feed->has_transparent_colour();
    for (int c = 0; c < 3; ++c) {
        form.trns[c] = feed->transparent_sample(c);
    }
    std::int64_t samples = header.width * samples_per_pixel(header.colour_type);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytes_per_row(samples, header.bit_depth)));
    for (;;) {
        spng_row_info row{};
        error = spng_get_row_info(ctx.get(), &row);
        if (error != SPNG_OK) {
            return reason_for(error, *feed);
        }
        error = spng_decode_scanline(ctx.get(), line.data(), line.size());
        if (error != SPNG_OK && error != SPNG_EOI) {
            return reason_for(error, *feed);
        }
        int pass = header.interlaced ? row.pass : 6;  // pass 6 takes every column
        std::int64_t first = kPassFirstColumn[pass];
        std::int64_t step = kPassColumnStep[pass];
        std::int64_t line_pixels = (header.width - first + step - 1) / step;
        std::uint8_t* out = pixels + static_cast<std::int64_t>(row.row_num) * header.width + first;
        for (std::int64_t k = 0; k < line_pixels; ++k, out += step) {
            *out = colour_id(index, pixel_key(form, line.data(), k));
        }
        if (error == SPNG_EOI) {
            break;
        }
    }
    return check_last_idat_chunks(*feed);
}

Reason decode_png_window(const PictureFile& file, const PngHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels) {
    Reason refused = png_window_refusal(file, header, window);
    if (refused != Reason::kNone) {
        return refused;
    }
    pixels.resize(static_cast<std::size_t>(window.rows * window.columns));
    return decode_png_rows_into(file, header, window, pixels.data());
}

}  // namespace tileconv
