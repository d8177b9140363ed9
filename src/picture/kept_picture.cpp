#include "kept_picture.h"

namespace tileconv {

namespace {

constexpr std::int64_t kMostKept = std::int64_t{64} << 20;
// The part of the machine's memory a kept picture may take at most.
constexpr std::uint64_t kMemoryShare = 16;

}  // namespace

void PixelPages::make_room(std::size_t bytes) {
    if (bytes <= size_ && data_ != nullptr) {
        return;
    }
    release();
    data_ = static_cast<std::uint8_t*>(allocate_pages(bytes == 0 ? 1 : bytes, PageKind::kLarge));
    size_ = bytes == 0 ? 1 : bytes;
}

void PixelPages::release() noexcept {
    if (data_ != nullptr) {
        release_pages(data_, size_, PageKind::kLarge);
    }
    data_ = nullptr;
    size_ = 0;
}

bool may_keep(std::int64_t bytes) {
    if (bytes < 0 || bytes > kMostKept) {
        return false;
    }
    std::uint64_t memory = machine_memory_bytes();
    return memory == 0 || static_cast<std::uint64_t>(bytes) <= memory / kMemoryShare;
}

void forget_kept_picture(KeptPicture& kept) noexcept {
    kept.memory.release();
    kept.kind = KeptKind::kNothing;
    kept.facts = FileFacts{};
    kept.size = 0;
    kept.png_decoded = false;
}

}  // namespace tileconv
