#include "bitmap/png_reader.h"

#include <spng.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace tileconv {

namespace {

constexpr std::uint8_t kSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kReadBufferSize = std::size_t{64} << 10;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;  // the standard's limit
constexpr std::int64_t kChunkFrame = 12;                // length, type and CRC
constexpr std::int64_t kDeflateBytesPerFileByte = 1032;
constexpr std::int64_t kBombSlack = std::int64_t{1} << 20;
constexpr std::uint8_t kIndexed = 3;

std::uint32_t big_endian_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void put_big_endian_u32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

bool is_type(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

enum class FeedState { kOk, kEnd, kReadError, kBroken };

// The file as libspng sees it, read through one small buffer.
// libspng is stricter than the tool wants in two ways, which this feed
// smooths over before libspng sees the bytes,
//   - ancillary chunks after IHDR are skipped whole (only checked to be in
//     the file), so libspng neither keeps them in memory nor judges them;
//   - a PLTE with more entries than the bit depth can index, which the
//     standard forbids but encoders write, is handed over cut to 2^depth
//     entries with a new CRC, once its own CRC has been checked. The entries
//     cut off are ones the colour words leave at 0x0000 anyway.
// and less strict in one, which the feed adds: a second PLTE, which libspng
// 0.7.3 takes in place of the first, makes the file broken.
// It also remembers where the chunk libspng is in began, for the check of the
// image data's last chunks that libspng does not read.
class ChunkFeed {
public:
    // Allocates the buffer here, so that nothing throws inside libspng. A
    // file held in memory is read where it lies.
    explicit ChunkFeed(const PictureFile& file)
        : fd_(file.fd),
          read_at_(file.read_at),
          memory_(file.memory),
          file_size_(file.size),
          buffer_(file.memory != nullptr ? 0 : kReadBufferSize) {}

    static int read(spng_ctx* /*ctx*/, void* user, void* dest, std::size_t length) {
        auto* feed = static_cast<ChunkFeed*>(user);
        FeedState state = feed->deliver(static_cast<std::uint8_t*>(dest), length);
        if (state == FeedState::kOk) {
            return 0;
        }
        feed->state_ = state;
        return state == FeedState::kEnd ? SPNG_IO_EOF : SPNG_IO_ERROR;  // kBroken too
    }

    FeedState state() const { return state_; }
    std::int64_t chunk_start() const { return chunk_start_; }
    bool chunk_is_idat() const { return chunk_is_idat_; }

    // Hands the file's bytes [at, at + count) to `use(pointer, size)` piece
    // by piece, refilling the buffer from the file as needed.
    template <class Use>
    FeedState visit(std::int64_t at, std::int64_t count, Use&& use) {
        while (count > 0) {
            std::int64_t buffer_end = buffer_at_ + static_cast<std::int64_t>(buffer_size_);
            if (at >= buffer_at_ && at < buffer_end) {
                std::int64_t n = std::min(count, buffer_end - at);
                use(view_ + (at - buffer_at_), static_cast<std::size_t>(n));
                at += n;
                count -= n;
                continue;
            }
            FeedState state = fill(at);
            if (state != FeedState::kOk) {
                return state;
            }
        }
        return FeedState::kOk;
    }

    FeedState copy(std::int64_t at, std::int64_t count, std::uint8_t* out) {
        return visit(at, count, [&out](const std::uint8_t* p, std::size_t n) {
            std::memcpy(out, p, n);
            out += n;
        });
    }

private:
    FeedState fill(std::int64_t at) {
        if (at >= file_size_) {
            return FeedState::kEnd;
        }
        if (memory_ != nullptr) {
            buffer_at_ = at;
            buffer_size_ = static_cast<std::size_t>(file_size_ - at);
            view_ = memory_ + at;
            return FeedState::kOk;
        }
        auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), file_size_ - at));
        ssize_t got = 0;
        do {
            got = read_at_(fd_, buffer_.data(), want, static_cast<off_t>(at));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            return FeedState::kReadError;
        }
        if (got == 0) {
            return FeedState::kEnd;  // the file is shorter than it was
        }
        buffer_at_ = at;
        buffer_size_ = static_cast<std::size_t>(got);
        view_ = buffer_.data();
        return FeedState::kOk;
    }

    FeedState deliver(std::uint8_t* dest, std::size_t length) {
        while (length > 0) {
            if (replaced_at_ < replaced_size_) {
                std::size_t n = std::min(length, replaced_size_ - replaced_at_);
                std::memcpy(dest, replaced_.data() + replaced_at_, n);
                replaced_at_ += n;
                dest += n;
                length -= n;
                continue;
            }
            if (left_ == 0) {
                FeedState state = next_chunk();
                if (state != FeedState::kOk) {
                    return state;
                }
                continue;
            }
            std::int64_t n = std::min(static_cast<std::int64_t>(length), left_);
            FeedState state = copy(position_, n, dest);
            if (state != FeedState::kOk) {
                return state;
            }
            position_ += n;
            left_ -= n;
            dest += n;
            length -= static_cast<std::size_t>(n);
        }
        return FeedState::kOk;
    }

    // At a chunk boundary: skips ancillary chunks and sets up the next chunk
    // libspng gets.
    FeedState next_chunk() {
        for (;;) {
            std::uint8_t head[8];
            FeedState state = copy(position_, 8, head);
            if (state != FeedState::kOk) {
                return state;
            }
            std::uint32_t length = big_endian_u32(head);
            const std::uint8_t* type = head + 4;
            bool first = chunks_seen_++ == 0;
            if (first && is_type(type, "IHDR") && length == 13) {
                std::uint8_t depth = 0;
                if (copy(position_ + 16, 1, &depth) == FeedState::kOk) {
                    bit_depth_ = depth;
                }
            }
            bool ancillary = (type[0] & 0x20) != 0;
            if (!first && ancillary && length <= kMaxChunkLength) {
                std::int64_t end = position_ + kChunkFrame + length;
                if (end > file_size_) {
                    return FeedState::kEnd;
                }
                position_ = end;
                continue;
            }
            chunk_start_ = position_;
            chunk_is_idat_ = is_type(type, "IDAT");
            if (is_type(type, "PLTE") && palettes_seen_++ > 0) {
                return FeedState::kBroken;
            }
            if (is_type(type, "PLTE") && (bit_depth_ == 1 || bit_depth_ == 2 || bit_depth_ == 4) &&
                length % 3 == 0 && length / 3 <= 256 && length / 3 > (1u << bit_depth_)) {
                return cut_palette(length);
            }
            left_ = kChunkFrame + length;
            return FeedState::kOk;
        }
    }

    FeedState cut_palette(std::uint32_t length) {
        std::int64_t size = kChunkFrame + length;
        FeedState state = copy(position_, size, replaced_.data());
        if (state != FeedState::kOk) {
            return state;
        }
        std::uint32_t stored_crc = big_endian_u32(replaced_.data() + 8 + length);
        if (crc32(0, replaced_.data() + 4, 4 + length) != stored_crc) {
            left_ = size;  // libspng finds the wrong CRC itself
            return FeedState::kOk;
        }
        std::uint32_t kept = 3u << bit_depth_;
        put_big_endian_u32(replaced_.data(), kept);
        put_big_endian_u32(replaced_.data() + 8 + kept,
                           static_cast<std::uint32_t>(crc32(0, replaced_.data() + 4, 4 + kept)));
        replaced_size_ = kChunkFrame + kept;
        replaced_at_ = 0;
        position_ += size;
        return FeedState::kOk;
    }

    int fd_;
    ReadAt read_at_;
    const std::uint8_t* memory_;
    std::int64_t file_size_;
    std::vector<std::uint8_t> buffer_;
    // The bytes in hand: file bytes [buffer_at_, buffer_at_ + buffer_size_)
    // at view_, in the buffer or in the file's memory.
    const std::uint8_t* view_ = nullptr;
    std::int64_t buffer_at_ = 0;
    std::size_t buffer_size_ = 0;
    std::int64_t position_ = 0;        // the next file byte libspng gets
    std::int64_t left_ = kPngSignatureSize;  // bytes left of the current chunk (the signature first)
    std::array<std::uint8_t, kChunkFrame + 3 * 256> replaced_{};
    std::size_t replaced_size_ = 0;
    std::size_t replaced_at_ = 0;
    int chunks_seen_ = 0;
    int palettes_seen_ = 0;
    int bit_depth_ = 0;
    std::int64_t chunk_start_ = -1;
    bool chunk_is_idat_ = false;
    FeedState state_ = FeedState::kOk;
};

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

Reason reason_for(int error, const ChunkFeed& feed) {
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
            return Reason::kOutOfMemory;
        default:
            return Reason::kBroken;
    }
}

// A decoder reading `fd` through a feed; libspng checks the CRCs of critical
// chunks and the zlib stream's checksum.
Reason open_decoder(const PictureFile& file, std::unique_ptr<ChunkFeed>& feed, Context& ctx) {
    feed = std::make_unique<ChunkFeed>(file);
    ctx.reset(spng_ctx_new(0));
    if (ctx == nullptr) {
        return Reason::kOutOfMemory;
    }
    int error = spng_set_png_stream(ctx.get(), &ChunkFeed::read, feed.get());
    if (error == SPNG_OK) {
        error = spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    }
    return error == SPNG_OK ? Reason::kNone : reason_for(error, *feed);
}

std::int64_t bytes_per_row(std::int64_t pixels, int bit_depth) {
    return (pixels * bit_depth + 7) / 8;
}

// Adam7: the first column and the column step of each pass.
constexpr std::int64_t kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::int64_t kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// Puts the pixels of one decoded scanline (pixel k at picture column
// first + k * step) that fall inside the window's columns into `out`, the
// window row.
void place_scanline(const std::uint8_t* line, std::int64_t line_pixels, int bit_depth,
                    std::int64_t first, std::int64_t step, const PictureWindow& window,
                    std::uint8_t* out) {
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

// libspng stops reading once the last row is out, before the CRC of the IDAT
// chunk it is in and before any IDAT chunk after it. Those chunks must still
// be whole and sound; what follows the last IDAT chunk is not needed.
Reason check_last_idat_chunks(ChunkFeed& feed) {
    if (!feed.chunk_is_idat()) {
        return Reason::kNone;
    }
    std::int64_t at = feed.chunk_start();
    for (bool first = true;; first = false) {
        std::uint8_t head[8];
        FeedState state = feed.copy(at, 8, head);
        if (state == FeedState::kReadError) {
            return Reason::kNotFound;
        }
        if (state == FeedState::kEnd) {
            // A chunk header cut short after an IDAT chunk: whatever it was,
            // the image data before it is whole.
            return first ? Reason::kCutShort : Reason::kNone;
        }
        if (!is_type(head + 4, "IDAT")) {
            return Reason::kNone;
        }
        std::uint32_t length = big_endian_u32(head);
        if (length > kMaxChunkLength) {
            return Reason::kBroken;
        }
        uLong crc = crc32(0, head + 4, 4);
        state = feed.visit(at + 8, length, [&crc](const std::uint8_t* p, std::size_t n) {
            crc = crc32_z(crc, p, n);
        });
        std::uint8_t stored[4];
        if (state == FeedState::kOk) {
            state = feed.copy(at + 8 + length, 4, stored);
        }
        if (state == FeedState::kEnd) {
            return Reason::kCutShort;
        }
        if (state != FeedState::kOk) {
            return Reason::kNotFound;
        }
        if (big_endian_u32(stored) != crc) {
            return Reason::kBroken;
        }
        at += kChunkFrame + length;
    }
}

}  // namespace

bool has_png_signature(const std::uint8_t* bytes, std::size_t size) {
    return size >= kPngSignatureSize && std::memcmp(bytes, kSignature, kPngSignatureSize) == 0;
}

Reason read_png_header(const PictureFile& file, PngHeader& header) {
    header = PngHeader{};
    try {
        std::unique_ptr<ChunkFeed> feed;
        Context ctx;
        Reason reason = open_decoder(file, feed, ctx);
        if (reason != Reason::kNone) {
            return reason;
        }
        spng_ihdr ihdr{};
        int error = spng_get_ihdr(ctx.get(), &ihdr);
        if (error != SPNG_OK) {
            return reason_for(error, *feed);
        }
        header.width = ihdr.width;
        header.height = ihdr.height;
        header.bit_depth = ihdr.bit_depth;
        header.colour_type = ihdr.color_type;
        header.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
        if (ihdr.color_type != kIndexed) {
            return Reason::kNot256Colours;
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
    } catch (const std::bad_alloc&) {
        return Reason::kOutOfMemory;
    }
}

std::int64_t png_filtered_size(const PngHeader& header) {
    return header.height * (1 + bytes_per_row(header.width, header.bit_depth));
}

bool png_exceeds_file(const PngHeader& header, std::int64_t file_size) {
    return png_filtered_size(header) > kDeflateBytesPerFileByte * file_size + kBombSlack;
}

Reason decode_png_window(const PictureFile& file, const PngHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels) {
    if (window.first_row < 0 || window.rows < 0 || window.first_column < 0 || window.columns < 0 ||
        window.first_row + window.rows > header.height ||
        window.first_column + window.columns > header.width) {
        return Reason::kOutsidePicture;
    }
    if (png_exceeds_file(header, file.size)) {
        return Reason::kCutShort;
    }
    try {
        pixels.resize(static_cast<std::size_t>(window.rows * window.columns));
        std::unique_ptr<ChunkFeed> feed;
        Context ctx;
        Reason reason = open_decoder(file, feed, ctx);
        if (reason != Reason::kNone) {
            return reason;
        }
        int error = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
        if (error != SPNG_OK) {
            return reason_for(error, *feed);
        }
        spng_ihdr ihdr{};
        error = spng_get_ihdr(ctx.get(), &ihdr);
        if (error != SPNG_OK) {
            return reason_for(error, *feed);
        }
        if (ihdr.width != header.width || ihdr.height != header.height ||
            ihdr.bit_depth != header.bit_depth || ihdr.color_type != header.colour_type ||
            (ihdr.interlace_method != SPNG_INTERLACE_NONE) != header.interlaced) {
            return Reason::kBroken;  // not the file the header came from
        }
        std::vector<std::uint8_t> line(static_cast<std::size_t>(bytes_per_row(header.width, header.bit_depth)));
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
            std::int64_t y = row.row_num;
            if (y >= window.first_row && y < window.first_row + window.rows) {
                int pass = header.interlaced ? row.pass : 6;  // pass 6 takes every column
                std::int64_t first = kPassFirstColumn[pass];
                std::int64_t step = kPassColumnStep[pass];
                std::int64_t line_pixels = (header.width - first + step - 1) / step;
                place_scanline(line.data(), line_pixels, header.bit_depth, first, step, window,
                               pixels.data() + (y - window.first_row) * window.columns);
            }
            if (error == SPNG_EOI) {
                break;
            }
        }
        return check_last_idat_chunks(*feed);
    } catch (const std::bad_alloc&) {
        return Reason::kOutOfMemory;
    }
}

Reason read_png_header(int fd, std::int64_t file_size, PngHeader& header) {
    return read_png_header(PictureFile{fd, nullptr, file_size}, header);
}

Reason decode_png_window(int fd, std::int64_t file_size, const PngHeader& header, const PictureWindow& window,
                         std::vector<std::uint8_t>& pixels) {
    return decode_png_window(PictureFile{fd, nullptr, file_size}, header, window, pixels);
}

Reason judge_png(const PngHeader& header, const JobRecord& record) {
    CellSpan span = cell_span(record);
    if (span.columns == 0) {
        return Reason::kNone;  // nothing of the picture is read
    }
    return cells_inside(header.width, header.height, record, span) ? Reason::kNone : Reason::kOutsidePicture;
}

Reason prepare_png(const PictureFile& file, const PngHeader& header, const JobRecord& record,
                   PictureBuffers& buffers, PictureView& view) {
    view = PictureView{};
    std::copy(std::begin(header.colours), std::end(header.colours), std::begin(view.colours));
    view.band = &buffers.band;
    CellSpan span = cell_span(record);
    if (span.columns == 0) {
        return Reason::kNone;  // no pixel is read
    }
    view.cell_columns = span.columns;
    view.cell_rows = span.rows;
    PictureWindow window{record.y, 8 * span.rows, record.x, 8 * span.columns};
    Reason decoded = decode_png_window(file, header, window, buffers.window);
    if (decoded != Reason::kNone) {
        return decoded;
    }
    // The window holds the cells' rows top row first.
    view_decoded_window(buffers, window.rows, window.columns, false, view);
    return Reason::kNone;
}

}  // namespace tileconv
