// Decodes indexed PNG files to one byte per pixel and does nothing else: what
// the PNG library alone costs on a job's pictures, which the timing script
// sets beside the tool's time on the same files.
//
// Usage: png_decode_only FILE...
// Each file is read whole with one read, as the tool reads a bitmap, then
// decoded (CRCs checked) and, below 8 bits per pixel, unpacked. Exit status
// 0, or 1 with a message on standard error when a file cannot be read or is
// not an indexed PNG.
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool read_file(const char* path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
        if (file != nullptr) {
            std::fclose(file);
        }
        return false;
    }
    long size = std::ftell(file);
    bool ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

// Spreads packed pixels of `depth` bits, left pixel in the high bits, to one
// byte each; works backwards so it can run in place.
void unpack_row(std::uint8_t* row, std::uint32_t width, int depth) {
    int per_byte = 8 / depth;
    unsigned mask = (1u << depth) - 1;
    for (std::uint32_t x = width; x-- > 0;) {
        int shift = 8 - depth * (static_cast<int>(x % static_cast<std::uint32_t>(per_byte)) + 1);
        row[x] = static_cast<std::uint8_t>((row[x / static_cast<std::uint32_t>(per_byte)] >> shift) & mask);
    }
}

// Returns an error text, or nullptr when the file decoded.
const char* decode(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels) {
    spng_ctx* context = spng_ctx_new(0);
    if (context == nullptr) {
        return "out of memory";
    }
    spng_ihdr header{};
    std::size_t size = 0;
    int error = spng_set_png_buffer(context, bytes.data(), bytes.size());
    if (error == 0) {
        error = spng_get_ihdr(context, &header);
    }
    if (error == 0 && header.color_type != SPNG_COLOR_TYPE_INDEXED) {
        spng_ctx_free(context);
        return "not an indexed PNG";
    }
    if (error == 0) {
        error = spng_decoded_image_size(context, SPNG_FMT_PNG, &size);
    }
    if (error == 0) {
        // Room for one byte per pixel, past the packed rows the library writes.
        std::size_t unpacked = static_cast<std::size_t>(header.width) * header.height;
        pixels.resize(size > unpacked ? size : unpacked);
        error = spng_decode_image(context, pixels.data(), size, SPNG_FMT_PNG, 0);
    }
    spng_ctx_free(context);
    if (error != 0) {
        return spng_strerror(error);
    }
    if (header.bit_depth < 8) {
        std::size_t stride = size / header.height;
        // Rows move down to one byte per pixel from the last, so none is
        // overwritten before it is unpacked.
        for (std::uint32_t y = header.height; y-- > 0;) {
            std::uint8_t* to = pixels.data() + static_cast<std::size_t>(y) * header.width;
            const std::uint8_t* from = pixels.data() + y * stride;
            std::memmove(to, from, stride);
            unpack_row(to, header.width, header.bit_depth);
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_decode_only FILE...\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> pixels;
    for (int i = 1; i < argc; ++i) {
        if (!read_file(argv[i], bytes)) {
            std::fprintf(stderr, "png_decode_only: %s: cannot read\n", argv[i]);
            return 1;
        }
        if (const char* error = decode(bytes, pixels)) {
            std::fprintf(stderr, "png_decode_only: %s: %s\n", argv[i], error);
            return 1;
        }
    }
    return 0;
}
