// Picture intake plus conversion of one record: any file bytes (BMP, or PNG
// when they start with its signature), any rectangle.
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/intake.h"
#include "fuzz_bodies.h"
#include "record_checks.h"

namespace tileconv::fuzz {

const char* bitmap_record_one(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return nullptr;
    }
    JobRecord record = record_from(data);
    LoadedBitmap bitmap;
    // An exact-size copy, so that a read one byte past the file is caught.
    set_bitmap_bytes(bitmap, std::vector<std::uint8_t>(data + 16, data + size));
    OpenPicture picture;
    picture.file = bitmap_file(bitmap);
    PictureBuffers buffers;
    if (read_picture_header(picture, buffers) != Reason::kNone) {
        return "a file held in memory could not be read";
    }
    if (judge_picture(picture, record) != Reason::kNone) {
        return nullptr;
    }
    PictureView view;
    Reason prepared = prepare_picture(picture, record, buffers, view);
    if (prepared == Reason::kNotFound) {
        return "a file held in memory could not be read";
    }
    if (prepared != Reason::kNone) {
        return nullptr;
    }
    return convert_checked(record, view, false);
}

}  // namespace tileconv::fuzz
