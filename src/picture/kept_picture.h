// What a run keeps of the pictures its records name, so that a picture many
// records name is read (a PNG: decoded) once: a BMP file's bytes, or a PNG's
// verdicts and its pixels once decoded. Kept only while the file is the same
// file, unchanged, and only as much as the machine can spare: the pictures
// used longest ago make way for new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bmp.h"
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
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

enum class KeptKind {
    kBmpBytes,    // the whole file's bytes
    kPng,         // the header's verdict and, once decoded, the image's verdict and its pixels
    kBmpIndexed,  // a true-colour BMP picture's header, and its pixels turned into indices
};

// Small pictures share huge pages: each page costs one fault, and clearing
// its whole size once, however little of it is used.
struct KeptChunk {
    PixelPages pages;
    std::size_t used = 0;
    int pictures = 0;
};

struct KeptPicture {
    KeptKind kind = KeptKind::kBmpBytes;
    std::string path;       // as the record named it
    FileFacts facts;        // of the file when it was read
    std::int64_t size = 0;  // bytes of memory it is allowed
    // Its memory, once given: pages of its own, or a part of a chunk.
    std::uint8_t* memory = nullptr;
    PixelPages own;
    KeptChunk* chunk = nullptr;
    Reason png_header_reason = Reason::kNone;
    PngHeader png_header;
    bool png_decoded = false;
    Reason png_image_reason = Reason::kNone;  // pixels are held when kNone
    // A true-colour picture (kPng or kBmpIndexed), once indexed (png_decoded
    // and png_image_reason say so for both): its entries' colour words and
    // how many entries it needs.
    BmpHeader bmp_header;
    ColourWord colours[16] = {};
    std::int64_t colour_count = 0;
};

struct KeptPictures {
    std::vector<std::unique_ptr<KeptPicture>> pictures;  // the one used last at the back
    std::vector<std::unique_ptr<KeptChunk>> chunks;
    std::int64_t bytes = 0;
    // Files read and not kept: a BMP file is kept when it is named again.
    std::vector<FileFacts> seen;
};

// Whether `kept` needs its file no more: everything a record can ask of it
// is in memory.
bool kept_is_whole(const KeptPicture& kept);

// The kept picture of this file as it is now, or of the file a record named
// by this path; nullptr when there is none. A picture found is the one used
// last from then on.
KeptPicture* find_kept(KeptPictures& kept, const FileFacts& facts);
KeptPicture* find_kept_by_path(KeptPictures& kept, const std::string& path);

// A new entry allowed `bytes` of memory, made room for by dropping the
// pictures used longest ago; nullptr when that much may not be kept (more
// than 64 MiB, or than a small part of the machine's memory).
KeptPicture* add_kept(KeptPictures& kept, KeptKind kind, const std::string& path, const FileFacts& facts,
                      std::int64_t bytes);

// Gives the picture the memory it is allowed. Throws std::bad_alloc.
void give_kept_memory(KeptPictures& kept, KeptPicture& picture);

// Takes it back (the picture keeps its verdicts).
void take_kept_memory(KeptPictures& kept, KeptPicture& picture) noexcept;

void drop_kept(KeptPictures& kept, const KeptPicture* picture) noexcept;

// Notes the file as read; true when it was read before, unchanged.
bool seen_before(KeptPictures& kept, const FileFacts& facts);

}  // namespace tileconv
