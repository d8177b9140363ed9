/*
 * Pulls the picture names out of a job list. The text is cut at the first end-of-text byte and
 * split at blanks; every sixth non-empty field, starting with the first, is a picture name. Names
 * are kept once each, in the order they first appear.
 */
#include "job_pictures.h"

#include <algorithm>

namespace tileview {

namespace {

constexpr char kEndOfText = 0x1A;
constexpr std::size_t kFieldsPerJob = 6;  // picture, x, y, width, height, name

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::vector<std::string> job_pictures(std::string_view job_text) {
    // With no end-of-text byte, find gives npos and substr keeps the whole text.
    std::string_view text = job_text.substr(0, job_text.find(kEndOfText));
    std::vector<std::string> pictures;
    std::size_t field = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at])) {
            ++at;
        }
        std::size_t start = at;
        while (at < text.size() && !is_blank(text[at])) {
            ++at;
        }
        // Only non-empty fields are counted, so runs of blanks do not shift the count. Fields 0,
        // 6, 12 and so on are pictures: "a 0 0 8 8 x b 1 1 8 8 y" gives a and b.
        if (at > start && field++ % kFieldsPerJob == 0) {
            std::string name(text.substr(start, at - start));
            // A linear search drops repeats, so a picture named by many jobs is listed once, at
            // its first place.
            if (std::find(pictures.begin(), pictures.end(), name) == pictures.end()) {
                pictures.push_back(std::move(name));
            }
        }
    }
    return pictures;
}

}  // namespace tileview
