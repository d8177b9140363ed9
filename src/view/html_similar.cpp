/*
 * Builds the HTML and CSS of the "Nearly the same" section. similar_section groups the pairs with
 * similar_groups, flags every pattern that falls in a group, and asks pattern_uses where those
 * patterns are used. It then writes each group with append_group, which draws the group's links
 * through append_link and append_tile and lists uses through append_uses. Each drawing is a span
 * whose background is cut out of the sheet named in the section's --sheet variable, placed by --c
 * and --r, turned by the .oN rules, and marked by --x and --y. Those custom properties mean
 * nothing without the rules from similar_style, so the page needs both.
 */
#include "html_similar.h"

#include "draw.h"
#include "page_text.h"
#include "similar_groups.h"
#include "tileconv/pattern.h"

namespace tileview {

namespace {

// Most records listed for one pattern; append_uses sums up the rest as "and N more records".
constexpr std::size_t kListedRecords = 6;
// Most pattern numbers written in a group's paragraph before it ends with ", ...".
constexpr std::size_t kListedGroupPatterns = 24;

// For example, plural(1, "pixel", "pixels") gives "1 pixel", while 0 and 2 give "0 pixels" and "2
// pixels".
std::string plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A pattern drawn from the sheet, turned, with the given pixels marked. The
// marks are in the drawing's frame, after the turn.
void append_tile(std::string& page, std::uint16_t pattern, Orientation orientation,
                 const std::vector<std::pair<int, int>>& marks, const std::string& caption) {
    // The sheet's cell comes from the pattern number: with, say, 16 sheet columns, pattern 37 sits
    // at column 5, row 2. Only the empty <b> carries the background and takes the orientation's
    // transform; the <i> marks are its siblings and are not turned, which is why their positions
    // must already be in the turned frame.
    page += "<figure><span class=\"t o" + std::to_string(static_cast<int>(orientation)) +
            "\" style=\"--c:" + std::to_string(pattern % kSheetColumns) +
            ";--r:" + std::to_string(pattern / kSheetColumns) + "\"><b></b>";
    // Each mark is one pattern pixel, placed by --x and --y, which similar_style multiplies by
    // kSimilarScale.
    for (const auto& [x, y] : marks) {
        page += "<i style=\"--x:" + std::to_string(x) + ";--y:" + std::to_string(y) + "\"></i>";
    }
    // The caption goes in as given; the callers here pass only numbers and orientation names.
    page += "</span><figcaption>" + caption + "</figcaption></figure>";
}

// Marks every position, over kSide by kSide, where pattern a as it is differs from pattern b
// turned by the pair's orientation. One set of marks therefore fits both drawings: a drawn as is
// and b drawn turned.
void append_link(std::string& page, const std::vector<Pattern>& patterns, const SimilarPair& pair) {
    namespace pattern = tileconv::pattern;
    std::vector<std::pair<int, int>> marks;
    for (int y = 0; y < pattern::kSide; ++y) {
        for (int x = 0; x < pattern::kSide; ++x) {
            if (pattern::pixel(patterns[pair.a], x, y) !=
                pattern::turned_pixel(patterns[pair.b], pair.orientation, x, y)) {
                marks.emplace_back(x, y);
            }
        }
    }
    std::string name(pattern::name_of(pair.orientation));
    // data-pair carries the pair as four space-separated fields: a, b, the orientation's name and
    // the differing pixel count.
    page += "<li data-pair=\"" + std::to_string(pair.a) + " " + std::to_string(pair.b) + " " + name + " " +
            std::to_string(pair.pixels) + "\">";
    // Both drawings get the same marks, so a differing pixel is ringed at the same screen spot in
    // each.
    append_tile(page, pair.a, Orientation::kAsIs, marks, std::to_string(pair.a));
    append_tile(page, pair.b, pair.orientation, marks, std::to_string(pair.b) + " " + name);
    page += "<span class=\"d\">" + plural(pair.pixels, "pixel", "pixels") + "</span></li>\n";
}

// Which records' cells use the pattern, and the first few of those cells.
void append_uses(std::string& page, const ViewDocument& document, std::uint16_t pattern,
                 const std::vector<PatternUse>& uses) {
    page += "<li>pattern " + std::to_string(pattern) + ": ";
    // With no uses, the loop and the "more records" check below add nothing, so the item reads
    // "pattern N: no cell uses it".
    if (uses.empty()) {
        page += "no cell uses it";
    }
    for (std::size_t i = 0; i < uses.size() && i < kListedRecords; ++i) {
        const PatternUse& use = uses[i];
        const ViewRecord& record = document.records[use.record];
        page += i == 0 ? "" : "; ";
        // Record indices start at 0 and element ids at 1: record 0 links to #record-1, matching
        // the "record-N" ids of the page.
        page += "<a href=\"#record-" + std::to_string(use.record + 1) + "\">" + html_escape(record.name) +
                "</a> " + plural(use.cells, "cell", "cells") + " at";
        for (std::int64_t cell : use.first_cells) {
            // A cell index becomes (column, row) through the record's width: with 10 columns, cell
            // 23 is written as (3, 2).
            page +=
                " (" + std::to_string(cell % record.columns) + ", " + std::to_string(cell / record.columns) + ")";
        }
        // The ellipsis appears only when the record has more cells using the pattern than
        // first_cells lists.
        if (use.cells > static_cast<std::int64_t>(use.first_cells.size())) {
            page += " ...";
        }
    }
    // For example, 9 using records give 6 links, then "; and 3 more records".
    if (uses.size() > kListedRecords) {
        page += "; and " +
                plural(static_cast<std::int64_t>(uses.size() - kListedRecords), "more record", "more records");
    }
    page += "</li>\n";
}

void append_group(std::string& page, std::size_t number, const ViewDocument& document, const SimilarGroup& group,
                  const std::vector<std::vector<PatternUse>>& uses) {
    // A space-separated list of every pattern of the group, for data-patterns; the visible
    // paragraph below stops at kListedGroupPatterns.
    std::string numbers;
    for (std::uint16_t pattern : group.patterns) {
        numbers += numbers.empty() ? "" : " ";
        numbers += std::to_string(pattern);
    }
    page += "<div class=\"group\" id=\"similar-" + std::to_string(number) + "\" data-patterns=\"" + numbers +
            "\" data-saves=\"" + std::to_string(group.saves()) + "\">\n";
    page += "<h3>Group " + std::to_string(number) + ": " +
            plural(static_cast<std::int64_t>(group.patterns.size()), "pattern", "patterns") +
            ", redrawn as one would save " + plural(group.saves(), "pattern", "patterns") + "</h3>\n";
    page += "<p>Patterns";
    for (std::size_t i = 0; i < group.patterns.size() && i < kListedGroupPatterns; ++i) {
        page += i == 0 ? " " : ", ";
        page += std::to_string(group.patterns[i]);
    }
    page += group.patterns.size() > kListedGroupPatterns ? ", ..." : "";
    page += "; " + plural(group.pairs, "pair", "pairs") + " within the group, the closest " +
            plural(group.fewest_pixels, "pixel", "pixels") + " apart.";
    // When the group has more pairs than drawn links, the paragraph says that only the joining
    // pairs are drawn.
    if (group.pairs > static_cast<std::int64_t>(group.links.size())) {
        page += " Drawn: the closest pairs that join every pattern of the group.";
    }
    page += "</p>\n<ul class=\"links\">\n";
    for (const SimilarPair& link : group.links) {
        append_link(page, document.patterns, link);
    }
    page += "</ul>\n<ul class=\"uses\">\n";
    // uses is indexed by pattern number, not by position in the group.
    for (std::uint16_t pattern : group.patterns) {
        append_uses(page, document, pattern, uses[pattern]);
    }
    page += "</ul>\n</div>\n";
}

// Each orientation's drawing turned by CSS as its flags turn a cell: ".o1 b"
// for left-right and so on.
std::string turn_rules() {
    namespace pattern = tileconv::pattern;
    // Orientation 0 draws as it is and needs no rule. For the others, both mirrorings give
    // scale(-1,-1), left-right alone gives scaleX(-1), and anything else falls to scaleY(-1).
    std::string rules;
    for (int o = 1; o < pattern::kOrientations; ++o) {
        auto orientation = static_cast<Orientation>(o);
        bool left_right = pattern::mirrors_left_right(orientation);
        bool top_bottom = pattern::mirrors_top_bottom(orientation);
        rules += ".o" + std::to_string(o) + " b{transform:" +
                 (left_right && top_bottom ? "scale(-1,-1)"
                  : left_right             ? "scaleX(-1)"
                                           : "scaleY(-1)") +
                 "}";
    }
    return rules + "\n";
}

}  // namespace

// A drawing is kSide times kSimilarScale pixels a side; for an 8-pixel side that is 80px. The
// whole sheet is scaled to kSheetWidth times kSimilarScale so that one tile width steps one sheet
// column, and pixelated rendering keeps the enlarged pixels sharp.
std::string similar_style() {
    const std::string tile = std::to_string(tileconv::pattern::kSide * kSimilarScale) + "px";
    const std::string pixel = std::to_string(kSimilarScale) + "px";
    return "<style>\n"
           "h3{font-size:15px;margin:0 0 4px}\n"
           ".group{border-top:1px solid #ddd;padding:10px 0 4px}\n"
           ".links{display:flex;flex-wrap:wrap;gap:12px 32px;list-style:none;margin:8px 0;padding:0}\n"
           ".links li{display:flex;gap:8px;align-items:flex-start}\n"
           ".links figure{margin:0;font:12px monospace;text-align:center}\n"
           ".links .d{align-self:center;font-size:14px}\n"
           ".t{display:block;position:relative;width:" +
           tile + ";height:" + tile +
           ";outline:1px solid #999}\n"
           ".t b{position:absolute;inset:0;background:var(--sheet) no-repeat;background-size:" +
           std::to_string(kSheetWidth * kSimilarScale) +
           "px auto;"
           "background-position:calc(var(--c)*-" +
           tile + ") calc(var(--r)*-" + tile +
           ");"
           "image-rendering:pixelated}\n" +
           turn_rules() + ".t i{position:absolute;left:calc(var(--x)*" + pixel + ");top:calc(var(--y)*" + pixel +
           ");width:" + pixel + ";height:" + pixel +
           ";box-shadow:inset 0 0 0 2px #e0208f,inset 0 0 0 3px #fff}\n"
           ".uses{font-size:13px;margin:4px 0;padding-left:20px}\n"
           ".similar code{white-space:nowrap}\n"
           "</style>\n";
}

std::string similar_section(const ViewDocument& document, const std::vector<SimilarPair>& pairs, int most_pixels,
                            const std::string& sheet_file) {
    // wanted flags only the patterns that are in some group, so pattern_uses collects uses for
    // just those.
    std::vector<SimilarGroup> groups = similar_groups(pairs, document.patterns.size());
    std::vector<bool> wanted(document.patterns.size(), false);
    // The section's total saving is the sum of the groups' saves().
    std::int64_t saves = 0;
    for (const SimilarGroup& group : groups) {
        saves += group.saves();
        for (std::uint16_t pattern : group.patterns) {
            wanted[pattern] = true;
        }
    }
    std::vector<std::vector<PatternUse>> uses = pattern_uses(document, wanted);

    // The sheet's address is escaped and wrapped in &quot; so that it cannot end the style
    // attribute. Every drawing in the section reads it through var(--sheet).
    std::string page = "<section class=\"similar\" id=\"similar\" style=\"--sheet:url(&quot;" +
                       html_escape(sheet_file) + "&quot;)\">\n<h2>Nearly the same</h2>\n";
    page +=
        "<p>Pairs of patterns in which the second, as it is, mirrored or turned, differs from the first in 1 to " +
        std::to_string(most_pixels) + " pixels (<code>tileview --similar=" + std::to_string(most_pixels) +
        "</code> lists them). Patterns joined by such pairs make a group; were the group's cells redrawn "
        "alike, the converter would store them as one pattern. The differing pixels are marked; the colours "
        "are the first record's, as on the sheet.</p>\n";
    // With no groups there is one line saying so, and the loop below writes nothing.
    if (groups.empty()) {
        page += "<p>No two patterns are that close.</p>\n";
    } else {
        page += "<p>" + plural(static_cast<std::int64_t>(pairs.size()), "pair", "pairs") + " in " +
                plural(static_cast<std::int64_t>(groups.size()), "group", "groups") +
                "; redrawn, they would save " + plural(saves, "pattern", "patterns") + ".</p>\n";
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        append_group(page, i + 1, document, groups[i], uses);
    }
    page += "</section>\n";
    return page;
}

}  // namespace tileview
