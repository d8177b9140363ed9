// PNG files mutated chunk by chunk: IHDR fields, the palette's length, chunk
// types and order, the image data (inflated, cut into filtered rows, changed,
// deflated again and split into IDAT chunks anew), chunk data bytes; then
// written with right lengths and CRCs, or with one of them wrong, or cut.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "picture_mutator.h"
#include "testkit/byte_order.h"
#include "testkit/png_rows.h"

namespace tileconv::fuzz {

// The test kit's PNG chunk and row tools and its byte order helpers.
using namespace testkit;

namespace {

// Image data rebuilt only up to this size, so that one mutation stays quick.
constexpr std::uint64_t kMaxRebuiltImage = std::uint64_t{1} << 20;

// The values fields are set to: edges of the cell grid, of the bit depths and
// of the integer types.
constexpr std::uint32_t kSizes[] = {0,   1,   2,    3,    7,     8,     9,          15,         16,
                                    17,  23,  24,   31,   32,    33,    64,         100,        255,
                                    256, 257, 1000, 4096, 40000, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr int kDepths[] = {1, 2, 4, 8, 8, 16, 0, 3, 5, 7, 32};
constexpr int kColourTypes[] = {3, 3, 3, 3, 0, 2, 4, 6, 1, 5, 7};
constexpr const char* kChunkTypes[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "bKGD", "tEXt", "zTXt", "iTXt",
                                       "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "pHYs", "tIME", "hIST", "sPLT",
                                       "eXIf", "oFFs", "cRIT", "zzZz", "IDAt", "iDAT", "PLTe", "IHDr"};

std::size_t idat_first(const PngParts& png) {
    for (std::size_t i = 0; i < png.chunks.size(); ++i) {
        if (png.chunks[i].type == "IDAT") {
            return i;
        }
    }
    return png.chunks.size();
}

std::uint32_t near_or_edge(std::uint32_t value, Chooser& choose) {
    if (choose.one_in(2)) {
        return choose.pick(kSizes);
    }
    std::uint32_t step = 1 + static_cast<std::uint32_t>(choose.below(8));
    return choose.one_in(2) ? value + step : value - step;
}

// The IDAT chunks' data joined (all of them, wherever they are), and the
// chunk list without them, with the place the first one had.
std::string take_image_data(PngParts& png, std::size_t& place) {
    place = idat_first(png);
    std::string data;
    std::vector<PngChunk> kept;
    for (PngChunk& chunk : png.chunks) {
        if (chunk.type == "IDAT") {
            data += chunk.data;
        } else {
            kept.push_back(std::move(chunk));
        }
    }
    png.chunks = std::move(kept);
    if (place > png.chunks.size()) {
        place = png.chunks.size();
    }
    return data;
}

// `stream` split into IDAT chunks at random points (empty ones too), put at
// `place`.
void put_image_data(PngParts& png, std::size_t place, std::string_view stream, Chooser& choose) {
    std::size_t pieces = choose.one_in(2) ? 1 : 1 + choose.below(6);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < pieces; ++i) {
        cuts.push_back(choose.below(stream.size() + 1));
    }
    cuts.push_back(stream.size());
    std::sort(cuts.begin(), cuts.end());
    std::vector<PngChunk> idats;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        idats.push_back({"IDAT", std::string(stream.substr(from, cut - from))});
        from = cut;
    }
    png.chunks.insert(png.chunks.begin() + static_cast<std::ptrdiff_t>(place), idats.begin(), idats.end());
}

// A zlib stream of the filtered rows, made with varied settings; now and
// then damaged: cut, with a wrong checksum, or followed by more bytes.
std::string compress_rows(const ImageRows& image, Chooser& choose) {
    constexpr int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    int level = static_cast<int>(choose.below(10));
    int window_bits = 9 + static_cast<int>(choose.below(7));
    std::string stream = deflate_bytes(filtered_bytes(image), level, window_bits, choose.pick(kStrategies));
    if (stream.empty() || !choose.one_in(8)) {
        return stream;
    }
    switch (choose.below(4)) {
        case 0:
            stream.resize(choose.below(stream.size()));
            break;
        case 1:
            stream.back() = static_cast<char>(stream.back() ^ 1);  // the Adler-32
            break;
        case 2:
            stream += std::string(1 + choose.below(8), static_cast<char>(choose.any_byte()));
            break;
        default:
            stream[1] = static_cast<char>(stream[1] | 0x20);  // a preset dictionary
            break;
    }
    return stream;
}

// Raw rows for `geometry`, their bytes taken in turn from `source` (zeros
// when it is empty), each with a filter type of its own or one for all.
ImageRows fresh_rows(const PngGeometry& geometry, std::string_view source, Chooser& choose) {
    ImageRows image = rows_of({}, geometry);
    std::size_t at = 0;
    bool one_filter = choose.one_in(2);
    std::uint8_t filter = static_cast<std::uint8_t>(choose.below(5));
    for (PngRow& row : image.rows) {
        for (char& byte : row.bytes) {
            byte = source.empty() ? '\0' : source[at++ % source.size()];
        }
        row.filter = one_filter ? filter : static_cast<std::uint8_t>(choose.below(5));
    }
    return image;
}

// One change to the picture's rows, raw or filtered.
void change_rows(ImageRows& image, Chooser& choose, ByteMutator bytes) {
    if (image.rows.empty()) {
        return;
    }
    PngRow& row = image.rows[choose.below(image.rows.size())];
    switch (choose.below(5)) {
        case 0:  // other filters, the same pixels
            unfilter(image);
            for (PngRow& each : image.rows) {
                each.filter = static_cast<std::uint8_t>(choose.below(5));
            }
            refilter(image);
            break;
        case 1:  // a filter type that does not exist
            row.filter = static_cast<std::uint8_t>(5 + choose.below(251));
            break;
        case 2: {  // other pixels in one row, its filter kept
            std::size_t size = row.bytes.size();
            if (size > 0) {
                unfilter(image);
                row.bytes.resize(bytes(reinterpret_cast<std::uint8_t*>(row.bytes.data()), size, size));
                row.bytes.resize(size, '\0');
                refilter(image);
            }
            break;
        }
        case 3:  // fewer rows than the picture has
            image.rows.resize(choose.below(image.rows.size()));
            break;
        default:  // one pixel byte anywhere, filtered as it stands
            if (!row.bytes.empty()) {
                row.bytes[choose.below(row.bytes.size())] = static_cast<char>(choose.any_byte());
            }
            break;
    }
}

// Inflates the image data, changes its rows (or makes new rows when
// `new_rows`, as after a change of size), deflates them again and puts them
// back in new IDAT chunks.
void rebuild_image_data(PngParts& png, bool new_rows, Chooser& choose, ByteMutator bytes) {
    PngGeometry geometry;
    if (!geometry_of(png, geometry) || filtered_size(geometry) > kMaxRebuiltImage) {
        return;
    }
    std::size_t place = 0;
    std::string filtered = inflate_bytes(take_image_data(png, place), kMaxRebuiltImage);
    ImageRows image;
    if (new_rows) {
        image = fresh_rows(geometry, filtered, choose);
        refilter(image);
    } else {
        image = rows_of(filtered, geometry);
        change_rows(image, choose, bytes);
    }
    if (choose.one_in(16)) {
        image.rows.push_back(PngRow{0, 0, std::string(1 + choose.below(16), '\0')});  // data past the last row
    }
    put_image_data(png, place, compress_rows(image, choose), choose);
}

void mutate_ihdr(PngParts& png, Chooser& choose, ByteMutator bytes) {
    PngGeometry geometry;
    if (!geometry_of(png, geometry)) {
        geometry.width = geometry.height = 16;
    }
    switch (choose.below(7)) {
        case 0:
            geometry.width = near_or_edge(geometry.width, choose);
            break;
        case 6:  // a header of another kind altogether
            geometry.width = near_or_edge(geometry.width, choose);
            geometry.height = near_or_edge(geometry.height, choose);
            geometry.bit_depth = choose.pick(kDepths);
            geometry.colour_type = choose.pick(kColourTypes);
            break;
        case 1:
            geometry.height = near_or_edge(geometry.height, choose);
            break;
        case 2:
            geometry.bit_depth = choose.pick(kDepths);
            break;
        case 3:
            geometry.colour_type = choose.pick(kColourTypes);
            break;
        case 4:
            geometry.interlaced = !geometry.interlaced;
            break;
        default: {  // compression, filter method, or interlace method other than 0 and 1
            set_geometry(png, geometry);
            std::size_t field = 10 + choose.below(3);
            png.chunks[0].data[field] = static_cast<char>(choose.one_in(2) ? 1 : choose.any_byte());
            return;
        }
    }
    set_geometry(png, geometry);
    if (!choose.one_in(4)) {
        rebuild_image_data(png, true, choose, bytes);  // image data that fits the new header
    }
}

// A palette of another length: as many entries as the depth indexes, one
// more or less, none, too many, or a length that is no multiple of 3.
void mutate_palette(PngParts& png, Chooser& choose) {
    PngGeometry geometry;
    geometry_of(png, geometry);
    std::size_t indexed = geometry.bit_depth >= 1 && geometry.bit_depth <= 8 ? std::size_t{1} << geometry.bit_depth
                                                                             : 256;
    const std::size_t entries[] = {
        0, 1, 2, 15, 16, 17, 255, 256, 257, indexed - 1, indexed, indexed + 1, indexed + 1 + choose.below(256)};
    std::size_t length = 3 * choose.pick(entries);
    if (choose.one_in(8)) {
        length += 1 + choose.below(2);
    }
    auto found =
        std::find_if(png.chunks.begin(), png.chunks.end(), [](const PngChunk& c) { return c.type == "PLTE"; });
    if (found == png.chunks.end()) {
        found = png.chunks.insert(png.chunks.begin() + std::min<std::ptrdiff_t>(1, std::ssize(png.chunks)),
                                  PngChunk{"PLTE", ""});
    }
    std::string& data = found->data;
    std::size_t old = data.size();
    data.resize(length);
    for (std::size_t i = old; i < length; ++i) {
        data[i] = static_cast<char>(choose.any_byte());
    }
}

void mutate_chunk_type(PngParts& png, Chooser& choose) {
    if (png.chunks.empty()) {
        return;
    }
    std::string& type = png.chunks[choose.below(png.chunks.size())].type;
    if (choose.one_in(2)) {
        type = choose.pick(kChunkTypes);
    } else {
        // The case bits say ancillary, private, reserved and safe to copy.
        type[choose.below(4)] ^= choose.one_in(4) ? static_cast<char>(choose.any_byte()) : 0x20;
    }
}

PngChunk new_chunk(Chooser& choose) {
    switch (choose.below(6)) {
        case 0:
            return {"tEXt", std::string("Comment\0", 8) + std::string(choose.below(40), 'x')};
        case 1:
            return {"tRNS", std::string(choose.below(20), '\x80')};
        case 2:
            return {"IEND", ""};
        case 3:
            return {"IDAT", ""};
        case 4:
            return {"PLTE", std::string(3 * (1 + choose.below(20)), '\x40')};
        default:
            return {choose.pick(kChunkTypes), std::string(choose.below(16), '\x01')};
    }
}

// Swaps, moves, copies, removes or adds a chunk.
void mutate_order(PngParts& png, Chooser& choose) {
    std::vector<PngChunk>& chunks = png.chunks;
    std::size_t n = chunks.size();
    std::size_t i = choose.below(n);
    std::size_t j = choose.below(n);
    auto at = [&](std::size_t k) { return chunks.begin() + static_cast<std::ptrdiff_t>(k); };
    switch (n == 0 ? 4 : choose.below(5)) {
        case 0:
            std::swap(chunks[i], chunks[j]);
            break;
        case 1: {
            PngChunk moved = chunks[i];
            chunks.erase(at(i));
            chunks.insert(at(std::min(j, chunks.size())), std::move(moved));
            break;
        }
        case 2:
            chunks.insert(at(j), chunks[i]);
            break;
        case 3:
            chunks.erase(at(i));
            break;
        default:
            chunks.insert(at(choose.below(n + 1)), new_chunk(choose));
            break;
    }
}

void mutate_chunk_data(PngParts& png, std::size_t max_size, Chooser& choose, ByteMutator bytes) {
    if (png.chunks.empty()) {
        return;
    }
    std::string& data = png.chunks[choose.below(png.chunks.size())].data;
    std::size_t size = data.size();
    std::size_t room = std::max(size, std::min<std::size_t>(max_size, size + 64));
    data.resize(std::max<std::size_t>(room, 1));
    data.resize(bytes(reinterpret_cast<std::uint8_t*>(data.data()), size, room));
}

// Breaks the written file's framing: a chunk's length or CRC made wrong, the
// file cut, or bytes after its end.
std::string break_framing(const PngParts& png, Chooser& choose) {
    std::string file = join_png(png);
    std::vector<std::size_t> starts;
    std::size_t at = kPngSignature.size();
    for (const PngChunk& chunk : png.chunks) {
        starts.push_back(at);
        at += 12 + chunk.data.size();
    }
    std::size_t chunk = choose.below(starts.size());
    switch (starts.empty() ? 2 : choose.below(4)) {
        case 0: {
            std::size_t crc_at = starts[chunk] + 8 + png.chunks[chunk].data.size();
            file[crc_at + choose.below(4)] ^= static_cast<char>(1 + choose.below(255));
            break;
        }
        case 1: {
            std::uint32_t length = static_cast<std::uint32_t>(png.chunks[chunk].data.size());
            put_be32(file, starts[chunk], near_or_edge(length, choose));
            break;
        }
        case 2:
            file.resize(choose.below(file.size() + 1));
            break;
        default:
            file += std::string(1 + choose.below(32), static_cast<char>(choose.any_byte()));
            break;
    }
    return file;
}

}  // namespace

std::string mutate_png(std::string_view bytes_in, std::size_t max_size, Chooser& choose, ByteMutator bytes,
                       Framing& framing) {
    PngParts png;
    split_png(bytes_in, png);
    if (choose.one_in(4)) {
        png.tail.clear();  // a cut chunk left from an earlier mutation
    }
    framing = Framing::kSound;
    switch (choose.below(9)) {
        case 0:
            mutate_ihdr(png, choose, bytes);
            break;
        case 1:
            mutate_palette(png, choose);
            break;
        case 2:
            mutate_chunk_type(png, choose);
            break;
        case 3:
            mutate_order(png, choose);
            break;
        case 4:
        case 5:
            rebuild_image_data(png, false, choose, bytes);
            break;
        case 6: {  // the same image data in other IDAT pieces
            std::size_t place = 0;
            std::string stream = take_image_data(png, place);
            put_image_data(png, place, stream, choose);
            break;
        }
        case 7:
            mutate_chunk_data(png, max_size, choose, bytes);
            break;
        default:
            framing = Framing::kBroken;
            return break_framing(png, choose);
    }
    if (!png.tail.empty()) {
        framing = Framing::kBroken;
    }
    return join_png(png);
}

}  // namespace tileconv::fuzz
