/*
 * Splits PNG bytes into chunks and joins chunks back into files, recomputing each length and the
 * zlib CRC-32 on output. split_png walks the length fields from just after the signature and stops
 * at the first chunk that does not fit, keeping the remaining bytes as the tail. join_png and
 * png_file rebuild files through png_chunk. png_chunk_offset and flip_png_byte walk the same
 * length fields over a finished file to find or alter one chunk.
 */
#include "testkit/png_chunks.h"

#include <zlib.h>

#include "testkit/byte_order.h"

namespace testkit {

namespace {

constexpr std::size_t kChunkFrame = 12;  // length, type and CRC

}  // namespace

bool split_png(std::string_view bytes, PngParts& png) {
    png = PngParts{};
    if (!bytes.starts_with(kPngSignature)) {
        return false;
    }
    std::size_t at = kPngSignature.size();
    // A chunk frame needs at least 12 bytes; a length reaching past the end stops the walk, so a
    // cut chunk lands whole in tail.
    while (bytes.size() - at >= kChunkFrame) {
        std::uint32_t length = get_be32(bytes, at);
        if (length > bytes.size() - at - kChunkFrame) {
            break;
        }
        png.chunks.push_back({std::string(bytes.substr(at + 4, 4)), std::string(bytes.substr(at + 8, length))});
        at += kChunkFrame + length;
    }
    png.tail = bytes.substr(at);
    return true;
}

std::uint32_t png_crc(const PngChunk& chunk) {
    // The CRC covers the type and then the data, never the length field.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), static_cast<uInt>(chunk.type.size()));
    return static_cast<std::uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.data.data()), chunk.data.size()));
}

std::string png_chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(png_crc({type, data}));
}

std::string join_png(const PngParts& png) { return png_file(png.chunks) + png.tail; }

std::vector<PngChunk> png_chunks(std::string_view png) {
    PngParts parts;
    // A file without the signature yields no chunks, because split_png resets the parts before it
    // checks.
    split_png(png, parts);
    return parts.chunks;
}

std::string png_file(const std::vector<PngChunk>& chunks) {
    std::string bytes(kPngSignature);
    for (const PngChunk& chunk : chunks) {
        bytes += png_chunk(chunk.type, chunk.data);
    }
    return bytes;
}

std::size_t png_chunk_offset(const std::string& png, const std::string& type, int nth) {
    std::size_t at = kPngSignature.size();
    while (at + 8 <= png.size()) {
        // nth counts down only on matching types, so nth = 1 returns the second chunk of that
        // type.
        if (png.compare(at + 4, 4, type) == 0 && nth-- == 0) {
            return at;
        }
        at += kChunkFrame + static_cast<std::size_t>(get_be32(png, at));
    }
    return std::string::npos;
}

std::string flip_png_byte(std::string png, std::size_t at, std::uint8_t mask, bool fix_crc) {
    png.at(at) = static_cast<char>(png[at] ^ mask);
    if (!fix_crc) {
        return png;
    }
    std::size_t chunk = kPngSignature.size();
    while (chunk + kChunkFrame <= png.size()) {
        std::size_t length = get_be32(png, chunk);
        std::size_t end = chunk + kChunkFrame + length;
        // Stops at the first frame that reaches past at. Lengths are read after the flip, so a
        // flipped length byte changes which frame matches, and a frame running past the file end
        // gets no new CRC.
        if (at < end) {
            if (end <= png.size()) {
                put_be32(png, end - 4, png_crc({png.substr(chunk + 4, 4), png.substr(chunk + 8, length)}));
            }
            break;
        }
        chunk = end;
    }
    return png;
}

std::string ihdr_data(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace,
                      int compression, int filter) {
    // The bytes follow IHDR order with interlace last, even though interlace is this function's
    // fifth parameter.
    return be32(width) + be32(height) + static_cast<char>(bit_depth) + static_cast<char>(colour_type) +
           static_cast<char>(compression) + static_cast<char>(filter) + static_cast<char>(interlace);
}

}  // namespace testkit
