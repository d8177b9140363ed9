/*
 * Formats the text of output.txt directly into the out stream's buffer. Fixed-width values are
 * written in place through out_reserve and out_commit, and other text goes through out_put_text,
 * which turns each LF into CR LF in text mode. Each record writes a palette block, a map block
 * (write_map_begin, then rows of map words, then write_map_end) and its size defines. The pattern
 * block comes last.
 */
#include "output/source_text.h"

#include <charconv>
#include <string_view>

#include "out_buffer.h"
#include "value_text.h"

namespace tileconv {

namespace {

// Appends `count` values as one line: a tab, the values, a line feed.
void put_value_line(OutStream& out, const std::uint16_t* values, std::size_t count) {
    // The size covers one tab, the values and two bytes for CR LF. In binary mode only LF is
    // written, so one reserved byte goes unused.
    std::size_t size = 1 + count * kValueTextSize + 2;
    char* at = out_reserve(out, size);
    char* start = at;
    *at++ = '\t';
    for (std::size_t i = 0; i < count; ++i) {
        format_value(at, values[i]);
        at += kValueTextSize;
    }
    at = out_line_end(out, at);
    // Commits the bytes actually written, not the bytes reserved.
    out_commit(out, static_cast<std::size_t>(at - start));
}

// The writers put their text straight into the stream's buffer, piece by
// piece, and ask for no memory of their own: a run that ran out of memory
// can still end its output where it stands.

// "START" + name + "[]={" and a line feed.
void put_array_header(OutStream& out, std::string_view start, std::string_view name) {
    out_put_text(out, start);
    out_put_text(out, name);
    out_put_text(out, format::kArrayOpen);
    out_put_text(out, "\n");
}

void put_array_footer(OutStream& out) {
    out_put_text(out, format::kArrayClose);
    out_put_text(out, "\n");
}

// A signed decimal number, as %d writes it.
void put_number(OutStream& out, long long value) {
    char digits[24];
    // 24 bytes hold any long long, sign included, so the conversion cannot run out of room.
    std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out_put_text(out, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

void put_define_line(OutStream& out, std::string_view prefix, std::string_view name, long long value) {
    out_put_text(out, prefix);
    out_put_text(out, name);
    out_put_text(out, " ");
    put_number(out, value);
    out_put_text(out, "\n");
}

}  // namespace

void write_palette_block(OutStream& out, std::string_view name, const ColourWord (&colours)[16]) {
    put_array_header(out, format::kPaletteStart, name);
    put_value_line(out, colours, 8);
    put_value_line(out, colours + 8, 8);
    put_array_footer(out);
}

void write_map_begin(OutStream& out, std::string_view name) { put_array_header(out, format::kMapStart, name); }

void write_map_row_begin(OutStream& out) { out_put_text(out, "\t"); }

void write_map_words(OutStream& out, const std::int32_t* words, std::size_t count) {
    while (count > 0) {
        // Each pass reserves at most the buffer's whole size, which out_reserve can always supply.
        constexpr std::size_t kMost = kOutBufferSize / kValueTextSize;
        std::size_t part = count < kMost ? count : kMost;
        char* at = out_reserve(out, part * kValueTextSize);
        for (std::size_t i = 0; i < part; ++i) {
            // The cast keeps the low 16 bits, so a word of -1 is written as the value 65535.
            format_value(at + i * kValueTextSize, static_cast<std::uint16_t>(words[i]));
        }
        out_commit(out, part * kValueTextSize);
        words += part;
        count -= part;
    }
}

void write_map_row_end(OutStream& out) { out_put_text(out, "\n"); }

void write_map_end(OutStream& out) { put_array_footer(out); }

void write_size_defines(OutStream& out, std::string_view name, std::int32_t width, std::int32_t height) {
    // A width of 20 gives (20 + 7) / 8 = 3, and a width of -20 gives -13 / 8, truncated to -1.
    // Widening first keeps INT32_MAX + 7 from overflowing.
    put_define_line(out, format::kWidthStart, name, (static_cast<long long>(width) + 7) / 8);
    put_define_line(out, format::kHeightStart, name, (static_cast<long long>(height) + 7) / 8);
}

void write_pattern_block(OutStream& out, std::span<const Pattern> patterns) {
    // A blank line separates the pattern block from the record blocks before it.
    out_put_text(out, "\n");
    out_put_text(out, format::kCountStart);
    put_number(out, static_cast<long long>(patterns.size()));
    out_put_text(out, "\n");
    out_put_text(out, format::kTableOpen);
    out_put_text(out, "\n");
    for (const Pattern& pattern : patterns) {
        // Each pattern fills two lines of kValuesPerPatternLine values, the second starting where
        // the first ends.
        put_value_line(out, pattern.data(), format::kValuesPerPatternLine);
        put_value_line(out, pattern.data() + format::kValuesPerPatternLine, format::kValuesPerPatternLine);
    }
    put_array_footer(out);
}

}  // namespace tileconv
