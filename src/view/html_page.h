// index.html: one page showing every record's picture, colours and counts,
// the pattern sheet, the patterns that nearly match and the run's totals. It
// refers to the PNG files beside it by name and needs nothing else: no
// network, no script library.
//
// The records travel as data in the page and its script lays each one out
// only when it comes near the screen, so a job of many thousand records
// opens as fast as one of a few: the browser styles and lays out what can be
// seen, not the whole job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record_counts.h"
#include "view_document.h"

namespace tileview {

// A record as the page lists it.
struct PageRecord {
    const ViewRecord* record = nullptr;
    std::string id;       // the element's id: "record-N" for record N of the document
    std::string picture;  // its picture's address; empty for a record without cells
    // Above 0: the picture is served cut into squares of this many pixels a
    // side, at `picture` + "X-Y.png" (X, Y: the square's column and row), so
    // a big map is fetched only where it is seen and only a changed square is
    // sent again.
    std::int64_t tile = 0;
    // One per picture file, the squares in rows: written after its address
    // as "?v=", so that a changed picture is fetched again and an unchanged
    // one is not. Empty: the addresses stand alone.
    std::vector<std::string> versions;
    RecordCounts counts;
    // Not empty: this is the last good drawing of a record the converter's
    // last run did not convert, and what the converter said of it.
    std::string stale;
};

// What a page served live adds to the one written to a file.
struct LivePage {
    std::string version;  // the state the page shows, on <html data-version>
    std::string head;     // at the end of <head>: what keeps the page live
    std::string top;      // first in <body>: what the watcher has to say
};

// The records of `document` as a page written beside their pictures lists
// them: `stems[i]` is the file name stem of record i's picture, empty for a
// record without cells.
std::vector<PageRecord> page_records(const ViewDocument& document, const std::vector<std::string>& stems);

// The page's body below the live status: the title, the records' data, the
// sheet, the "Nearly the same" section, the totals and the script that lays
// out the records. `query` follows every picture's address, so that new
// pictures are fetched. `script_address` empty: the script is written into
// the page (a file opened alone); otherwise the page loads it from there.
// `data_address` empty: the records' data is written into the page;
// otherwise the script fetches it from there, so a served page stays small
// and the browser reads the data as JSON, not as HTML to tokenise.
std::string page_content(const ViewDocument& document, const std::vector<PageRecord>& records,
                         const std::string& sheet_picture, const std::string& query, const std::string& title,
                         const std::string& script_address, const std::string& data_address);

// The records' data, JSON, as the page's script lays it out: each distinct
// palette once, then every record.
std::string page_data(const std::vector<PageRecord>& records);

// The whole page around `content`; `live` null for a page written to a file.
std::string page_around(const std::string& title, const std::string& content, const LivePage* live);

// The whole page written to a file. `title` names the input file.
std::string html_page(const ViewDocument& document, const std::vector<std::string>& stems,
                      const std::string& sheet_stem, const std::string& title);

// The script that lays out the records, as page_content refers to it.
std::string page_script();

}  // namespace tileview
