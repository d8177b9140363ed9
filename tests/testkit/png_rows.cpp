/*
 * Takes a PNG's image data apart for tests and fuzzers. geometry_of and set_geometry read and
 * write the width, height, depth, colour type and interlace flag in a leading IHDR. rows_of cuts
 * the inflated, filtered stream into rows per pass, and filtered_bytes joins them back. unfilter
 * and refilter convert rows between filtered and raw bytes, each row predicted from the raw row
 * above it in its own pass. inflate_bytes, deflate_bytes and zlib_stored move between raw bytes
 * and zlib streams.
 */
#include "testkit/png_rows.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "testkit/byte_order.h"

namespace testkit {

namespace {

// Adam7: first column, column step, first row and row step of each pass.
constexpr std::uint32_t kPassX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kPassDx[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kPassY[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kPassDy[7] = {8, 8, 8, 4, 4, 2, 2};

// Samples per pixel by colour type: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for grey,
// palette or any other value.
int channels(int colour_type) {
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

std::uint64_t row_bytes(std::uint64_t pixels, const PngGeometry& geometry) {
    // Rounds bits up to whole bytes: 3 pixels of one 2-bit sample make 6 bits, so 1 byte; 5 RGB
    // pixels at 8 bits make 15 bytes.
    return (pixels * static_cast<std::uint64_t>(channels(geometry.colour_type) * geometry.bit_depth) + 7) / 8;
}

std::uint32_t pass_extent(std::uint32_t size, std::uint32_t first, std::uint32_t step) {
    // Counts the positions first, first+step, ... that fall below size. Width 10, first 4, step 8
    // gives 1 (column 4); width 4 gives 0.
    return size > first ? (size - first + step - 1) / step : 0;
}

// Width and height of each pass (one pass when not interlaced).
struct Pass {
    std::uint32_t width;
    std::uint32_t height;
};
// A non-interlaced image is a single pass of full size. Interlaced passes can be empty in either
// dimension on small images.
std::vector<Pass> passes_of(const PngGeometry& geometry) {
    if (!geometry.interlaced) {
        return {{geometry.width, geometry.height}};
    }
    std::vector<Pass> passes;
    for (int p = 0; p < 7; ++p) {
        passes.push_back({pass_extent(geometry.width, kPassX[p], kPassDx[p]),
                          pass_extent(geometry.height, kPassY[p], kPassDy[p])});
    }
    return passes;
}

// Returns whichever of left a, above b or upper-left c lies nearest a + b - c, with ties going to
// a and then b. For a = 10, b = 20, c = 15, p = 15, so it returns c.
std::uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return static_cast<std::uint8_t>(a);
    }
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// What filter `type` predicts for byte i of a row from the raw bytes already
// known: `raw` (this row) and `prior` (the row above, zeros for the first).
std::uint8_t predict(std::uint8_t type, const std::string& raw, const std::string& prior, std::size_t i,
                     std::size_t back) {
    // Positions left of the row start count as zero; back is the pixel's byte size, at least 1.
    int a = i >= back ? static_cast<std::uint8_t>(raw[i - back]) : 0;
    int b = static_cast<std::uint8_t>(prior[i]);
    int c = i >= back ? static_cast<std::uint8_t>(prior[i - back]) : 0;
    switch (type) {
        case 1:
            return static_cast<std::uint8_t>(a);
        case 2:
            return static_cast<std::uint8_t>(b);
        case 3:
            // The sum is divided as an integer, so a = 255 and b = 2 predict 128.
            return static_cast<std::uint8_t>((a + b) / 2);
        case 4:
            return paeth(a, b, c);
        // Type 0 and unknown filter types predict 0, which leaves bytes unchanged.
        default:
            return 0;
    }
}

// Calls `use(row, prior)` for each row with the raw row above it in its pass.
template <class Use>
void each_row_with_prior(ImageRows& image, std::vector<std::string>& raw, Use&& use) {
    for (std::size_t r = 0; r < image.rows.size(); ++r) {
        // The first row of each pass gets an all-zero prior, so prediction never reaches across
        // passes.
        bool first_of_pass = r == 0 || image.rows[r - 1].pass != image.rows[r].pass;
        std::string zeros(image.rows[r].bytes.size(), '\0');
        // raw[r-1] must already hold the raw row above when use runs for row r. unfilter fills it
        // in row order, and refilter fills all rows beforehand.
        use(r, first_of_pass ? zeros : raw[r - 1]);
    }
}

}  // namespace

bool geometry_of(const PngParts& png, PngGeometry& geometry) {
    // Requires IHDR first with exactly 13 data bytes; otherwise it returns false and leaves
    // geometry untouched.
    if (png.chunks.empty() || png.chunks[0].type != "IHDR" || png.chunks[0].data.size() != 13) {
        return false;
    }
    const std::string& d = png.chunks[0].data;
    geometry.width = get_be32(d, 0);
    geometry.height = get_be32(d, 4);
    geometry.bit_depth = static_cast<std::uint8_t>(d[8]);
    geometry.colour_type = static_cast<std::uint8_t>(d[9]);
    // Any nonzero interlace byte counts as interlaced.
    geometry.interlaced = d[12] != 0;
    return true;
}

void set_geometry(PngParts& png, const PngGeometry& geometry) {
    std::string data(13, '\0');
    // An existing 13-byte first IHDR keeps its compression and filter bytes. Otherwise a zeroed
    // IHDR is inserted in front, and whatever chunk was first stays after it.
    if (!png.chunks.empty() && png.chunks[0].type == "IHDR" && png.chunks[0].data.size() == 13) {
        data = png.chunks[0].data;
    } else {
        png.chunks.insert(png.chunks.begin(), PngChunk{"IHDR", data});
    }
    put_be32(data, 0, geometry.width);
    put_be32(data, 4, geometry.height);
    data[8] = static_cast<char>(geometry.bit_depth);
    data[9] = static_cast<char>(geometry.colour_type);
    data[12] = static_cast<char>(geometry.interlaced ? 1 : 0);
    png.chunks[0].data = data;
}

std::uint64_t filtered_size(const PngGeometry& geometry) {
    std::uint64_t total = 0;
    for (const Pass& pass : passes_of(geometry)) {
        // A pass with no columns has no rows in the stream, not even filter bytes.
        if (pass.width > 0) {
            total += static_cast<std::uint64_t>(pass.height) * (1 + row_bytes(pass.width, geometry));
        }
    }
    return total;
}

ImageRows rows_of(std::string_view filtered, const PngGeometry& geometry) {
    ImageRows image;
    // Bytes per pixel for filtering, never below 1 for depths under 8: RGBA at 16 bits gives 8,
    // palette at 4 bits gives 1.
    image.pixel_bytes = std::max<std::size_t>(1, static_cast<std::size_t>(channels(geometry.colour_type) *
                                                                          geometry.bit_depth / 8));
    std::size_t at = 0;
    std::vector<Pass> passes = passes_of(geometry);
    for (std::size_t p = 0; p < passes.size(); ++p) {
        if (passes[p].width == 0) {
            continue;
        }
        auto size = static_cast<std::size_t>(row_bytes(passes[p].width, geometry));
        for (std::uint32_t y = 0; y < passes[p].height; ++y) {
            PngRow row;
            row.pass = static_cast<int>(p);
            row.bytes.assign(size, '\0');
            // Rows beyond the end of the data keep zero bytes and their default filter, and a row
            // cut short keeps zeros after the cut.
            if (at < filtered.size()) {
                row.filter = static_cast<std::uint8_t>(filtered[at]);
                std::string_view present = filtered.substr(at + 1, size);
                std::copy(present.begin(), present.end(), row.bytes.begin());
            }
            // at advances by the full row size even after the data runs out, so every later row is
            // out of range too.
            at += 1 + size;
            image.rows.push_back(std::move(row));
        }
    }
    return image;
}

std::string filtered_bytes(const ImageRows& image) {
    std::string bytes;
    for (const PngRow& row : image.rows) {
        bytes += static_cast<char>(row.filter);
        bytes += row.bytes;
    }
    return bytes;
}

void unfilter(ImageRows& image) {
    std::vector<std::string> raw(image.rows.size());
    each_row_with_prior(image, raw, [&](std::size_t r, const std::string& prior) {
        PngRow& row = image.rows[r];
        raw[r] = row.bytes;
        for (std::size_t i = 0; i < raw[r].size(); ++i) {
            // Adds the prediction, wrapping mod 256. raw[r] is updated in place, so left-neighbour
            // reads at i - back already see unfiltered bytes.
            raw[r][i] = static_cast<char>(row.bytes[i] + predict(row.filter, raw[r], prior, i, image.pixel_bytes));
        }
    });
    for (std::size_t r = 0; r < image.rows.size(); ++r) {
        image.rows[r].bytes = std::move(raw[r]);
    }
}

// Filters each row with its own filter type, predicting only from the untouched raw copies, so
// refilter undoes unfilter for the same filter types.
void refilter(ImageRows& image) {
    std::vector<std::string> raw(image.rows.size());
    for (std::size_t r = 0; r < image.rows.size(); ++r) {
        raw[r] = image.rows[r].bytes;
    }
    each_row_with_prior(image, raw, [&](std::size_t r, const std::string& prior) {
        PngRow& row = image.rows[r];
        for (std::size_t i = 0; i < raw[r].size(); ++i) {
            row.bytes[i] = static_cast<char>(raw[r][i] - predict(row.filter, raw[r], prior, i, image.pixel_bytes));
        }
    });
}

// Inflates up to limit bytes. A failed init gives empty output, and a corrupt stream returns
// whatever was inflated before the error.
std::string inflate_bytes(std::string_view stream, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return {};
    }
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    // Stops at stream end, on any error status, or once limit is reached; the output can overshoot
    // by up to one buffer before the final cut.
    while (status == Z_OK && out.size() < limit) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (z.avail_out == sizeof buffer && status == Z_OK) {
            break;  // no progress: the stream ends early
        }
    }
    inflateEnd(&z);
    out.resize(std::min(out.size(), limit));
    return out;
}

std::string deflate_bytes(std::string_view raw, int level, int window_bits, int strategy) {
    z_stream z{};
    // window_bits and strategy go straight to zlib, so negative window bits give a raw deflate
    // stream with no zlib header.
    if (deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, strategy) != Z_OK) {
        return {};
    }
    // deflateBound sizes the buffer so one Z_FINISH call can finish; any status other than
    // Z_STREAM_END returns empty.
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(status == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

// Wraps raw in uncompressed stored blocks of at most 65535 bytes. Each block begins with a
// final-block flag byte, its length and the one's complement of that length, both low byte first.
std::string zlib_stored(const std::string& raw) {
    std::string out("\x78\x01", 2);
    std::size_t at = 0;
    // A do-while, so empty input still gets one final empty block.
    do {
        std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    // a and b are raw's Adler-32 sums, appended big-endian with b in the high half.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    return out + be32(b << 16 | a);
}

}  // namespace testkit
