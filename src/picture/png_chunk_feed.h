// The feed through which libspng reads a PNG file: chunk by chunk, with the
// few changes the tool wants before libspng sees the bytes (see ChunkFeed).
#pragma once

#include <spng.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "file.h"
#include "png_picture.h"
#include "tileconv/reason.h"

namespace tileconv {

inline constexpr std::int64_t kChunkFrame = 12;  // length, type and CRC
inline constexpr std::size_t kFeedBufferSize = std::size_t{64} << 10;

inline std::uint32_t big_endian_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

enum class FeedState { kOk, kEnd, kReadError, kBroken };


// The file as libspng sees it, read at offsets through one small buffer.
// libspng is stricter than the tool wants in two ways, which this feed
// smooths over before libspng sees the bytes,
//   - ancillary chunks after IHDR are skipped whole (only checked to be in
//     the file), so libspng neither keeps them in memory nor judges them;
//   - except that a grey or RGB picture's tRNS is noted (see
//     has_transparent_colour);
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
        : file_(file.file),
          read_at_(file.read_at),
          memory_(file.memory),
          file_size_(file.size),
          buffer_(file.memory != nullptr ? 0 : kFeedBufferSize) {}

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
    int ihdr_colour_type() const { return colour_type_; }
    std::int64_t file_size() const { return file_size_; }  // as the file was opened
    std::int64_t chunk_start() const { return chunk_start_; }
    bool chunk_is_idat() const { return chunk_is_idat_; }
    // The colour a grey (type 0) or RGB (type 2) picture's tRNS chunk before
    // the image data marks as transparent: its samples at the file's depth.
    bool has_transparent_colour() const { return has_trns_; }
    std::uint16_t transparent_sample(int channel) const {
        return static_cast<std::uint16_t>(trns_[2 * channel] << 8 | trns_[2 * channel + 1]);
    }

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
    FeedState fill(std::int64_t at);

    FeedState deliver(std::uint8_t* dest, std::size_t length);

    // At a chunk boundary: skips ancillary chunks and sets up the next chunk
    // libspng gets.
    FeedState next_chunk();

    FeedState cut_palette(std::uint32_t length);

    void note_transparent_colour(const std::uint8_t* type, std::uint32_t length);

    SystemFile file_;
    ReadAt read_at_;
    const std::uint8_t* memory_;
    std::int64_t file_size_;
    std::vector<std::uint8_t> buffer_;
    // The bytes in hand: file bytes [buffer_at_, buffer_at_ + buffer_size_)
    // at view_, in the buffer or in the file's memory.
    const std::uint8_t* view_ = nullptr;
    std::int64_t buffer_at_ = 0;
    std::size_t buffer_size_ = 0;
    std::int64_t position_ = 0;              // the next file byte libspng gets
    std::int64_t left_ = kPngSignatureSize;  // bytes left of the current chunk (the signature first)
    std::array<std::uint8_t, kChunkFrame + 3 * 256> replaced_{};
    std::size_t replaced_size_ = 0;
    std::size_t replaced_at_ = 0;
    int chunks_seen_ = 0;
    int palettes_seen_ = 0;
    int bit_depth_ = 0;
    int colour_type_ = -1;  // none seen yet
    std::int64_t chunk_start_ = -1;
    bool chunk_is_idat_ = false;
    bool idat_seen_ = false;
    bool has_trns_ = false;
    std::uint8_t trns_[6] = {};
    FeedState state_ = FeedState::kOk;
};

// libspng stops reading once the last row is out, before the CRC of the IDAT
// chunk it is in and before any IDAT chunk after it. Those chunks must still
// be whole and sound; what follows the last IDAT chunk is not needed.
Reason check_last_idat_chunks(ChunkFeed& feed);

}  // namespace tileconv
