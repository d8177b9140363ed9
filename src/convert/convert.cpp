#include "convert/convert.h"

#include "output/messages.h"
#include "output/source_text.h"

namespace tileconv {

namespace {

// The build option TILECONV_REFERENCE_POOL makes the tool use the reference
// scan, as the baseline the benchmarks time the indexed pool against.
std::int32_t look_up(PatternPool& pool, const Pattern& cell) {
#ifdef TILECONV_REFERENCE_POOL
    return find_or_add_pattern_scan(pool, cell);
#else
    return find_or_add_pattern(pool, cell);
#endif
}

}  // namespace

Pattern encode_cell(const LoadedBitmap& bitmap, std::int64_t x, std::int64_t y) {
    Pattern cell{};
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t* row = bitmap.pixels + pixel_offset(bitmap, x, y + r);
        for (int h = 0; h < 2; ++h) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                v = (v << 4) | row[4 * h + i];
            }
            cell[2 * r + h] = static_cast<std::uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
        }
    }
    return cell;
}

int convert_record(RunContext& context, const LoadedBitmap& bitmap) {
    const JobRecord& record = context.record;
    OutStream& out = context.output;

    ColourWord colours[16];
    for (int i = 0; i < 16; ++i) {
        std::uint8_t blue = 0;
        std::uint8_t green = 0;
        std::uint8_t red = 0;
        colour_table_entry(bitmap, i, blue, green, red);
        colours[i] = colour_word(blue, green, red);
    }
    write_palette_block(out, record.name, colours);

    // Cell rows start at y, y+8, ... while below y + height; likewise columns.
    std::int64_t rows = record.height > 0 ? (static_cast<std::int64_t>(record.height) + 7) / 8 : 0;
    std::int64_t columns = record.width > 0 ? (static_cast<std::int64_t>(record.width) + 7) / 8 : 0;
    write_map_begin(out, record.name);
    for (std::int64_t row = 0; row < rows; ++row) {
        write_map_row_begin(out);
        for (std::int64_t column = 0; column < columns; ++column) {
            Pattern cell = encode_cell(bitmap, record.x + 8 * column, record.y + 8 * row);
            std::int32_t word = look_up(context.pool, cell);
            if (word == kPoolFull) {
                print_message(kMsgTooManyPatterns);
                return -1;
            }
            write_map_word(out, static_cast<MapWord>(word));
            if (context.binary.binary_on != 0) {
                binary_put_word(context.binary, static_cast<MapWord>(word));
            }
        }
        write_map_row_end(out);
    }
    write_map_end(out);
    write_size_defines(out, record.name, record.width, record.height);
    return 0;
}

}  // namespace tileconv
