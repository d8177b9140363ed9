/*
 * Turns record names into file name stems that are usable on common systems, keeps those stems
 * distinct ignoring case, and escapes names for messages. A caller runs safe_stem on a name and
 * then passes the result to unique_stem. The set handed to unique_stem is the only state and must
 * be the same one across calls for names to stay distinct.
 */
#include "file_names.h"

#include <array>

namespace tileview {

namespace {

constexpr std::size_t kMaxStem = 120;

bool is_portable(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Some systems open a device for these names whatever extension follows.
bool is_device_name(std::string_view stem) {
    // Only the part before the first dot counts, lower-cased, so "Con.txt" is checked as "con";
    // with no dot, find gives npos and the whole stem is used.
    std::string base = lower(stem.substr(0, stem.find('.')));
    static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
    for (std::string_view device : kPlain) {
        if (base == device) {
            return true;
        }
    }
    // Matches COM1 to COM9 and LPT1 to LPT9; "com0" and "com10" do not match.
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string safe_stem(std::string_view name) {
    std::string stem(name.substr(0, kMaxStem));
    for (char& c : stem) {
        if (!is_portable(c)) {
            c = '_';
        }
    }
    // Only an empty input gets here, since replacing bytes never shortens the stem.
    if (stem.empty()) {
        return "unnamed";
    }
    // A leading dot hides the file (and "." and ".." are directories); a
    // trailing one is dropped by some systems.
    if (stem.front() == '.') {
        stem.front() = '_';
    }
    if (stem.back() == '.') {
        stem.back() = '_';
    }
    // Checked after the dot fixes, so "nul" becomes "_nul".
    if (is_device_name(stem)) {
        stem.insert(stem.begin(), '_');
    }
    return stem;
}

std::string unique_stem(const std::string& stem, std::set<std::string>& taken) {
    std::string candidate = stem;
    // Suffixes go on the original stem, not on the last candidate: with "a" and "a_2" taken, "A"
    // gives "A_3".
    for (int suffix = 2; taken.count(lower(candidate)) != 0; ++suffix) {
        candidate = stem + "_" + std::to_string(suffix);
    }
    // Stored lower-cased, so "Map" and "map" count as the same name.
    taken.insert(lower(candidate));
    return candidate;
}

std::string printable_name(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Tested before the printable range, which also holds these two characters.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // High digit first: the byte 0xE9 is written as \xE9.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace tileview
