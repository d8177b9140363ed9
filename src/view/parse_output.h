// Reads the text the converter writes into output.txt, and nothing else: each
// line must be exactly what the converter would have written there, with CR LF
// or LF line ends. It is not a C parser; anything else is rejected with the
// number of the first line that does not fit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "failure.h"
#include "view_document.h"

namespace tileview {

// `document` filled, or kMalformed with the line and what does not fit
// there (the caller names the file).
Failure parse_output_text(std::string_view text, ViewDocument& document);

}  // namespace tileview
