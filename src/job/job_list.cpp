#include "job/job_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "system/files.h"

namespace tileconv {

namespace {

constexpr char kEndOfText = 0x1A;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(JobList& list) {
    while (list.position < list.text.size() && is_blank(list.text[list.position])) {
        ++list.position;
    }
}

bool at_end(const JobList& list) { return list.position >= list.text.size(); }

// %s: a token of non-blank characters. Like a C string, the stored value ends
// at a NUL byte, but the whole token is consumed. false at end of input.
bool scan_token(JobList& list, std::string& field) {
    skip_blanks(list);
    if (at_end(list)) {
        return false;
    }
    std::size_t start = list.position;
    while (!at_end(list) && !is_blank(list.text[list.position])) {
        ++list.position;
    }
    std::string_view token(list.text.data() + start, list.position - start);
    field.assign(token.substr(0, token.find('\0')));
    return true;
}

enum class NumberScan { kConverted, kNoNumber, kEndOfInput };

// %d: an optional sign, then decimal digits. A sign not followed by a digit is
// consumed, as scanf does; the character after it stays. Values beyond the
// 32-bit range become INT32_MIN or INT32_MAX, all their digits consumed.
NumberScan scan_number(JobList& list, std::int32_t& field) {
    skip_blanks(list);
    if (at_end(list)) {
        return NumberScan::kEndOfInput;
    }
    bool negative = false;
    char c = list.text[list.position];
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++list.position;
        if (at_end(list)) {
            return NumberScan::kEndOfInput;
        }
    }
    if (!is_digit(list.text[list.position])) {
        return NumberScan::kNoNumber;
    }
    constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    while (!at_end(list) && is_digit(list.text[list.position])) {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (list.text[list.position] - '0');
        }
        ++list.position;
    }
    if (negative) {
        field = magnitude >= kLimit ? INT32_MIN : static_cast<std::int32_t>(-magnitude);
    } else {
        field = magnitude > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(magnitude);
    }
    return NumberScan::kConverted;
}

}  // namespace

void set_job_list_text(JobList& list, std::string text) {
    std::size_t end = text.find(kEndOfText);
    if (end != std::string::npos) {
        text.resize(end);
    }
    list.text = std::move(text);
    list.position = 0;
}

Reason open_job_list(JobList& list, const std::string& path) {
    SystemFile file;
    if (!open_file_to_read(path.c_str(), file)) {
        return Reason::kNotFound;
    }
    // The file is closed however the read ends, an allocation that fails
    // included.
    struct Closer {
        SystemFile& file;
        ~Closer() { close_file(file); }
    } closer{file};
    std::string text;
    char chunk[65536];
    // One allocation for a regular file: one too large to hold fails here at
    // once, not after most of it has been read.
    FileFacts facts;
    if (file_facts(file, facts) && facts.regular) {
        text.reserve(static_cast<std::size_t>(facts.size));
    }
    for (;;) {
        std::int64_t got = read_file(file, chunk, sizeof chunk);
        if (got < 0) {
            return Reason::kNotFound;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    set_job_list_text(list, std::move(text));
    return Reason::kNone;
}

int read_job_record(JobList& list, JobRecord& record) {
    if (!scan_token(list, record.bitmap_name)) {
        return -1;
    }
    std::int32_t* numbers[] = {&record.x, &record.y, &record.width, &record.height};
    int converted = 1;
    for (std::int32_t* number : numbers) {
        if (scan_number(list, *number) != NumberScan::kConverted) {
            return converted;
        }
        ++converted;
    }
    if (scan_token(list, record.name)) {
        ++converted;
    }
    return converted;
}

std::vector<JobRecord> job_records(std::string_view job_text) {
    JobList list;
    set_job_list_text(list, std::string(job_text));
    JobRecord record;
    std::vector<JobRecord> records;
    while (read_job_record(list, record) != -1) {
        records.push_back(record);
    }
    return records;
}

std::vector<std::string> job_pictures(std::string_view job_text) {
    std::vector<std::string> pictures;
    for (JobRecord& record : job_records(job_text)) {
        if (std::find(pictures.begin(), pictures.end(), record.bitmap_name) == pictures.end()) {
            pictures.push_back(std::move(record.bitmap_name));
        }
    }
    return pictures;
}

}  // namespace tileconv
