// Job-list scanner target: every scan either ends the list or consumes text,
// never touches a field it did not convert, and leaves no blank in a token.
#include <string>

#include "job_scan.h"
#include "fuzz_bodies.h"

namespace tileconv::fuzz {

namespace {

// Exactly the six characters that isspace accepts in the C locale; a token holding any of them
// means the scanner split the text in the wrong place.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// True for an empty tail as well, so a position at the very end counts as nothing left to scan.
bool only_blanks_from(const std::string& text, std::size_t position) {
    for (std::size_t i = position; i < text.size(); ++i) {
        if (!is_blank(text[i])) {
            return false;
        }
    }
    return true;
}

// An empty token passes, because only a NUL or a blank byte fails it.
bool is_clean_token(const std::string& token) {
    for (char c : token) {
        if (c == '\0' || is_blank(c)) {
            return false;
        }
    }
    return true;
}

// Field k (1-6) of the record is unchanged from `before`.
bool field_kept(const JobRecord& before, const JobRecord& after, int k) {
    // Fields are numbered in the order the scanner converts them; any k other than 1-5 compares
    // the name.
    switch (k) {
        case 1:
            return before.bitmap_name == after.bitmap_name;
        case 2:
            return before.x == after.x;
        case 3:
            return before.y == after.y;
        case 4:
            return before.width == after.width;
        case 5:
            return before.height == after.height;
        default:
            return before.name == after.name;
    }
}

}  // namespace

const char* job_scan_one(const std::uint8_t* data, std::size_t size) {
    RunContext context;
    set_job_list_text(context.job_list, std::string(reinterpret_cast<const char*>(data), size));
    const std::string& text = context.job_list.text;
    // Whatever set_job_list_text trims or ends the text at, the stored text must hold no 0x1A byte
    // and be no longer than the input.
    if (text.find('\x1A') != std::string::npos || text.size() > size) {
        return "the job list text runs past its end-of-text byte";
    }
    // Every record consumes at least one character, so this many scans end it.
    for (std::size_t scans = 0; scans <= text.size() + 1; ++scans) {
        // The position and record are saved before each scan so the checks below can see exactly
        // what that scan changed.
        std::size_t before_position = context.job_list.position;
        JobRecord before = context.record;
        int converted = read_job_record(context);
        std::size_t position = context.job_list.position;
        if (position > text.size()) {
            return "the scan position is past the end of the text";
        }
        if (converted == -1) {
            if (!only_blanks_from(text, before_position)) {
                return "the scan ended the list with a token left";
            }
            // A second scan after the end must also report -1, so the end of the list stays the
            // end.
            if (read_job_record(context) != -1) {
                return "a scan after the end of the list found a record";
            }
            return nullptr;
        }
        if (converted < 1 || converted > 6) {
            return "a scan converted a number of fields outside 1-6";
        }
        if (position <= before_position) {
            return "a scan that found a record consumed nothing";
        }
        // For example, a record "a.bmp 1 2" converts 3 fields, so the height, the width and the
        // name must keep their values from before this scan.
        for (int k = converted + 1; k <= 6; ++k) {
            if (!field_kept(before, context.record, k)) {
                return "a field the scan did not convert changed";
            }
        }
        if (!is_clean_token(context.record.bitmap_name) || !is_clean_token(context.record.name)) {
            return "a token holds a blank or a NUL byte";
        }
    }
    // Reached only when text.size() + 2 scans in a row all found a record and none returned -1.
    return "the scan did not reach the end of the list";
}

}  // namespace tileconv::fuzz
