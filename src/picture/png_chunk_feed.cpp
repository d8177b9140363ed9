/*
 * Implements the ChunkFeed declared in png_chunk_feed.h. fill brings the file's bytes at an offset
 * into view, pointing into the file's memory or reading once into the buffer, and visit and copy
 * read any range through that view. deliver serves libspng its bytes, calling next_chunk at each
 * chunk boundary; next_chunk skips ancillary chunks, notes a tRNS, refuses a second PLTE or stages
 * a shortened PLTE in replaced_. The signature goes out first because left_ starts at its size.
 * After decoding, check_last_idat_chunks reads on from the chunk libspng was last in to check the
 * IDAT chunks it left unread.
 */
#include "png_chunk_feed.h"

#include <zlib.h>

#include <algorithm>

namespace tileconv {

namespace {

constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;  // the standard's limit

void put_big_endian_u32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// Compares exactly four bytes; the name's terminating null is not compared.
bool is_type(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

}  // namespace

FeedState ChunkFeed::fill(std::int64_t at) {
    // A read at or past the end reports kEnd, which callers turn into a cut-short verdict rather
    // than a read error.
    if (at >= file_size_) {
        return FeedState::kEnd;
    }
    if (memory_ != nullptr) {
        buffer_at_ = at;
        // From memory, the view spans the rest of the file, so no later visit refills.
        buffer_size_ = static_cast<std::size_t>(file_size_ - at);
        view_ = memory_ + at;
        return FeedState::kOk;
    }
    // For example, a 64 KiB buffer at 80 KiB into a 100 KiB file asks for 20 KiB.
    auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), file_size_ - at));
    // A short read is fine: visit loops and fills again from where the view ends.
    std::int64_t got = read_at_(file_, at, buffer_.data(), want);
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

FeedState ChunkFeed::deliver(std::uint8_t* dest, std::size_t length) {
    while (length > 0) {
        // Replaced bytes go out before anything else; position_ already stands past the original
        // PLTE.
        if (replaced_at_ < replaced_size_) {
            std::size_t n = std::min(length, replaced_size_ - replaced_at_);
            std::memcpy(dest, replaced_.data() + replaced_at_, n);
            replaced_at_ += n;
            dest += n;
            length -= n;
            continue;
        }
        // left_ is 0 only at a chunk boundary.
        if (left_ == 0) {
            FeedState state = next_chunk();
            if (state != FeedState::kOk) {
                return state;
            }
            continue;
        }
        // n never passes left_, so every chunk boundary goes through next_chunk.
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
FeedState ChunkFeed::next_chunk() {
    for (;;) {
        std::uint8_t head[8];
        FeedState state = copy(position_, 8, head);
        if (state != FeedState::kOk) {
            return state;
        }
        std::uint32_t length = big_endian_u32(head);
        const std::uint8_t* type = head + 4;
        // The count includes skipped chunks, so only the very first chunk after the signature is
        // first.
        bool first = chunks_seen_++ == 0;
        if (first && is_type(type, "IHDR") && length == 13) {
            std::uint8_t depth_and_type[2] = {};
            // With 8 header bytes, then 4 for width and 4 for height, offset 16 holds the bit
            // depth and offset 17 the colour type.
            if (copy(position_ + 16, 2, depth_and_type) == FeedState::kOk) {
                bit_depth_ = depth_and_type[0];
                colour_type_ = depth_and_type[1];
            }
        }
        // Bit 5 of the first type byte marks an ancillary chunk.
        bool ancillary = (type[0] & 0x20) != 0;
        // The first chunk and oversized lengths are handed on, for libspng to judge.
        if (!first && ancillary && length <= kMaxChunkLength) {
            std::int64_t end = position_ + kChunkFrame + length;
            // A skipped chunk must still lie wholly inside the file.
            if (end > file_size_) {
                return FeedState::kEnd;
            }
            note_transparent_colour(type, length);
            position_ = end;
            continue;
        }
        chunk_start_ = position_;
        chunk_is_idat_ = is_type(type, "IDAT");
        idat_seen_ |= chunk_is_idat_;
        // read() turns kBroken into SPNG_IO_ERROR, and reason_for then reads the state.
        if (is_type(type, "PLTE") && palettes_seen_++ > 0) {
            return FeedState::kBroken;
        }
        // For example, depth 2 indexes 4 entries, so a 48-byte PLTE of 16 entries is cut to 12
        // bytes; depth 8 is never cut.
        if (is_type(type, "PLTE") && (bit_depth_ == 1 || bit_depth_ == 2 || bit_depth_ == 4) && length % 3 == 0 &&
            length / 3 <= 256 && length / 3 > (1u << bit_depth_)) {
            return cut_palette(length);
        }
        // left_ covers the 12 frame bytes as well as the data.
        left_ = kChunkFrame + length;
        return FeedState::kOk;
    }
}

void ChunkFeed::note_transparent_colour(const std::uint8_t* type, std::uint32_t length) {
    // tRNS holds one 16-bit sample for grey and three for RGB; other colour types are ignored, as
    // is any tRNS after image data.
    std::uint32_t wanted = colour_type_ == 0 ? 2 : colour_type_ == 2 ? 6 : 0;
    if (idat_seen_ || wanted == 0 || length != wanted || !is_type(type, "tRNS")) {
        return;
    }
    // A failed copy leaves no transparent colour.
    has_trns_ = copy(position_ + 8, length, trns_) == FeedState::kOk;
}

FeedState ChunkFeed::cut_palette(std::uint32_t length) {
    std::int64_t size = kChunkFrame + length;
    // replaced_ holds the frame plus 256 entries, the most the caller lets through.
    FeedState state = copy(position_, size, replaced_.data());
    if (state != FeedState::kOk) {
        return state;
    }
    std::uint32_t stored_crc = big_endian_u32(replaced_.data() + 8 + length);
    if (crc32(0, replaced_.data() + 4, 4 + length) != stored_crc) {
        // position_ and replaced_ are left unchanged, so deliver serves the original chunk from
        // the file.
        left_ = size;  // libspng finds the wrong CRC itself
        return FeedState::kOk;
    }
    // For example, depth 4 keeps 3 × 16 = 48 bytes.
    std::uint32_t kept = 3u << bit_depth_;
    put_big_endian_u32(replaced_.data(), kept);
    // The new CRC, over type and shortened data, overwrites the palette bytes right after the kept
    // entries.
    put_big_endian_u32(replaced_.data() + 8 + kept,
                       static_cast<std::uint32_t>(crc32(0, replaced_.data() + 4, 4 + kept)));
    replaced_size_ = kChunkFrame + kept;
    replaced_at_ = 0;
    // left_ stays 0, so once the replaced bytes are out, next_chunk reads the chunk after the
    // original PLTE.
    position_ += size;
    return FeedState::kOk;
}

Reason check_last_idat_chunks(ChunkFeed& feed) {
    if (!feed.chunk_is_idat()) {
        return Reason::kNone;
    }
    // The walk starts at the IDAT chunk libspng was in, rechecking its CRC and then each IDAT
    // chunk after it.
    std::int64_t at = feed.chunk_start();
    for (bool first = true;; first = false) {
        std::uint8_t head[8];
        FeedState state = feed.copy(at, 8, head);
        if (state == FeedState::kReadError) {
            return Reason::kNotFound;
        }
        if (state == FeedState::kEnd) {
            // A chunk header cut short after an IDAT chunk: whatever it was,
            // the image data before it is whole. Unless the file had those
            // bytes when it was opened: then it has shrunk since, and the
            // chunk it lost may have been one more IDAT chunk.
            bool shrunk = at + 8 <= feed.file_size();
            return first || shrunk ? Reason::kCutShort : Reason::kNone;
        }
        if (!is_type(head + 4, "IDAT")) {
            return Reason::kNone;
        }
        std::uint32_t length = big_endian_u32(head);
        // Lengths above the limit are refused before their data is visited.
        if (length > kMaxChunkLength) {
            return Reason::kBroken;
        }
        // The CRC covers type then data; the data is streamed through visit without being copied.
        uLong crc = crc32(0, head + 4, 4);
        state =
            feed.visit(at + 8, length, [&crc](const std::uint8_t* p, std::size_t n) { crc = crc32_z(crc, p, n); });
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

}  // namespace tileconv
