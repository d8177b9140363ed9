#include "record_checks.h"

#include "convert/convert.h"
#include "output/outputs.h"
#include "pool/pattern_pool.h"
#include "pool/pool_kit.h"
#include "tileconv/format.h"

namespace tileconv::fuzz {

namespace {

// A record with no cell columns still writes one empty map row per eight
// pixel lines of its height, without reading the picture: a height near
// INT32_MAX is 268 million rows, some 800 MB of correct but useless output.
// Every other map is bounded by the picture, which is bounded by the input,
// so only this height is capped.
constexpr std::int32_t kMaxEmptyRowsHeight = 8 * 65536;

std::int32_t read_i32(const std::uint8_t* at) {
    std::uint32_t value = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                          (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(value);
}

}  // namespace

JobRecord record_from(const std::uint8_t* rect) {
    JobRecord record;
    record.bitmap_name = "fuzz.bmp";
    record.name = "fuzz";
    record.x = read_i32(rect);
    record.y = read_i32(rect + 4);
    record.width = read_i32(rect + 8);
    record.height = read_i32(rect + 12);
    if (record.width <= 0 && record.height > kMaxEmptyRowsHeight) {
        record.height = kMaxEmptyRowsHeight;
    }
    return record;
}

const char* convert_checked(const JobRecord& record, PictureView& view, bool reads_may_fail) {
    if (view.reader == nullptr) {
        return "a record was accepted without a picture to read";
    }
    Outputs outputs;
#if defined(_WIN32)
    constexpr const char* kNullDevice = "NUL";
#else
    constexpr const char* kNullDevice = "/dev/null";
#endif
    if (out_open(outputs.text, kNullDevice, StreamMode::kText) != Reason::kNone) {
        return "cannot open the null device";
    }
    PatternPool pool = pool_init();
    IndexAbove15 above_15;
    Reason converted = convert_record(record, view, outputs, pool, above_15);
    Reason closed = out_close(outputs.text);
    std::int32_t count = pool_count(pool);
    if (converted == Reason::kNotFound && !reads_may_fail) {
        return "a picture that reads could not be read";
    }
    if (converted != Reason::kNone && converted != Reason::kNotFound && count != format::kMaxPatterns) {
        return "a conversion failed with room left in the pool";
    }
    if (count < 1 || count > format::kMaxPatterns) {
        return "the pool count left its range";
    }
    if (above_15.found &&
        (above_15.index <= 15 || above_15.x < record.x || above_15.y < record.y ||
         above_15.x >= record.x + 8 * view.cells.columns || above_15.y >= record.y + 8 * view.cells.rows)) {
        return "a pixel above 15 was placed outside the record's cells";
    }
    if (closed != Reason::kNone) {
        return "writing to the null device failed";
    }
    return nullptr;
}

}  // namespace tileconv::fuzz
