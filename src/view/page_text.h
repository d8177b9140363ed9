// Text as the page holds it, for the page and its sections alike.
#pragma once

#include <string>
#include <string_view>

namespace tileview {

// Text made safe inside HTML elements and quoted attributes: & < > " ' become
// references; control characters, which a page may not hold, become U+FFFD.
std::string html_escape(std::string_view text);

}  // namespace tileview
