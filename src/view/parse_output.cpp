/*
 * Checks the converter's output text line by line and reads it into a ViewDocument in one forward
 * pass. A LineReader hands out lines and holds the file to a single kind of line end.
 * parse_document reads palette records until the first empty line, each through parse_record
 * (colour lines, map rows, then width and height defines). parse_pattern_table then reads the
 * pattern count, the patterns and the end of the text, and check_map_indices checks every map word
 * against the table. Each helper returns 0 or -1, and fail fills the one shared Failure with the
 * line reached; the first failure ends the parse.
 */
#include "parse_output.h"

#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "tileconv/format.h"
#include "tileconv/pattern.h"

namespace tileview {

namespace {

using tileconv::format::kArrayClose;
using tileconv::format::kArrayOpen;
using tileconv::format::kCountStart;
using tileconv::format::kHeightStart;
using tileconv::format::kMapStart;
using tileconv::format::kPaletteStart;
using tileconv::format::kTableOpen;
using tileconv::format::kValueSize;
using tileconv::format::kValuesPerPatternLine;
using tileconv::format::kWidthStart;

// A record's sixteen colour words come eight to a line, as the converter
// writes its palettes.
constexpr std::size_t kColoursPerLine = 8;
// The colour loop in parse_record steps through the array by kColoursPerLine and the pattern loop
// steps by kValuesPerPatternLine. These checks make both loops end exactly at the array's end
// rather than writing past it.
static_assert(std::tuple_size_v<decltype(ViewRecord::colours)> == 2 * kColoursPerLine);
static_assert(std::tuple_size_v<Pattern> == 2 * kValuesPerPatternLine);

// The name a "#define NAME n" line defines: "W_" of kWidthStart.
std::string define_name(std::string_view start) {
    // The start must begin with "#define ", since exactly that many characters are dropped.
    constexpr std::string_view kDefine = "#define ";
    return std::string(start.substr(kDefine.size()));
}

// kUnknown holds until the first line that has a line end, and that line decides the kind for the
// rest of the file.
enum class LineEnd { kUnknown, kLf, kCrLf };

struct LineReader {
    std::string_view text;
    // next_line writes the mixed-line-end failure straight into this Failure, so callers only need
    // to check `failed`.
    Failure& error;
    std::size_t position = 0;
    std::int64_t number = 0;               // of the line last read
    LineEnd line_end = LineEnd::kUnknown;  // set by the first line end
    bool failed = false;                   // a line end unlike the first; `error` says where
};

// Returns -1 so that callers can write `return fail(...)` in one step.
int fail(Failure& error, std::int64_t line, std::string message) {
    error.problem = Problem::kMalformed;
    error.line = line;
    error.detail = std::move(message);
    return -1;
}

// The next line without its line end. The first line end decides between LF
// and CR LF for the whole file, as the converter writes one kind only. false
// at the end of the text, or with reader.failed set when the line ends the
// other way. A last line without a line end still counts as a line, and a CR
// that ends the text is taken as a CR LF cut short.
bool next_line(LineReader& reader, std::string_view& line) {
    // Once `failed` is set, every later call returns false, so reading never resumes past a bad
    // line end.
    if (reader.failed || reader.position >= reader.text.size()) {
        return false;
    }
    std::size_t end = reader.text.find('\n', reader.position);
    bool has_end = end != std::string_view::npos;
    if (!has_end) {
        end = reader.text.size();
    }
    line = reader.text.substr(reader.position, end - reader.position);
    // For a last line with no line end, the position lands on the text's size, so the next call
    // returns false.
    reader.position = has_end ? end + 1 : end;
    ++reader.number;
    bool crlf = !line.empty() && line.back() == '\r';
    if (has_end) {
        LineEnd kind = crlf ? LineEnd::kCrLf : LineEnd::kLf;
        if (reader.line_end == LineEnd::kUnknown) {
            reader.line_end = kind;
        } else if (kind != reader.line_end) {
            reader.failed = true;
            fail(reader.error, reader.number,
                 std::string("this line ends in ") + (crlf ? "CR LF" : "LF alone") + ", the lines before it in " +
                     (crlf ? "LF alone" : "CR LF") + "; the converter writes one kind only");
            return false;
        }
    } else if (reader.line_end == LineEnd::kLf) {
        crlf = false;  // a CR in a file of LF line ends is part of the line
    }
    if (crlf) {
        line.remove_suffix(1);
    }
    return true;
}

// Reads the next line, or fails naming the line after the last one.
int expect_line(LineReader& reader, std::string_view& line, Failure& error, std::string_view what) {
    if (!next_line(reader, line)) {
        if (reader.failed) {
            return -1;
        }
        return fail(error, reader.number + 1, "the file ends where " + std::string(what) + " should follow");
    }
    return 0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A tab, then values each written as "0x%04X, ". Fails at the first
// character that does not fit, naming its column.
int parse_value_line(std::string_view line, std::int64_t line_number, std::vector<std::uint16_t>& values,
                     Failure& error) {
    values.clear();
    // An empty line or a line with no leading tab fails before any value is read.
    if (line.empty() || line[0] != '\t') {
        return fail(error, line_number, "expected a tab at the start of a line of values");
    }
    std::size_t at = 1;
    while (at < line.size()) {
        // substr can return fewer than kValueSize characters at the end of the line. The size test
        // comes first, so indexes 0 to 7 are only read when a full value is there.
        std::string_view value = line.substr(at, kValueSize);
        std::uint16_t word = 0;
        bool fits = value.size() == kValueSize && value[0] == '0' && value[1] == 'x' && value[6] == ',' &&
                    value[7] == ' ';
        // hex_digit accepts upper case only, so "0x1a2f, " fails here.
        for (std::size_t i = 2; fits && i < 6; ++i) {
            int digit = hex_digit(value[i]);
            fits = digit >= 0;
            // A -1 digit is masked here but never used, because `fits` becomes false and the value
            // fails. "0x1A2F, " builds the word 0x1A2F.
            word = static_cast<std::uint16_t>((word << 4) | (digit & 0xF));
        }
        if (!fits) {
            return fail(error, line_number,
                        "column " + std::to_string(at + 1) +
                            ": expected a value written as 0x and four upper-case hex digits, "
                            "then a comma and a blank");
        }
        values.push_back(word);
        // Every value must be followed by ", ", including the last one. "\t0x0001, 0x0002, " gives
        // two values, and a line that is only a tab gives none.
        at += kValueSize;
    }
    return 0;
}

int parse_values(std::string_view line, std::int64_t line_number, std::size_t count,
                 std::vector<std::uint16_t>& values, Failure& error) {
    if (parse_value_line(line, line_number, values, error) != 0) {
        return -1;
    }
    // The line must also hold exactly `count` values. For example, seven well-formed colour words
    // fail here.
    if (values.size() != count) {
        return fail(error, line_number,
                    "expected " + std::to_string(count) + " values, found " + std::to_string(values.size()));
    }
    return 0;
}

// A signed decimal as the converter prints it: no sign for 0 or above, no
// leading zeros. Values beyond 64 bits are not something it prints.
std::optional<std::int64_t> parse_decimal(std::string_view text) {
    bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    // "", "-0", "007" and "+5" are rejected. The limit of 18 digits keeps value * 10 + digit
    // inside int64, whose largest value has 19 digits.
    if (digits.empty() || digits.size() > 18 || (digits[0] == '0' && digits.size() > 1) ||
        (negative && digits == "0")) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // The value is below 10^18, so negating it cannot overflow.
    return negative ? -value : value;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps a count that runs past the end, so a text shorter than the prefix compares
    // unequal instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    // The size test comes first, because text.size() - suffix.size() would wrap around, and substr
    // would throw, when the suffix is longer.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "wanted", quoted for a message.
std::string quoted(std::string_view wanted) {
    std::string what(1, '"');
    what += wanted;
    what += '"';
    return what;
}

// Names come from the job list, where blanks separate fields.
bool name_is_plausible(std::string_view name) {
    // An empty name passes this check.
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\0') {
            return false;
        }
    }
    return true;
}

// "#define W_NAME n" for the record's own name; the number in `value`.
int parse_size_define(LineReader& reader, std::string_view start, const std::string& name, std::int64_t& value,
                      Failure& error) {
    // With start "#define W_" and name "bg", the line must read "#define W_bg " followed by a
    // decimal.
    std::string prefix = std::string(start) + name + " ";
    std::string what = quoted(prefix + "n");
    std::string_view line;
    if (expect_line(reader, line, error, what) != 0) {
        return -1;
    }
    std::optional<std::int64_t> number;
    if (starts_with(line, prefix)) {
        number = parse_decimal(line.substr(prefix.size()));
    }
    if (!number) {
        return fail(error, reader.number, "expected " + what);
    }
    value = *number;
    return 0;
}

int expect_exact(LineReader& reader, std::string_view wanted, Failure& error) {
    std::string what = quoted(wanted);
    std::string_view line;
    if (expect_line(reader, line, error, what) != 0) {
        return -1;
    }
    if (line != wanted) {
        return fail(error, reader.number, "expected " + what);
    }
    return 0;
}

// The rest of a record once its palette header `line` has been read.
int parse_record(LineReader& reader, std::string_view header, ViewRecord& record, Failure& error) {
    // The header has already been read, so reader.number is the header's own line.
    record.line = reader.number;
    // parse_document has checked the prefix, the suffix and the combined length, so this slice is
    // exactly the text between them.
    record.name =
        std::string(header.substr(kPaletteStart.size(), header.size() - kPaletteStart.size() - kArrayOpen.size()));
    if (!name_is_plausible(record.name)) {
        return fail(error, reader.number, "the record's name holds a blank or control character");
    }

    std::vector<std::uint16_t> values;
    for (std::size_t first = 0; first < record.colours.size(); first += kColoursPerLine) {
        std::string_view line;
        if (expect_line(reader, line, error, "a line of eight colour words") != 0 ||
            parse_values(line, reader.number, kColoursPerLine, values, error) != 0) {
            return -1;
        }
        for (std::size_t i = 0; i < kColoursPerLine; ++i) {
            // A colour word must fit in 12 bits. For example, 0x1000 fails and names the word's
            // position on its line.
            if (values[i] > 0x0FFF) {
                return fail(error, reader.number,
                            "colour word " + std::to_string(i + 1) + " has bits above 0x0FFF; colours are 0x0RGB");
            }
            record.colours[first + i] = values[i];
        }
    }
    if (expect_exact(reader, kArrayClose, error) != 0 ||
        expect_exact(reader, std::string(kMapStart) + record.name + std::string(kArrayOpen), error) != 0) {
        return -1;
    }

    // The first map row is the line after the map header. check_map_indices uses this to turn a
    // word's position into a line number.
    record.first_map_line = reader.number + 1;
    while (true) {
        std::string_view line;
        if (expect_line(reader, line, error, "a map row or \"};\"") != 0) {
            return -1;
        }
        if (line == kArrayClose) {
            break;
        }
        if (line.empty() || line[0] != '\t') {
            return fail(error, reader.number, "expected a map row (a tab, then map words) or \"};\"");
        }
        if (parse_value_line(line, reader.number, values, error) != 0) {
            return -1;
        }
        std::int64_t count = static_cast<std::int64_t>(values.size());
        // The first row sets the column count, and every later row must match it. A row that is
        // only a tab counts as a row of zero words.
        if (record.rows > 0 && count != record.columns) {
            return fail(error, reader.number,
                        "this map row holds " + std::to_string(count) + " words, the first holds " +
                            std::to_string(record.columns));
        }
        record.columns = count;
        ++record.rows;
        // The words are stored row after row in one vector, so word i is at row i / columns and
        // column i % columns.
        record.map.insert(record.map.end(), values.begin(), values.end());
    }

    // The defines say how many cell columns and rows there are; zero or less
    // stands for none.
    std::int64_t width_cells = 0;
    std::int64_t height_cells = 0;
    if (parse_size_define(reader, kWidthStart, record.name, width_cells, error) != 0) {
        return -1;
    }
    // Rows of 5 words need exactly "W_name 5". A width of zero or less only matches rows that hold
    // no words.
    if (record.rows > 0 && record.columns != (width_cells > 0 ? width_cells : 0)) {
        return fail(error, reader.number,
                    define_name(kWidthStart) + record.name + " is " + std::to_string(width_cells) +
                        " but the map rows hold " + std::to_string(record.columns) + " words");
    }
    if (parse_size_define(reader, kHeightStart, record.name, height_cells, error) != 0) {
        return -1;
    }
    // With no map rows, a height define of 0 or any negative value passes. Otherwise it must equal
    // the row count.
    if (record.rows != (height_cells > 0 ? height_cells : 0)) {
        return fail(error, reader.number,
                    define_name(kHeightStart) + record.name + " is " + std::to_string(height_cells) +
                        " but the map has " + std::to_string(record.rows) + " rows");
    }
    if (record.rows == 0) {
        // With no rows, the column count comes from the width define, so the record keeps its
        // width and has a height of zero.
        record.columns = width_cells > 0 ? width_cells : 0;
    }
    return 0;
}

// Once the empty line that opens it has been read.
int parse_pattern_table(LineReader& reader, ViewDocument& document, Failure& error) {
    std::string_view line;
    if (expect_line(reader, line, error, "\"#define MAX_PCG n\"") != 0) {
        return -1;
    }
    std::optional<std::int64_t> count;
    if (starts_with(line, kCountStart)) {
        count = parse_decimal(line.substr(kCountStart.size()));
    }
    if (!count) {
        return fail(error, reader.number, "expected \"#define MAX_PCG n\"");
    }
    // The count must be from 1 to the format's maximum.
    if (*count < 1 || *count > tileconv::format::kMaxPatterns) {
        return fail(error, reader.number,
                    "MAX_PCG must be 1 to " + std::to_string(tileconv::format::kMaxPatterns) +
                        " (the table always holds the blank pattern 0, and map words have 14 "
                        "bits for the pattern number)");
    }
    if (expect_exact(reader, kTableOpen, error) != 0) {
        return -1;
    }
    // The table is filled with blank patterns first, then each is overwritten line by line.
    document.patterns.assign(static_cast<std::size_t>(*count), Pattern{});
    // Kept so that a non-blank pattern 0 can be reported at its first line.
    std::int64_t first_pattern_line = reader.number + 1;
    std::vector<std::uint16_t> values;
    for (Pattern& pattern : document.patterns) {
        for (std::size_t first = 0; first < pattern.size(); first += kValuesPerPatternLine) {
            if (expect_line(reader, line, error, "a line of eight pattern words") != 0) {
                return -1;
            }
            // A "};" that comes too early gets its own message, rather than the tab error
            // parse_values would give.
            if (line == kArrayClose) {
                return fail(error, reader.number,
                            "the pattern table ends before the " + std::to_string(*count) +
                                " patterns MAX_PCG announces");
            }
            if (parse_values(line, reader.number, kValuesPerPatternLine, values, error) != 0) {
                return -1;
            }
            for (std::size_t i = 0; i < kValuesPerPatternLine; ++i) {
                pattern[first + i] = values[i];
            }
        }
    }
    if (expect_exact(reader, kArrayClose, error) != 0) {
        return -1;
    }
    // Any further line, even an empty one, fails. A false return means either the end of the text
    // or a mixed line end, so the check below tells the two apart.
    if (next_line(reader, line)) {
        return fail(error, reader.number, "text after the end of the pattern table");
    }
    if (reader.failed) {
        return -1;
    }
    // Pattern 0 must be all zeros.
    if (document.patterns[0] != Pattern{}) {
        return fail(error, first_pattern_line,
                    "pattern 0 is not blank; the converter always stores the blank pattern first");
    }
    return 0;
}

// Every map word must point into the table, which is read last.
int check_map_indices(const ViewDocument& document, Failure& error) {
    std::size_t count = document.patterns.size();
    for (const ViewRecord& record : document.records) {
        for (std::size_t i = 0; i < record.map.size(); ++i) {
            // index_of takes the pattern number out of the map word, leaving out any orientation
            // bits.
            auto index = static_cast<std::size_t>(tileconv::pattern::index_of(record.map[i]));
            if (index >= count) {
                // The map holds words here, so columns is above zero. With 4 columns, word 9 is at
                // row 2, column 1, and the message reports column 2 at first_map_line + 2.
                std::int64_t row = static_cast<std::int64_t>(i) / record.columns;
                std::int64_t column = static_cast<std::int64_t>(i) % record.columns;
                return fail(error, record.first_map_line + row,
                            "map word " + std::to_string(column + 1) + " points at pattern " +
                                std::to_string(index) + ", but the table holds " + std::to_string(count) +
                                " patterns");
            }
        }
    }
    return 0;
}

// 0 with `document` filled; -1 with `error` set.
int parse_document(std::string_view text, ViewDocument& document, Failure& error) {
    // Cleared first, so a failed parse never leaves an earlier document's records behind.
    document = ViewDocument{};
    LineReader reader{text, error};
    while (true) {
        std::string_view line;
        if (!next_line(reader, line)) {
            if (reader.failed) {
                return -1;
            }
            return fail(error, reader.number + 1,
                        "the file ends before the pattern table (a run that stopped early writes none)");
        }
        // The empty line separates the records from the pattern table.
        if (line.empty()) {
            break;
        }
        if (!starts_with(line, kPaletteStart) || !ends_with(line, kArrayOpen) ||
            line.size() < kPaletteStart.size() + kArrayOpen.size()) {
            return fail(error, reader.number,
                        "expected a palette header \"short pal_NAME[]={\" or the empty line "
                        "before the pattern table");
        }
        ViewRecord record;
        if (parse_record(reader, line, record, error) != 0) {
            return -1;
        }
        document.records.push_back(std::move(record));
    }
    if (parse_pattern_table(reader, document, error) != 0) {
        return -1;
    }
    // Map words can only be checked now, because the table's size is known only after it has been
    // read.
    return check_map_indices(document, error);
}

}  // namespace

Failure parse_output_text(std::string_view text, ViewDocument& document) {
    Failure error;
    // The returned status is not needed: `error` stays as constructed unless fail sets it.
    parse_document(text, document, error);
    return error;
}

}  // namespace tileview
