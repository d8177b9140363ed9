// Reads the text the converter writes into output.txt, and nothing else: each
// line must be exactly what the converter would have written there, with CR LF
// or LF line ends. It is not a C parser; anything else is rejected with the
// number of the first line that does not fit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "view_document.h"

namespace tileview {

struct ParseError {
    std::int64_t line = 0;  // 1-based
    std::string message;
};

// 0 with `document` filled; -1 with `error` set.
int parse_output_text(std::string_view text, ViewDocument& document, ParseError& error);

}  // namespace tileview
