#include "html_page.h"

#include <algorithm>
#include <cstdio>

#include "draw.h"
#include "html_similar.h"
#include "page_text.h"
#include "record_counts.h"
#include "similar.h"
#include "tileconv/format.h"
#include "tileconv/pattern.h"

namespace tileview {

namespace {

// Pictures are shown at a whole multiple of their size, so every pixel stays
// a square of equal screen pixels; wide maps get a smaller multiple.
constexpr std::int64_t kLargestScale = 4;
constexpr std::int64_t kSide = tileconv::pattern::kSide;
constexpr std::int64_t kWidestShown = 1024;

std::int64_t scale_for(std::int64_t width) {
    return std::clamp<std::int64_t>(kWidestShown / std::max<std::int64_t>(width, 1), 1, kLargestScale);
}

// Plain CSS: each picture is an <img> under a grid of transparent cells that
// show their map word when hovered or focused.
constexpr const char* kStyle = R"(<style>
body{font:15px/1.4 sans-serif;margin:16px;color:#222;background:#f4f4f4}
h1{font-size:20px;margin:0 0 12px}
h2{font-size:17px;margin:0 0 6px;word-break:break-all}
section{background:#fff;border:1px solid #ccc;padding:12px;margin:0 0 16px}
.body{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}
.pic{position:relative;flex:none;outline-offset:2px}
.pic img{display:block;image-rendering:pixelated}
.grid{position:absolute;inset:0;display:grid}
.grid span{position:relative}
.grid span:hover,.grid span:focus{outline:2px solid #e0208f;outline-offset:-1px;z-index:1}
.grid span:hover::after,.grid span:focus::after{content:attr(title);position:absolute;left:50%;top:100%;margin-top:4px;transform:translateX(-50%);white-space:nowrap;background:#222;color:#fff;font:12px monospace;padding:2px 5px;border-radius:3px;pointer-events:none}
.palette{display:grid;grid-template-columns:repeat(8,auto);gap:4px 10px;margin:0 0 8px;padding:0;list-style:none;font:12px monospace}
.palette li{display:flex;align-items:center;gap:4px}
.palette i{display:inline-block;width:16px;height:16px;border:1px solid #888}
table{border-collapse:collapse;font-size:14px}
th{text-align:left;font-weight:normal;color:#555;padding:1px 12px 1px 0}
td{text-align:right;font-variant-numeric:tabular-nums}
.sheet{display:grid;grid-template-columns:auto auto;justify-content:start;font:11px monospace;color:#555}
.columns{display:grid;text-align:center}
.rows{display:grid;text-align:right;padding-right:4px}
.rows span{line-height:1}
</style>
)";

// Builds each hover grid when it comes near the screen or gets focus, so a
// page of many records opens without making every cell element up front.
// A grid lists its map words (data-map) or its pattern count (data-count).
// Grids near the screen are built first; after the page has loaded, the
// others follow a few at a time, so every cell is there in the end without
// holding up the first view. A cell's title names its pattern and, unless
// it is as-is, its orientation; the map word's layout and the orientations'
// names are written into the script from the constants of tileconv/.
std::string page_script() {
    namespace pattern = tileconv::pattern;
    std::string kinds = "var kinds=[''";
    for (int o = 1; o < pattern::kOrientations; ++o) {
        kinds += ",' " + std::string(pattern::kOrientationNames[o]) + "'";
    }
    kinds += "];\n";
    const std::string word = "(w&" + std::to_string(tileconv::format::kIndexMask) + ")+kinds[w>>" +
                             std::to_string(pattern::kFlagShift) + "]";
    return R"(<script>
(function(){
)" + kinds +
           R"(function build(grid){
if(grid.dataset.built)return;grid.dataset.built='1';
var words=grid.dataset.map?grid.dataset.map.split(' '):null;
var n=words?words.length:+grid.dataset.count,first=+(grid.dataset.first||0);
var f=document.createDocumentFragment();
for(var i=0;i<n;i++){var c=document.createElement('span');c.tabIndex=0;
if(words){var w=parseInt(words[i],16);c.title='0x'+words[i]+': pattern '+)" +
           word + R"(;}
else c.title='pattern '+(first+i);
f.appendChild(c);}
grid.appendChild(f);}
var grids=document.querySelectorAll('.grid');
if('IntersectionObserver' in window){
var seen=new IntersectionObserver(function(es){es.forEach(function(e){if(e.isIntersecting){build(e.target);seen.unobserve(e.target);}});},{rootMargin:'100% 0px'});
grids.forEach(function(g){seen.observe(g);});
}else grids.forEach(build);
var next=0;
function more(){var end=Math.min(next+8,grids.length);for(;next<end;next++)build(grids[next]);
if(next<grids.length)setTimeout(more,0);}
window.addEventListener('load',function(){setTimeout(more,0);});
document.addEventListener('focusin',function(e){var g=e.target.querySelector&&e.target.querySelector('.grid');if(g)build(g);});
})();
</script>
)";
}

// A picture with its hover grid, `columns` x `rows` cells of kSide x kSide
// pixels.
void append_picture(std::string& page, const std::string& src, const std::string& alt, std::int64_t columns,
                    std::int64_t rows, const std::string& grid_data) {
    std::int64_t scale = scale_for(columns * kSide);
    std::string width = std::to_string(columns * kSide * scale);
    std::string height = std::to_string(rows * kSide * scale);
    std::string cell = std::to_string(kSide * scale) + "px";
    page += "<div class=\"pic\" tabindex=\"0\" data-scale=\"" + std::to_string(scale) + "\">";
    page += "<img src=\"" + html_escape(src) + "\" width=\"" + width + "\" height=\"" + height + "\" alt=\"" +
            html_escape(alt) + "\">";
    page += "<div class=\"grid\" style=\"grid-template-columns:repeat(" + std::to_string(columns) + "," + cell +
            ");grid-auto-rows:" + cell + "\" " + grid_data + "></div></div>\n";
}

// `total`: the counts of the whole run, where a record's own patterns are
// those only one record uses.
void append_counts(std::string& page, const RecordCounts& counts, bool total) {
    const std::pair<const char*, std::int64_t> rows[] = {
        {"cells", counts.cells},
        {"blank cells (pattern 0)", counts.blank},
        {"patterns added", counts.added},
        {"cells reusing a pattern as it is", counts.as_is},
        {"... mirrored left-right", counts.left_right},
        {"... mirrored top-bottom", counts.top_bottom},
        {"... turned 180 degrees", counts.turned},
        {total ? "patterns only one record uses" : "patterns no other record uses", counts.own},
    };
    page += "<table class=\"counts\">";
    for (const auto& [label, value] : rows) {
        page += "<tr><th>" + std::string(label) + "</th><td>" + std::to_string(value) + "</td></tr>";
    }
    page += "</table>\n";
}

void append_record(std::string& page, std::size_t number, const ViewRecord& record, const std::string& stem,
                   const RecordCounts& counts, const std::string& query) {
    page += "<section class=\"record\" id=\"record-" + std::to_string(number) + "\">\n";
    page += "<h2>" + html_escape(record.name) + "</h2>\n";
    page += "<p>" + std::to_string(record.columns) + " x " + std::to_string(record.rows) + " cells (" +
            std::to_string(picture_width(record)) + " x " + std::to_string(picture_height(record)) +
            " pixels), line " + std::to_string(record.line) + " of the input</p>\n";
    page += "<div class=\"body\">\n";
    if (stem.empty()) {
        page += "<p>No cells, so no picture.</p>\n";
    } else {
        std::string words;
        words.reserve(record.map.size() * 5);
        for (MapWord word : record.map) {
            if (!words.empty()) {
                words += ' ';
            }
            words += hex4(word);
        }
        append_picture(page, stem + ".png" + query, record.name, record.columns, record.rows,
                       "data-map=\"" + words + "\"");
    }
    page += "<div>\n<ol class=\"palette\" start=\"0\">";
    for (std::size_t i = 0; i < record.colours.size(); ++i) {
        page += "<li title=\"colour " + std::to_string(i) +
                "\"><i style=\"background:" + css_colour(record.colours[i]) + "\"></i>0x" +
                hex4(record.colours[i]) + "</li>";
    }
    page += "</ol>\n";
    append_counts(page, counts, false);
    page += "</div>\n</div>\n</section>\n";
}

// The sheet under a row of column numbers, beside the number of each row's
// first pattern.
void append_sheet(std::string& page, const std::vector<Pattern>& patterns, const std::string& sheet_file) {
    std::int64_t count = static_cast<std::int64_t>(patterns.size());
    std::int64_t rows = (count + kSheetColumns - 1) / kSheetColumns;
    std::int64_t scale = scale_for(kSheetWidth);
    std::string cell = std::to_string(kSide * scale) + "px";
    page += "<section class=\"patterns\" id=\"patterns\">\n<h2>Patterns</h2>\n";
    page += "<p>" + std::to_string(count) +
            " patterns, 16 to a row: pattern k is in column k mod 16 of row k / 16. Colours of the first "
            "record.</p>\n";
    page += "<div class=\"sheet\"><span></span><div class=\"columns\" style=\"grid-template-columns:repeat(16," +
            cell + ")\">";
    for (int column = 0; column < kSheetColumns; ++column) {
        page += "<span>" + std::to_string(column) + "</span>";
    }
    page += "</div>\n<div class=\"rows\" style=\"grid-auto-rows:" + cell + "\">";
    for (std::int64_t row = 0; row < rows; ++row) {
        page += "<span>" + std::to_string(row * kSheetColumns) + "</span>";
    }
    page += "</div>\n";
    append_picture(page, sheet_file, "the pattern table", kSheetColumns, rows,
                   "data-first=\"0\" data-count=\"" + std::to_string(count) + "\"");
    page += "</div>\n</section>\n";
}

void append_totals(std::string& page, const ViewDocument& document, const RecordCounts& total) {
    page += "<section class=\"totals\" id=\"totals\">\n<h2>Totals</h2>\n";
    page += "<p>" + std::to_string(document.records.size()) +
            " records; patterns used: " + std::to_string(document.patterns.size()) + " of " +
            std::to_string(tileconv::format::kMaxPatterns) + " (pattern 0 included).</p>\n";
    append_counts(page, total, true);
    page += "</section>\n";
}

}  // namespace

std::string html_page(const ViewDocument& document, const std::vector<std::string>& stems,
                      const std::string& sheet_stem, const std::string& title, const LivePage* live) {
    std::vector<RecordCounts> counts = count_records(document);
    std::string query = live != nullptr ? live->picture_query : std::string();
    std::string sheet_file = sheet_stem + ".png" + query;
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"";
    if (live != nullptr) {
        page += " data-version=\"" + html_escape(live->version) + "\"";
    }
    page += ">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width\">\n";
    page += "<title>" + html_escape(title) + ": tileview</title>\n";
    page += kStyle;
    page += similar_style();
    if (live != nullptr) {
        page += live->head;
    }
    page += "</head>\n<body>\n";
    if (live != nullptr) {
        page += live->top;
    }
    page += "<h1>" + html_escape(title) + "</h1>\n";
    for (std::size_t i = 0; i < document.records.size(); ++i) {
        append_record(page, i + 1, document.records[i], stems[i], counts[i], query);
    }
    append_sheet(page, document.patterns, sheet_file);
    page += similar_section(document, similar_pairs(document.patterns, kMostSimilarPixels), kMostSimilarPixels,
                            sheet_file);
    append_totals(page, document, sum_counts(counts));
    page += page_script();
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace tileview
