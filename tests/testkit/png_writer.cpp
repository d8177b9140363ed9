/*
 * Writes indexed PNGs for tests: libspng encodes rows packed at the chosen bit depth into a
 * buffer, then arrange takes that file apart and lays its chunks out again as PngOptions asks,
 * with the palette written_palette chooses and the zlib stream cut into IDAT pieces. Rows come
 * from a whole Picture or from a callback; when not interlaced the encoder takes them one at a
 * time. expected_colour_words gives what a reader should make of the same palette.
 */
#include "testkit/png_writer.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace testkit {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Any nonzero libspng result becomes an exception naming the step, with libspng's message.
void check(int error, const char* what) {
    if (error != 0) {
        throw std::runtime_error(std::string("png_writer: ") + what + ": " + spng_strerror(error));
    }
}

// Rounded up to whole bytes: width 5 at bit depth 2 is (10 + 7) / 8 = 2.
std::size_t packed_row_bytes(std::uint32_t width, int bit_depth) {
    return (static_cast<std::size_t>(width) * bit_depth + 7) / 8;
}

// Packs `width` indices at `bit_depth`, the leftmost pixel in the high bits.
void pack_row(const std::uint8_t* indices, std::uint32_t width, int bit_depth, std::uint8_t* out) {
    // Cleared first because pixels are ORed in. At bit depth 2, per_byte is 4 and pixels 0-3 take
    // shifts 6, 4, 2, 0 of out[0], and pixel 4 starts out[1]. An index wider than bit_depth would
    // spill into the pixel on its left.
    std::fill_n(out, packed_row_bytes(width, bit_depth), 0);
    int per_byte = 8 / bit_depth;
    for (std::uint32_t x = 0; x < width; ++x) {
        int shift = 8 - bit_depth * (static_cast<int>(x % per_byte) + 1);
        out[x / per_byte] |= static_cast<std::uint8_t>(indices[x] << shift);
    }
}

std::string palette_data(const std::vector<std::uint32_t>& palette) {
    std::string data;
    for (std::uint32_t rgb : palette) {
        data += static_cast<char>(rgb >> 16 & 0xFF);
        data += static_cast<char>(rgb >> 8 & 0xFF);
        data += static_cast<char>(rgb & 0xFF);
    }
    return data;
}

// Lays the encoder's chunks out as the options ask.
std::string arrange(const std::string& encoded, const PngOptions& options) {
    // Only the first chunk, taken as IHDR, and the IDAT payloads, joined in order into one zlib
    // stream, are kept; every other encoder chunk is dropped and rebuilt from the options.
    std::vector<PngChunk> in = png_chunks(encoded);
    std::string stream;
    for (const PngChunk& chunk : in) {
        if (chunk.type == "IDAT") {
            stream += chunk.data;
        }
    }
    std::vector<PngChunk> out;
    out.push_back(in.at(0));  // IHDR
    out.insert(out.end(), options.after_ihdr.begin(), options.after_ihdr.end());
    if (options.write_palette) {
        out.push_back({"PLTE", palette_data(written_palette(options))});
    }
    out.insert(out.end(), options.before_idat.begin(), options.before_idat.end());
    // A piece of 0 means one IDAT for the whole stream; 10 bytes with idat_piece 4 become IDATs of
    // 4, 4 and 2. An empty stream gives no IDAT here.
    std::size_t piece = options.idat_piece == 0 ? stream.size() : options.idat_piece;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        out.push_back({"IDAT", stream.substr(at, piece)});
    }
    if (options.empty_idat_at_end) {
        out.push_back({"IDAT", ""});
    }
    out.insert(out.end(), options.after_idat.begin(), options.after_idat.end());
    if (options.write_iend) {
        out.push_back({"IEND", ""});
    }
    return png_file(out);
}

}  // namespace

std::vector<std::uint32_t> written_palette(const PngOptions& options) {
    if (!options.use_default_palette) {
        return options.palette;
    }
    std::vector<std::uint32_t> palette = default_colours();
    // Bit depth 1 keeps at most 2 default colours, bit depth 8 at most 256.
    palette.resize(std::min<std::size_t>(palette.size(), std::size_t{1} << options.bit_depth));
    return palette;
}

std::string png_bytes_of_rows(std::uint32_t width, std::uint32_t height, const PngOptions& options,
                              const std::function<void(std::uint32_t, std::uint8_t*)>& row) {
    std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), "buffer");
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = static_cast<std::uint8_t>(options.bit_depth);
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    ihdr.interlace_method = options.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    check(spng_set_ihdr(ctx.get(), &ihdr), "IHDR");
    // A stand-in palette: the encoder wants one that fits the bit depth; the
    // real one is put in afterwards.
    spng_plte plte{};
    plte.n_entries = 1;
    check(spng_set_plte(ctx.get(), &plte), "PLTE");

    std::size_t stride = packed_row_bytes(width, options.bit_depth);
    std::vector<std::uint8_t> indices(width);
    if (options.interlaced) {
        // The encoder interlaces a whole image.
        std::vector<std::uint8_t> image(stride * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            row(y, indices.data());
            pack_row(indices.data(), width, options.bit_depth, image.data() + stride * y);
        }
        check(spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
              "image");
    } else {
        // Opened for progressive encoding with no data, then fed one packed row at a time, so only
        // one row is held.
        check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
              "progressive image");
        std::vector<std::uint8_t> packed(stride);
        for (std::uint32_t y = 0; y < height; ++y) {
            row(y, indices.data());
            pack_row(indices.data(), width, options.bit_depth, packed.data());
            int error = spng_encode_row(ctx.get(), packed.data(), packed.size());
            // The last row returns SPNG_EOI, which ends the image and is no failure.
            if (error != SPNG_EOI) {
                check(error, "row");
            }
        }
    }
    std::size_t size = 0;
    int error = 0;
    // libspng hands over a malloc'd buffer the caller must free, hence the copy and std::free.
    void* bytes = spng_get_png_buffer(ctx.get(), &size, &error);
    check(error, "buffer");
    std::string encoded(static_cast<const char*>(bytes), size);
    std::free(bytes);
    return arrange(encoded, options);
}

std::string png_bytes(const Picture& picture, const PngOptions& options) {
    auto width = static_cast<std::uint32_t>(picture.width);
    return png_bytes_of_rows(width, static_cast<std::uint32_t>(picture.height), options,
                             [&](std::uint32_t y, std::uint8_t* out) {
                                 // Indices are row-major, so row y starts at y * width.
                                 std::copy_n(picture.index.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                                             out);
                             });
}

std::vector<std::uint16_t> expected_colour_words(const std::vector<std::uint32_t>& palette, int bit_depth) {
    // Always 16 words; entries stop at the palette's length or at 2^bit_depth, the rest stay 0.
    std::vector<std::uint16_t> words(16, 0);
    for (std::size_t i = 0; i < 16 && i < palette.size() && i < (std::size_t{1} << bit_depth); ++i) {
        std::uint32_t rgb = palette[i];
        // The top four bits of each channel as 0x0RGB: 0x12AB3C gives 0x100 | 0xA0 | 0x3 = 0x01A3.
        words[i] = static_cast<std::uint16_t>((rgb >> 20 & 0xF) << 8 | (rgb >> 8 & 0xF0) | (rgb >> 4 & 0xF));
    }
    return words;
}

}  // namespace testkit
