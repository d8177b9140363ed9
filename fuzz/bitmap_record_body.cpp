// Picture intake plus conversion of one record: any file bytes (BMP, or PNG
// when they start with its signature), any rectangle.
#include <vector>

#include "fuzz_bodies.h"
#include "loaded_picture.h"
#include "picture/intake.h"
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
    Pictures reader = make_picture_reader();
    open_loaded_picture(*reader, bitmap);
    Reason header = read_picture_header(*reader);
    if (header == Reason::kNotFound) {
        return "a file held in memory could not be read";
    }
    if (header != Reason::kNone || judge_picture(*reader, record) != Reason::kNone) {
        return nullptr;
    }
    PictureView view;
    Reason prepared = prepare_picture(*reader, record, view);
    if (prepared == Reason::kNotFound) {
        return "a file held in memory could not be read";
    }
    if (prepared != Reason::kNone) {
        return nullptr;
    }
    return convert_checked(record, view, false);
}

}  // namespace tileconv::fuzz
