#include "output/source_text.h"

#include <string>

namespace tileconv {

namespace {

// Appends `count` values as one line: a tab, the values, a line feed.
void put_value_line(OutStream& out, const std::uint16_t* values, std::size_t count) {
    std::size_t size = 1 + count * kValueTextSize + 2;
    char* at = out_reserve(out, size);
    char* start = at;
    *at++ = '\t';
    for (std::size_t i = 0; i < count; ++i) {
        format_value(at, values[i]);
        at += kValueTextSize;
    }
    at = out_line_end(out, at);
    out_commit(out, static_cast<std::size_t>(at - start));
}

// "START" + name + "[]={" and a line feed.
std::string array_header(std::string_view start, std::string_view name) {
    std::string line(start);
    line += name;
    line += format::kArrayOpen;
    line += '\n';
    return line;
}

std::string array_footer() {
    std::string line(format::kArrayClose);
    line += '\n';
    return line;
}

std::string define_line(std::string_view prefix, std::string_view name, long long value) {
    std::string line(prefix);
    line += name;
    line += ' ';
    line += std::to_string(value);
    line += '\n';
    return line;
}

}  // namespace

void write_palette_block(OutStream& out, std::string_view name, const ColourWord (&colours)[16]) {
    out_put_text(out, array_header(format::kPaletteStart, name));
    put_value_line(out, colours, 8);
    put_value_line(out, colours + 8, 8);
    out_put_text(out, array_footer());
}

void write_map_begin(OutStream& out, std::string_view name) {
    out_put_text(out, array_header(format::kMapStart, name));
}

void write_map_row_begin(OutStream& out) { out_put_text(out, "\t"); }

void write_map_words(OutStream& out, const std::int32_t* words, std::size_t count) {
    while (count > 0) {
        constexpr std::size_t kMost = kOutBufferSize / kValueTextSize;
        std::size_t part = count < kMost ? count : kMost;
        char* at = out_reserve(out, part * kValueTextSize);
        for (std::size_t i = 0; i < part; ++i) {
            format_value(at + i * kValueTextSize, static_cast<std::uint16_t>(words[i]));
        }
        out_commit(out, part * kValueTextSize);
        words += part;
        count -= part;
    }
}

void write_map_row_end(OutStream& out) { out_put_text(out, "\n"); }

void write_map_end(OutStream& out) { out_put_text(out, array_footer()); }

void write_size_defines(OutStream& out, std::string_view name, std::int32_t width,
                        std::int32_t height) {
    out_put_text(out, define_line(format::kWidthStart, name, (static_cast<long long>(width) + 7) / 8));
    out_put_text(out, define_line(format::kHeightStart, name, (static_cast<long long>(height) + 7) / 8));
}

void write_pattern_block(OutStream& out, std::span<const Pattern> patterns) {
    std::string count_line = "\n";
    count_line += format::kCountStart;
    count_line += std::to_string(patterns.size());
    count_line += '\n';
    out_put_text(out, count_line);
    out_put_text(out, std::string(format::kTableOpen) + '\n');
    for (const Pattern& pattern : patterns) {
        put_value_line(out, pattern.data(), format::kValuesPerPatternLine);
        put_value_line(out, pattern.data() + format::kValuesPerPatternLine, format::kValuesPerPatternLine);
    }
    out_put_text(out, array_footer());
}

}  // namespace tileconv
