// What a run keeps of a picture from one record to the next, so that a
// picture many records name is read (a PNG: decoded) once: a BMP file's bytes,
// or a PNG's header verdict and its pixels once decoded. Kept only while the
// file is the same file, unchanged, and only one picture at a time, of a size
// the machine can spare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "png_picture.h"
#include "system/files.h"
#include "system/memory.h"
#include "tileconv/reason.h"

namespace tileconv {

// Memory of whole pages from the system, grown when more is needed and never
// cleared by us: what it holds is written before it is read.
class PixelPages {
public:
    PixelPages() = default;
    ~PixelPages() { release(); }
    PixelPages(const PixelPages&) = delete;
    PixelPages& operator=(const PixelPages&) = delete;

    // Room for `bytes`; what was held may be lost. Throws std::bad_alloc.
    void make_room(std::size_t bytes);
    void release() noexcept;
    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

enum class KeptKind {
    kNothing,
    kBmpBytes,  // the whole file's bytes
    kPng,       // the header's verdict and, once decoded, the verdict on the image and its pixels
};

struct KeptPicture {
    KeptKind kind = KeptKind::kNothing;
    FileFacts facts;  // of the file when it was read
    PixelPages memory;
    std::int64_t size = 0;  // bytes of memory in use
    Reason png_header_reason = Reason::kNone;
    PngHeader png_header;
    bool png_decoded = false;
    Reason png_image_reason = Reason::kNone;  // pixels are held when kNone
};

// Whether `bytes` may be kept: at most 64 MiB, and a small part of the
// machine's memory.
bool may_keep(std::int64_t bytes);

// Whether what is kept is of this file as it is now.
inline bool kept_is_of(const KeptPicture& kept, const FileFacts& facts) {
    return kept.kind != KeptKind::kNothing && same_file_unchanged(kept.facts, facts);
}

void forget_kept_picture(KeptPicture& kept) noexcept;

}  // namespace tileconv
