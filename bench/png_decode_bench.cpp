// Times the two candidate PNG decoders, libspng and libpng, on indexed PNG
// pictures made from 8-bit BMP files (the benchmark jobs' pictures): each
// picture is encoded once with libspng (plain and Adam7-interlaced) and
// decoded row by row from the file, as the tool reads it, by both libraries;
// medians of N runs, the two taking turns, are printed, with the time the
// tool's own reader (src/bitmap/png_reader.cpp, on libspng) takes to read the
// whole picture into memory. The "Dependencies" note of docs/building.md quotes it.
//
// Usage: png_decode_bench [--runs N] picture.bmp...
#include <fcntl.h>
#include <png.h>
#include <spng.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_picture.h"
#include "tileconv/bmp_layout.h"

namespace {

// Each BMP named on the command line is parsed into an Indexed picture, which write_png turns into
// a plain and an Adam7 PNG file beside it. decode_spng and decode_libpng then read that file
// through a Feed, whose read method each library reaches from its own read callback. Both return a
// sum of the decoded rows' first bytes, and main compares the two sums once before any timing, so
// a file the libraries read differently stops the run. decode_tileconv reads the same file with
// the tool's own reader and only enters the timing. Each timed round calls the three readers in
// turn, and the medians make one table row per picture and interlacing.
struct Indexed {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // top row first
    std::vector<std::uint8_t> rgb;     // palette, 3 bytes an entry
};

// Little-endian: bytes 36 04 00 00 give 0x436, 1078. The top byte is widened to unsigned first,
// because a uint8_t promotes to int and a shift of 24 could reach the sign bit.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Loads the whole file, then accepts only an uncompressed 8-bit picture marked "BM"; anything else
// returns false, and main reports it as not an 8-bit BMP.
bool read_bmp(const char* path, Indexed& picture) {
    namespace bmp = tileconv::bmp;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < bmp::kFileHeaderSize + bmp::kInfoHeaderSize || b[0] != 'B' || b[1] != 'M' ||
        b[bmp::kBitsPerPixelAt] != 8 || u32(b, bmp::kCompressionAt) != bmp::kUncompressed) {
        return false;
    }
    std::uint32_t offset = u32(b, bmp::kPixelDataOffsetAt);
    std::uint32_t header = u32(b, bmp::kInfoHeaderSizeAt);
    // The height is signed in the file: a negative value marks top-down storage, so -16 becomes a
    // height of 16 read in stored order.
    auto height = static_cast<std::int32_t>(u32(b, bmp::kHeightAt));
    picture.width = u32(b, bmp::kWidthAt);
    picture.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    // The byte distance between stored rows, which can be larger than the width.
    auto stride = static_cast<std::size_t>(bmp::row_stride(picture.width, 8));
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // Bottom-up storage puts the top row last: with height 16, row y = 0 is copied from stored
        // row 15.
        std::size_t stored = height < 0 ? y : picture.height - 1 - y;
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * picture.width], &b[offset + stored * stride],
                    picture.width);
    }
    // The colour table starts after the information header, whose size comes from the file, and
    // ends at the pixel data; it is capped at 768 bytes (256 entries). Each entry's blue, green,
    // red order is turned into red, green, blue.
    for (std::size_t at = bmp::kFileHeaderSize + header;
         at + bmp::kColourEntrySize <= offset && picture.rgb.size() < 768; at += bmp::kColourEntrySize) {
        picture.rgb.insert(picture.rgb.end(), {b[at + 2], b[at + 1], b[at]});
    }
    return true;
}

// Encodes into memory with libspng, then writes the buffer to `path`; the palette has as many
// entries as `picture.rgb` holds triples.
bool write_png(const Indexed& picture, bool interlaced, const std::string& path) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = picture.width;
    ihdr.height = picture.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(picture.rgb.size() / 3);
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
        plte.entries[i] = {picture.rgb[3 * i], picture.rgb[3 * i + 1], picture.rgb[3 * i + 2], 255};
    }
    int error = spng_set_ihdr(ctx, &ihdr);
    if (error == 0) error = spng_set_plte(ctx, &plte);
    if (error == 0) {
        error = spng_encode_image(ctx, picture.pixels.data(), picture.pixels.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    }
    std::size_t size = 0;
    // The encoded buffer is fetched only when every earlier step succeeded; it is released with
    // std::free below.
    void* bytes = error == 0 ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
    spng_ctx_free(ctx);
    if (bytes == nullptr) {
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(bytes, 1, size, out) == size;
    // `ok` keeps the result of the write, and fclose runs only when the file opened.
    ok = out != nullptr && std::fclose(out) == 0 && ok;
    std::free(bytes);
    return ok;
}

// pread through one reused 64 KiB buffer, as the tool feeds its decoder.
struct Feed {
    // `position` is the file offset of the next refill, and [begin, end) is the part of `buffer`
    // not yet handed out.
    int fd = -1;
    std::int64_t position = 0;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65536);
    std::size_t begin = 0;
    std::size_t end = 0;

    // Serves a request across as many refills as it needs: 100000 bytes from an empty buffer take
    // 65536 bytes from one pread, then 34464 from the next. It returns false when pread reports an
    // error or the end of the file.
    bool read(void* dest, std::size_t length) {
        auto* out = static_cast<std::uint8_t*>(dest);
        while (length > 0) {
            if (begin == end) {
                ssize_t got = pread(fd, buffer.data(), buffer.size(), position);
                if (got <= 0) return false;
                position += got;
                begin = 0;
                end = static_cast<std::size_t>(got);
            }
            std::size_t n = std::min(length, end - begin);
            std::memcpy(out, &buffer[begin], n);
            begin += n;
            out += n;
            length -= n;
        }
        return true;
    }
};

// libspng's read callback: 0 when the bytes were delivered, SPNG_IO_EOF when the Feed ran dry.
int spng_read(spng_ctx*, void* user, void* dest, std::size_t length) {
    return static_cast<Feed*>(user)->read(dest, length) ? 0 : SPNG_IO_EOF;
}

// Decodes every stored row (pass rows for Adam7) into one row buffer.
std::uint64_t decode_spng(const std::string& path) {
    Feed feed;
    feed.fd = open(path.c_str(), O_RDONLY);
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_stream(ctx, spng_read, &feed);
    spng_ihdr ihdr{};
    std::uint64_t sum = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) == 0) {
        std::vector<std::uint8_t> row(ihdr.width);
        int error = 0;
        while (error == 0) {
            error = spng_decode_scanline(ctx, row.data(), row.size());
            sum += row[0];
        }
        if (error != SPNG_EOI) std::fprintf(stderr, "spng: %s\n", spng_strerror(error));
    }
    spng_ctx_free(ctx);
    close(feed.fd);
    return sum;
}

void png_read(png_structp png, png_bytep dest, std::size_t length) {
    // png_error does not return: it jumps back to the setjmp in decode_libpng.
    if (!static_cast<Feed*>(png_get_io_ptr(png))->read(dest, length)) png_error(png, "end of file");
}

std::uint64_t decode_libpng(const std::string& path) {
    Feed feed;
    feed.fd = open(path.c_str(), O_RDONLY);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> row;
    std::uint64_t sum = 0;
    // Any libpng error raised inside this branch returns here with a non-zero value and lands in
    // the else branch.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &feed, png_read);
        png_read_info(png, info);
        row.resize(png_get_rowbytes(png, info));
        // Without interlace handling, libpng hands out Adam7 pass rows, so the row count comes
        // from each pass. A pass with no columns or no rows is skipped: at width 1, pass 1 starts
        // at column 4 and has no columns.
        int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
        std::uint32_t width = png_get_image_width(png, info);
        std::uint32_t height = png_get_image_height(png, info);
        for (int pass = 0; pass < passes; ++pass) {
            bool empty = passes == 7 && (PNG_PASS_COLS(width, pass) == 0 || PNG_PASS_ROWS(height, pass) == 0);
            std::uint32_t rows = passes == 7 ? (empty ? 0 : PNG_PASS_ROWS(height, pass)) : height;
            for (std::uint32_t y = 0; y < rows; ++y) {
                png_read_row(png, row.data(), nullptr);
                sum += row[0];
            }
        }
    } else {
        std::fprintf(stderr, "libpng failed\n");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    close(feed.fd);
    return sum;
}

// The tool's own reader: header, then the whole picture as one window.
std::uint64_t decode_tileconv(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    // The end offset is the file size, given to the reader with the descriptor.
    std::int64_t size = lseek(fd, 0, SEEK_END);
    tileconv::PngHeader header;
    std::vector<std::uint8_t> pixels;
    std::uint64_t sum = 0;
    tileconv::PictureFile file{tileconv::SystemFile{fd}, nullptr, size};
    // The window from row 0 to `height` and column 0 to `width` asks for the whole picture at
    // once; only its first pixel is kept.
    if (tileconv::read_png_header(file, header) == tileconv::Reason::kNone &&
        tileconv::decode_png_window(file, header, {0, header.height, 0, header.width}, pixels) ==
            tileconv::Reason::kNone) {
        sum = pixels[0];
    } else {
        std::fprintf(stderr, "tileconv reader failed\n");
    }
    close(fd);
    return sum;
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes the values by copy and sorts them; with an even count it picks the upper middle value,
// index 2 of 4. main always passes at least one run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21;
    std::vector<const char*> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            // A zero, negative or unreadable count becomes 1; a trailing "--runs" with no value is
            // taken as a picture path.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            inputs.push_back(argv[i]);
        }
    }
    std::printf(
        "| picture | interlaced | PNG bytes | libspng ms | libpng ms | libpng/libspng | tileconv reader ms |\n"
        "|---|---|--:|--:|--:|--:|--:|\n");
    for (const char* input : inputs) {
        Indexed picture;
        if (!read_bmp(input, picture)) {
            std::fprintf(stderr, "%s: not an uncompressed 8-bit BMP\n", input);
            return 1;
        }
        for (bool interlaced : {false, true}) {
            // Both PNG files sit next to the input and are overwritten on every run.
            std::string path = std::string(input) + (interlaced ? ".adam7.png" : ".png");
            if (!write_png(picture, interlaced, path)) {
                std::fprintf(stderr, "%s: cannot write\n", path.c_str());
                return 1;
            }
            // This check runs once, outside the timed rounds.
            if (decode_spng(path) != decode_libpng(path)) {
                std::fprintf(stderr, "%s: the decoders disagree\n", path.c_str());
                return 1;
            }
            // The two decoders take turns, so that a change in the machine's
            // load falls on both.
            std::vector<double> spng_times;
            std::vector<double> libpng_times;
            std::vector<double> tileconv_times;
            for (int run = 0; run < runs; ++run) {
                auto start = std::chrono::steady_clock::now();
                decode_spng(path);
                spng_times.push_back(elapsed_ms(start));
                start = std::chrono::steady_clock::now();
                decode_libpng(path);
                libpng_times.push_back(elapsed_ms(start));
                start = std::chrono::steady_clock::now();
                decode_tileconv(path);
                tileconv_times.push_back(elapsed_ms(start));
            }
            double spng_ms = median(spng_times);
            double libpng_ms = median(libpng_times);
            // Opening at the end makes tellg give the size of the PNG file.
            std::ifstream file(path, std::ios::binary | std::ios::ate);
            // A ratio above 1 means libspng took less time than libpng.
            std::printf("| %ux%u | %s | %lld | %.2f | %.2f | %.2f | %.2f |\n", picture.width, picture.height,
                        interlaced ? "yes" : "no", static_cast<long long>(file.tellg()), spng_ms, libpng_ms,
                        libpng_ms / spng_ms, median(tileconv_times));
        }
    }
    return 0;
}
