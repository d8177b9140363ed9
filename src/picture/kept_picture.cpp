/*
 * Keeps a bounded list of picture entries, ordered from least to most recently used, and gives
 * each one the memory it is allowed. That memory is either pages of its own or a 64-byte-aligned
 * slice of a shared 2 MiB chunk. add_kept first drops any entry for the same path or the same
 * device and file number, then drops entries from the front until the byte total and the entry
 * count fit. A hit in find_kept or find_kept_by_path is rotated to the back. give_kept_memory runs
 * after add_kept; take_kept_memory, which drop_kept calls, frees a chunk once its last picture is
 * gone.
 */
#include "kept_picture.h"

#include <algorithm>

namespace tileconv {

namespace {

// The ceiling on the sum of kept sizes (64 MiB), whatever the machine's memory.
constexpr std::int64_t kMostKept = std::int64_t{64} << 20;
// The part of the machine's memory the kept pictures may take at most.
constexpr std::uint64_t kMemoryShare = 16;
// A huge page, shared by pictures up to a quarter of it.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
// Pictures above 512 KiB get pages of their own, so a chunk holds at least four.
constexpr std::size_t kMostInChunk = kChunkBytes / 4;
// Entries that hold only a verdict cost little, but not nothing.
constexpr std::size_t kMostPictures = 256;
// Caps the seen list; past 256 entries the oldest entry is dropped first.
constexpr std::size_t kMostSeen = 256;

std::int64_t budget() {
    std::uint64_t memory = machine_memory_bytes();
    // A reading of 0 means the memory is unknown, so the fixed ceiling applies.
    if (memory == 0) {
        return kMostKept;
    }
    // For example, 512 MiB of memory gives 32 MiB, and 8 GiB gives 512 MiB, capped to 64 MiB.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(kMostKept, memory / kMemoryShare));
}

// Moves the entry at `at` to the back, as the one used last.
KeptPicture* use(KeptPictures& kept, std::size_t at) {
    // Only the unique_ptrs move, so pointers to entries stay valid; the others keep their order
    // and the front stays the oldest.
    std::rotate(kept.pictures.begin() + static_cast<std::ptrdiff_t>(at),
                kept.pictures.begin() + static_cast<std::ptrdiff_t>(at) + 1, kept.pictures.end());
    return kept.pictures.back().get();
}

}  // namespace

void PixelPages::make_room(std::size_t bytes) {
    // Pages already big enough are kept; a smaller request never shrinks them.
    if (bytes <= size_ && data_ != nullptr) {
        return;
    }
    // Releasing first leaves the object empty rather than dangling if allocate_pages throws.
    release();
    // A request of 0 asks for 1 byte, so a later make_room(0) finds data_ set and returns early.
    std::size_t size = bytes == 0 ? 1 : bytes;
    data_ = static_cast<std::uint8_t*>(allocate_pages(size, PageKind::kLarge));
    size_ = size;
}

void PixelPages::release() noexcept {
    if (data_ != nullptr) {
        release_pages(data_, size_, PageKind::kLarge);
    }
    data_ = nullptr;
    size_ = 0;
}

bool kept_is_whole(const KeptPicture& kept) {
    if (kept.kind == KeptKind::kBmpBytes) {
        return true;
    }
    if (kept.kind == KeptKind::kBmpIndexed) {
        return kept.png_decoded;
    }
    // A PNG whose header was refused needs its file no more: that verdict answers every record.
    return kept.png_header_reason != Reason::kNone || kept.png_decoded;
}

KeptPicture* find_kept(KeptPictures& kept, const FileFacts& facts) {
    for (std::size_t i = 0; i < kept.pictures.size(); ++i) {
        if (same_file_unchanged(kept.pictures[i]->facts, facts)) {
            return use(kept, i);
        }
    }
    return nullptr;
}

KeptPicture* find_kept_by_path(KeptPictures& kept, const std::string& path) {
    for (std::size_t i = kept.pictures.size(); i-- > 0;) {
        if (kept.pictures[i]->path == path) {
            return use(kept, i);
        }
    }
    return nullptr;
}

KeptPicture* add_kept(KeptPictures& kept, KeptKind kind, const std::string& path, const FileFacts& facts,
                      std::int64_t bytes) {
    std::int64_t allowed = budget();
    // The check comes before any eviction, so a refused entry never empties the list.
    if (bytes < 0 || bytes > allowed) {
        return nullptr;
    }
    // An entry for the same file as it was before goes first.
    for (std::size_t i = kept.pictures.size(); i-- > 0;) {
        const KeptPicture& old = *kept.pictures[i];
        // Iterating from the back is needed because drop_kept erases index i, which shifts only
        // elements already visited.
        if (old.path == path || (old.facts.device == facts.device && old.facts.file_number == facts.file_number)) {
            drop_kept(kept, &old);
        }
    }
    // For example, with 64 MiB allowed, 60 MiB kept and 8 MiB asked, front entries go until at
    // most 56 MiB remain; the count test leaves a free slot for the new entry.
    while (!kept.pictures.empty() && (kept.bytes + bytes > allowed || kept.pictures.size() >= kMostPictures)) {
        drop_kept(kept, kept.pictures.front().get());
    }
    auto picture = std::make_unique<KeptPicture>();
    picture->kind = kind;
    picture->path = path;
    picture->facts = facts;
    picture->size = bytes;
    kept.pictures.push_back(std::move(picture));
    // The total counts allowances: memory is given only later, by give_kept_memory.
    kept.bytes += bytes;
    return kept.pictures.back().get();
}

void give_kept_memory(KeptPictures& kept, KeptPicture& picture) {
    if (picture.memory != nullptr) {
        return;
    }
    // The size is never negative, because add_kept refuses negative sizes.
    auto size = static_cast<std::size_t>(picture.size);
    if (size > kMostInChunk) {
        picture.own.make_room(size);
        picture.memory = picture.own.data();
        return;
    }
    // Rows of 8 bytes and more start aligned, as they would in pages of their own.
    std::size_t aligned = (size + 63) / 64 * 64;
    // Only the last chunk is filled. Its used count never falls, so room left by a dropped picture
    // returns only when its whole chunk is erased.
    if (kept.chunks.empty() || kChunkBytes - kept.chunks.back()->used < aligned) {
        auto chunk = std::make_unique<KeptChunk>();
        // If this throws, the new chunk is destroyed and the picture stays without memory.
        chunk->pages.make_room(kChunkBytes);
        kept.chunks.push_back(std::move(chunk));
    }
    KeptChunk& chunk = *kept.chunks.back();
    picture.memory = chunk.pages.data() + chunk.used;
    picture.chunk = &chunk;
    chunk.used += aligned;
    // This count ties the chunk's lifetime to the pictures placed in it.
    ++chunk.pictures;
}

void take_kept_memory(KeptPictures& kept, KeptPicture& picture) noexcept {
    picture.own.release();
    picture.memory = nullptr;
    KeptChunk* chunk = picture.chunk;
    picture.chunk = nullptr;
    // The chunk pointer is cleared first, so a second call for the same picture does not count
    // down again.
    if (chunk == nullptr || --chunk->pictures > 0) {
        return;
    }
    for (std::size_t i = 0; i < kept.chunks.size(); ++i) {
        if (kept.chunks[i].get() == chunk) {
            // Destroying the KeptChunk returns its pages through the PixelPages destructor.
            kept.chunks.erase(kept.chunks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void drop_kept(KeptPictures& kept, const KeptPicture* picture) noexcept {
    for (std::size_t i = 0; i < kept.pictures.size(); ++i) {
        if (kept.pictures[i].get() == picture) {
            take_kept_memory(kept, *kept.pictures[i]);
            // This reads the size before erase destroys the entry; a pointer not in the list
            // changes nothing.
            kept.bytes -= picture->size;
            kept.pictures.erase(kept.pictures.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool seen_before(KeptPictures& kept, const FileFacts& facts) {
    for (const FileFacts& seen : kept.seen) {
        if (same_file_unchanged(seen, facts)) {
            return true;
        }
    }
    // A miss is recorded, and the oldest record makes way once 256 are held.
    if (kept.seen.size() >= kMostSeen) {
        kept.seen.erase(kept.seen.begin());
    }
    kept.seen.push_back(facts);
    return false;
}

}  // namespace tileconv
