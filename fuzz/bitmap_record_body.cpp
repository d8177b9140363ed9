// Picture intake plus conversion of one record: any file bytes (BMP, or PNG
// when they start with its signature), any rectangle.
#include <cstring>
#include <vector>

#include "convert/convert.h"
#include "loaded_bitmap.h"
#include "picture/intake.h"
#include "fuzz_bodies.h"
#include "pool/pattern_pool.h"
#include "pool_lookups.h"
#include "tileconv/format.h"

namespace tileconv::fuzz {

namespace {

std::int32_t read_i32(const std::uint8_t* at) {
    std::uint32_t value = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                          (static_cast<std::uint32_t>(at[2]) << 16) |
                          (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(value);
}

// A record with no cell columns still writes one empty map row per eight
// pixel lines of its height, without reading the picture: a height near
// INT32_MAX is 268 million rows, some 800 MB of correct but useless output.
// Every other map is bounded by the picture, which is bounded by the input,
// so only this height is capped.
constexpr std::int32_t kMaxEmptyRowsHeight = 8 * 65536;

}  // namespace

const char* bitmap_record_one(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return nullptr;
    }
    JobRecord record;
    record.bitmap_name = "fuzz.bmp";
    record.name = "fuzz";
    record.x = read_i32(data);
    record.y = read_i32(data + 4);
    record.width = read_i32(data + 8);
    record.height = read_i32(data + 12);
    if (record.width <= 0 && record.height > kMaxEmptyRowsHeight) {
        record.height = kMaxEmptyRowsHeight;
    }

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
    Outputs outputs;
    if (out_open(outputs.text, "/dev/null", StreamMode::kText) != Reason::kNone) {
        return "cannot open /dev/null";
    }
    PatternPool pool = pool_init();
    Reason converted = convert_record(record, view, outputs, pool);
    Reason closed = out_close(outputs.text);
    if (converted == Reason::kNotFound) {
        return "a file held in memory could not be read";
    }
    if (converted != Reason::kNone && pool_count(pool) != format::kMaxPatterns) {
        return "a conversion failed with room left in the pool";
    }
    if (pool_count(pool) < 1 || pool_count(pool) > format::kMaxPatterns) {
        return "the pool count left its range";
    }
    if (closed != Reason::kNone) {
        return "writing to /dev/null failed";
    }
    return nullptr;
}

}  // namespace tileconv::fuzz
