/*
 * Encodes a testkit picture as a PNG held in memory through libspng. packed_rows turns the
 * picture's indices into unfiltered scanlines. png_seed_bytes sets the header, then the palette
 * unless greyscale, then the chunks from set_ancillary when asked, and encodes and copies the
 * library's buffer into a string. Each libspng step runs only while the earlier ones returned 0,
 * so the first error skips the rest.
 */
#include "png_seed_writer.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tileconv::fuzz {

namespace {

// Rows packed at the depth, left pixel in the high bits, as the format
// stores them before filtering.
std::vector<unsigned char> packed_rows(const testkit::Picture& picture, int depth) {
    // Bytes per row, rounded up: a width of 5 at depth 2 is (10 + 7) / 8 = 2 bytes, and the last
    // byte has two unused low bits.
    std::size_t stride = (static_cast<std::size_t>(picture.width) * depth + 7) / 8;
    std::vector<unsigned char> rows(stride * picture.height);
    unsigned mask = (1u << depth) - 1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            unsigned value = picture.index[static_cast<std::size_t>(y) * picture.width + x] & mask;
            std::size_t bit = static_cast<std::size_t>(x) * depth;
            // This ORs into place, so it relies on the vector being zeroed. At depth 2, x = 1
            // gives bit 2 and a shift of 8 - 2 - 2 = 4, so the value lands in bits 5 and 4.
            rows[y * stride + bit / 8] |= static_cast<unsigned char>(value << (8 - depth - bit % 8));
        }
    }
    return rows;
}

int set_ancillary(spng_ctx* context) {
    static char text[] = "seed";
    spng_text comment{};
    std::snprintf(comment.keyword, sizeof comment.keyword, "%s", "Comment");
    comment.type = SPNG_TEXT;
    comment.text = text;
    // The length leaves out the terminating null of text.
    comment.length = sizeof text - 1;
    spng_time when{2026, 12, 12, 17, 0, 0};
    int error = spng_set_gama(context, 0.45455);
    if (error == 0) {
        error = spng_set_time(context, &when);
    }
    // The text is set only when gAMA and tIME both succeeded; the first nonzero libspng code is
    // returned.
    return error != 0 ? error : spng_set_text(context, &comment, 1);
}

}  // namespace

std::string png_seed_bytes(const testkit::Picture& picture, const PngSeedOptions& options) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    if (context == nullptr) {
        return {};
    }
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(picture.width);
    header.height = static_cast<std::uint32_t>(picture.height);
    header.bit_depth = static_cast<std::uint8_t>(options.depth);
    header.color_type = options.grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_INDEXED;
    header.interlace_method = options.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_plte palette{};
    palette.n_entries = static_cast<std::uint32_t>(options.palette_entries > 0 ? options.palette_entries
                                                                               : 1 << options.depth);
    std::vector<std::uint32_t> colours = testkit::default_colours();
    for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
        // Entries past the default colours are derived from the index alone.
        std::uint32_t rgb = i < colours.size() ? colours[i] : i * 0x010305;
        palette.entries[i] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                              static_cast<std::uint8_t>(rgb), 0};
    }
    std::vector<unsigned char> rows = packed_rows(picture, options.depth);

    int error = spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    if (error == 0) {
        error = spng_set_ihdr(context, &header);
    }
    if (error == 0 && !options.grey) {
        error = spng_set_plte(context, &palette);
    }
    if (error == 0 && options.ancillary) {
        error = set_ancillary(context);
    }
    if (error == 0) {
        error = spng_encode_image(context, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    std::size_t size = 0;
    // The buffer is taken before the context is freed and outlives it; it is released with free
    // once copied.
    void* png = error == 0 ? spng_get_png_buffer(context, &size, &error) : nullptr;
    spng_ctx_free(context);
    if (png == nullptr) {
        std::fprintf(stderr, "png_seed_bytes: %s\n", spng_strerror(error));
        return {};
    }
    std::string bytes(static_cast<const char*>(png), size);
    std::free(png);
    return bytes;
}

}  // namespace tileconv::fuzz
