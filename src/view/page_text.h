// Text as the page holds it, for the page and its sections alike.
#pragma once

#include <string>
#include <string_view>

#include "view_document.h"

namespace tileview {

// Text made safe inside HTML elements and quoted attributes: & < > " ' become
// references; control characters, which a page may not hold, become U+FFFD.
std::string html_escape(std::string_view text);

// Text as a quoted JSON string that may stand inside a <script> data block:
// quotes, backslashes and control characters escaped, and < > & as \u
// escapes, so no "</script>" or comment can end the block early.
std::string json_string(std::string_view text);

// A 16-bit word as four upper-case hex digits, as output.txt writes it.
std::string hex4(unsigned value);

// A colour word as CSS "#RRGGBB", widened as the drawn pictures widen it.
std::string css_colour(ColourWord colour);

}  // namespace tileview
