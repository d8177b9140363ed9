// index.html: one page showing every record's picture, colours and counts,
// the pattern sheet, the patterns that nearly match and the run's totals. It refers to the PNG files beside
// it by name and needs nothing else: no network, no script library.
#pragma once

#include <string>
#include <vector>

#include "view_document.h"

namespace tileview {

// What a page served live adds to the one written to a file.
struct LivePage {
    std::string version;        // the state the page shows, on <html data-version>
    std::string picture_query;  // after each picture's address, so that new pictures are fetched
    std::string head;           // at the end of <head>: the script that keeps the page live
    std::string top;            // first in <body>: what the watcher has to say
};

// The whole page. `stems[i]` is the file name stem of record i's picture,
// empty for a record without cells; `title` names the input file.
std::string html_page(const ViewDocument& document, const std::vector<std::string>& stems,
                      const std::string& sheet_stem, const std::string& title, const LivePage* live = nullptr);

}  // namespace tileview
