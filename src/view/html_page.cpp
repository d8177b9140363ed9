#include "html_page.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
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
.tiles{position:relative}
.tiles img{position:absolute}
.stale{background:#fde8e8;border:1px solid #d66;padding:4px 8px;margin:0 0 8px}
.stale p{margin:0}
.stale pre{white-space:pre-wrap;margin:4px 0 0;font:14px monospace}
</style>
)";

// Labels of a record's counts, in the order of count_values; the total's
// last row reads differently.
constexpr const char* kCountLabels[] = {
    "cells",
    "blank cells (pattern 0)",
    "patterns added",
    "cells reusing a pattern as it is",
    "... mirrored left-right",
    "... mirrored top-bottom",
    "... turned 180 degrees",
    "patterns no other record uses",
};
constexpr const char* kTotalOwnLabel = "patterns only one record uses";

std::array<std::int64_t, 8> count_values(const RecordCounts& counts) {
    return {counts.cells,      counts.blank,      counts.added,  counts.as_is,
            counts.left_right, counts.top_bottom, counts.turned, counts.own};
}

// A grid of more cells than this gets one cell that follows the pointer in
// place of an element a cell.
constexpr std::int64_t kMostGridCells = 16384;

// Records are placed on the page in blocks of this many, each an empty box
// of about their size until it comes near the screen: a job of 20000
// records starts as a few hundred boxes.
constexpr int kRecordsABlock = 64;

// The page's script. It lays out each record from the page's data (written in the
// page, or fetched from the address its records' box names) when the
// record comes near the screen (the first screen at once, so the page shows
// its top as soon as it is read) and builds each hover grid the same way or
// when it gets focus. Until then a record is an empty box of about its size,
// so the scroll bar and the links into the page hold. A cell's title names
// its pattern and, unless it is as-is, its orientation; the map word's
// layout and the orientations' names are written into the script from the
// constants of tileconv/. A live page calls start() again on each new state,
// with the new data, naming the records it had laid out: those on or near
// the screen are laid out again at once, those above it keep their height
// as an empty box, so the reader's place holds while only what can be seen
// is laid out.
constexpr const char* kPageScript = R"(
function add(parent,tag,cls,text){var e=document.createElement(tag);if(cls)e.className=cls;
if(text!==undefined)e.textContent=text;parent.appendChild(e);return e;}
function title(hex){var w=parseInt(hex,16);return '0x'+hex+': pattern '+(w&mask)+kinds[w>>shift];}
function follow(grid,words,n,first){
var c=add(grid,'span','follow');c.tabIndex=0;var columns=+grid.dataset.columns,cell=+grid.dataset.cell;
grid.addEventListener('mousemove',function(e){var r=grid.getBoundingClientRect();
var x=Math.floor((e.clientX-r.left)/cell),y=Math.floor((e.clientY-r.top)/cell),i=y*columns+x;
if(x<0||x>=columns||i<0||i>=n)return;c.style.gridArea=(y+1)+'/'+(x+1);
c.title=words?title(words[i]):'pattern '+(first+i);});}
function build(grid){
if(grid.dataset.built)return;grid.dataset.built='1';
var words=grid.dataset.map?grid.dataset.map.split(' '):null;
var n=words?words.length:+grid.dataset.count,first=+(grid.dataset.first||0);
if(n>most){follow(grid,words,n,first);return;}
var f=document.createDocumentFragment();
for(var i=0;i<n;i++){var c=document.createElement('span');c.tabIndex=0;
c.title=words?title(words[i]):'pattern '+(first+i);f.appendChild(c);}
grid.appendChild(f);}
function estimate(r){return Math.max(r.rows*side*r.scale,215)+104;}
function picture(body,r){
var pic=add(body,'div','pic');pic.tabIndex=0;pic.dataset.scale=r.scale;
var w=r.columns*side,h=r.rows*side,s=r.scale,img,v=r.versions?r.versions.split(' '):[],k=0;
function at(address){var q=v[k++];return q?address+'?v='+q:address;}
if(r.tile){var t=add(pic,'div','tiles');t.style.width=w*s+'px';t.style.height=h*s+'px';
for(var y=0;y<h;y+=r.tile)for(var x=0;x<w;x+=r.tile){img=document.createElement('img');img.loading='lazy';img.alt='';
img.width=Math.min(r.tile,w-x)*s;img.height=Math.min(r.tile,h-y)*s;img.style.left=x*s+'px';img.style.top=y*s+'px';
img.src=at(r.picture+(x/r.tile)+'-'+(y/r.tile)+'.png');t.appendChild(img);}}
else{img=document.createElement('img');img.src=at(r.picture);img.width=w*s;img.height=h*s;img.alt=r.name;pic.appendChild(img);}
var g=add(pic,'div','grid'),cell=side*s+'px';g.style.gridTemplateColumns='repeat('+r.columns+','+cell+')';
g.style.gridAutoRows=cell;g.dataset.map=(r.map.match(/..../g)||[]).join(' ');g.dataset.columns=r.columns;g.dataset.cell=side*s;watch(g);}
function fill(s){
var r=s.record;if(!r||s.laidOut)return;s.laidOut=true;s.removeAttribute('style');if(seen)seen.unobserve(s);
add(s,'h2',undefined,r.name);
add(s,'p',undefined,r.columns+' x '+r.rows+' cells ('+r.columns*side+' x '+r.rows*side+' pixels), line '+r.line+' of the input');
if(r.stale){var old=add(s,'div','stale');add(old,'p',undefined,'Not converted by the last run: below is its last good drawing.');
add(old,'pre','message',r.stale);}
var body=add(s,'div','body');
if(r.picture)picture(body,r);else add(body,'p',undefined,'No cells, so no picture.');
var side_=add(body,'div'),ol=add(side_,'ol','palette');ol.start=0;
var c=palettes[r.palette].split(' ');
for(var i=0;i+1<c.length;i+=2){var li=add(ol,'li');li.title='colour '+i/2;add(li,'i').style.background=c[i+1];
li.appendChild(document.createTextNode('0x'+c[i]));}
var t=add(side_,'table','counts');
for(var k=0;k<labels.length;k++){var tr=add(t,'tr');add(tr,'th',undefined,labels[k]);add(tr,'td',undefined,String(r.counts[k]));}}
var sections=[],blocks=[],palettes=[],seen=null;
function watch(e){if(seen)seen.observe(e);else if(e.records)open(e);else if(e.record)fill(e);else build(e);}
if('IntersectionObserver' in window)seen=new IntersectionObserver(function(es){es.forEach(function(e){
if(!e.isIntersecting)return;var t=e.target;seen.unobserve(t);if(t.records)open(t);else if(t.record)fill(t);else build(t);});},{rootMargin:'100% 0px'});
function open(b){
if(b.opened)return [];b.opened=true;b.removeAttribute('style');if(seen)seen.unobserve(b);
var f=document.createDocumentFragment(),made=[];
b.records.forEach(function(r){var s=document.createElement('section');s.className='record';s.id=r.id;
s.setAttribute('style','height:'+estimate(r)+'px');s.record=r;f.appendChild(s);made.push(s);sections.push(s);});
b.appendChild(f);made.forEach(watch);return made;}
function find(id){for(var i=0;i<blocks.length;i++){var b=blocks[i];for(var j=0;j<b.records.length;j++)if(b.records[j].id===id){open(b);return document.getElementById(id);}}return null;}
function go(){var id=decodeURIComponent(location.hash.slice(1));if(!id)return;var s=document.getElementById(id)||find(id);
if(s&&s.record){fill(s);s.scrollIntoView();}}
function start(keep,data){
var node=document.getElementById('page-data'),box=document.getElementById('records');if(!box)return;
if(data)lay(box,data,keep);else if(node)lay(box,JSON.parse(node.textContent),keep);
else if(box.dataset.src)return fetch(box.dataset.src).then(function(r){return r.json();}).then(function(d){lay(box,d,keep);});}
function lay(box,data,keep){
if(seen)seen.disconnect();palettes=data.palettes;sections=[];blocks=[];
var f=document.createDocumentFragment();
for(var i=0;i<data.records.length;i+=per){var b=document.createElement('div'),h=0;b.className='block';
b.records=data.records.slice(i,i+per);b.records.forEach(function(r){h+=estimate(r)+16;});
b.setAttribute('style','height:'+h+'px');f.appendChild(b);blocks.push(b);}
box.appendChild(f);
var y=box.getBoundingClientRect().top,end=2*innerHeight;
blocks.forEach(function(b){
if(keep){if(b.records.some(function(r){return keep[r.id];}))open(b).forEach(function(s){var k=keep[s.id];
if(k===true)fill(s);else if(k)s.setAttribute('style','box-sizing:border-box;height:'+k+'px');});return;}
if(y>=end)return;open(b).forEach(function(s){if(y<end)fill(s);y+=estimate(s.record)+16;});});
blocks.forEach(function(b){if(!b.opened)watch(b);});
sections.forEach(function(s){if(!s.laidOut)watch(s);});
document.querySelectorAll('.grid').forEach(function(g){if(!g.dataset.built)watch(g);});
if(!keep)go();}
function laidOut(){var ids={};sections.forEach(function(s){if(!s.laidOut)return;var r=s.getBoundingClientRect();
if(r.bottom>-innerHeight&&r.top<2*innerHeight)ids[s.id]=true;else if(r.bottom<=-innerHeight)ids[s.id]=r.height;});return ids;}
document.addEventListener('focusin',function(e){var g=e.target.querySelector&&e.target.querySelector('.grid');if(g)build(g);});
window.addEventListener('hashchange',go);
window.tileviewPage={start:start,laidOut:laidOut};
start();
})();
)";

// The sheet's picture under its hover grid, `rows` rows of kSheetColumns
// patterns.
void append_sheet_picture(std::string& page, const std::string& src, std::int64_t rows, std::int64_t count) {
    std::int64_t scale = scale_for(kSheetWidth);
    std::string cell = std::to_string(kSide * scale) + "px";
    page += "<div class=\"pic\" tabindex=\"0\" data-scale=\"" + std::to_string(scale) + "\">";
    page += "<img src=\"" + html_escape(src) + "\" width=\"" + std::to_string(kSheetWidth * scale) +
            "\" height=\"" + std::to_string(rows * kSide * scale) + "\" alt=\"the pattern table\">";
    page += "<div class=\"grid\" style=\"grid-template-columns:repeat(" + std::to_string(kSheetColumns) + "," +
            cell + ");grid-auto-rows:" + cell + "\" data-first=\"0\" data-count=\"" + std::to_string(count) +
            "\" data-columns=\"" + std::to_string(kSheetColumns) + "\" data-cell=\"" +
            std::to_string(kSide * scale) + "\"></div></div>\n";
}

void append_total_counts(std::string& page, const RecordCounts& counts) {
    std::array<std::int64_t, 8> values = count_values(counts);
    page += "<table class=\"counts\">";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const char* label = i + 1 == values.size() ? kTotalOwnLabel : kCountLabels[i];
        page += "<tr><th>" + std::string(label) + "</th><td>" + std::to_string(values[i]) + "</td></tr>";
    }
    page += "</table>\n";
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
    append_sheet_picture(page, sheet_file, rows, count);
    page += "</div>\n</section>\n";
}

void append_totals(std::string& page, const ViewDocument& document, const RecordCounts& total) {
    page += "<section class=\"totals\" id=\"totals\">\n<h2>Totals</h2>\n";
    page += "<p>" + std::to_string(document.records.size()) +
            " records; patterns used: " + std::to_string(document.patterns.size()) + " of " +
            std::to_string(tileconv::format::kMaxPatterns) + " (pattern 0 included).</p>\n";
    append_total_counts(page, total);
    page += "</section>\n";
}

// One record as the page's data: what its script lays out.
void append_record_data(std::string& data, const PageRecord& shown, std::size_t palette) {
    const ViewRecord& record = *shown.record;
    data += "{\"id\":" + json_string(shown.id) + ",\"name\":" + json_string(record.name) +
            ",\"columns\":" + std::to_string(record.columns) + ",\"rows\":" + std::to_string(record.rows) +
            ",\"line\":" + std::to_string(record.line) +
            ",\"scale\":" + std::to_string(scale_for(picture_width(record))) + ",\"picture\":";
    data += json_string(shown.picture);
    data += ",\"tile\":" + std::to_string(shown.tile) + ",\"versions\":\"";
    for (std::size_t i = 0; i < shown.versions.size(); ++i) {
        data += i > 0 ? " " : "";
        data += shown.versions[i];
    }
    // The map words four hex digits each, back to back.
    data += "\",\"map\":\"";
    for (MapWord word : record.map) {
        data += hex4(word);
    }
    data += "\",\"palette\":" + std::to_string(palette) + ",\"counts\":[";
    std::array<std::int64_t, 8> values = count_values(shown.counts);
    for (std::size_t i = 0; i < values.size(); ++i) {
        data += i > 0 ? "," : "";
        data += std::to_string(values[i]);
    }
    data += "]";
    if (!shown.stale.empty()) {
        data += ",\"stale\":" + json_string(shown.stale);
    }
    data += "}";
}

// A palette as the page's data lists it: each colour's word and its CSS
// colour.
std::string palette_data(const std::array<ColourWord, 16>& colours) {
    std::string data;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        data += i > 0 ? " " : "";
        data += hex4(colours[i]) + " " + css_colour(colours[i]);
    }
    return json_string(data);
}

}  // namespace

std::string page_script() {
    namespace pattern = tileconv::pattern;
    std::string script = "(function(){\n'use strict';\nvar kinds=[''";
    for (int o = 1; o < pattern::kOrientations; ++o) {
        script += ",' " + std::string(pattern::kOrientationNames[o]) + "'";
    }
    script += "],mask=" + std::to_string(tileconv::format::kIndexMask) +
              ",shift=" + std::to_string(pattern::kFlagShift) + ",side=" + std::to_string(kSide) +
              ",most=" + std::to_string(kMostGridCells) + ",per=" + std::to_string(kRecordsABlock) + ",labels=[";
    for (std::size_t i = 0; i < std::size(kCountLabels); ++i) {
        script += i > 0 ? "," : "";
        script += json_string(kCountLabels[i]);
    }
    script += "];";
    return script + kPageScript;
}

std::vector<PageRecord> page_records(const ViewDocument& document, const std::vector<std::string>& stems) {
    std::vector<RecordCounts> counts = count_records(document);
    std::vector<PageRecord> records(document.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].record = &document.records[i];
        records[i].id = "record-" + std::to_string(i + 1);
        records[i].picture = stems[i].empty() ? std::string() : stems[i] + ".png";
        records[i].counts = counts[i];
    }
    return records;
}

std::string page_content(const ViewDocument& document, const std::vector<PageRecord>& records,
                         const std::string& sheet_picture, const std::string& query, const std::string& title,
                         const std::string& script_address, const std::string& data_address) {
    const std::string sheet_file = sheet_picture + query;
    RecordCounts total;
    {
        std::vector<RecordCounts> fresh;
        for (const PageRecord& shown : records) {
            if (shown.stale.empty()) {
                fresh.push_back(shown.counts);
            }
        }
        total = sum_counts(fresh);
    }
    std::string page = "<h1>" + html_escape(title) + "</h1>\n";
    if (data_address.empty()) {
        page += "<div id=\"records\"></div>\n";
    } else {
        page += "<div id=\"records\" data-src=\"" + html_escape(data_address) + "\"></div>\n";
    }
    page +=
        "<noscript><p>The records are laid out by the page's script, which this browser does not run. Their "
        "pictures are the PNG files beside this page.</p></noscript>\n";
    append_sheet(page, document.patterns, sheet_file);
    page += similar_section(document, similar_pairs(document.patterns, kMostSimilarPixels), kMostSimilarPixels,
                            sheet_file);
    append_totals(page, document, total);
    if (data_address.empty()) {
        page += "<script type=\"application/json\" id=\"page-data\">" + page_data(records) + "</script>\n";
    }
    if (script_address.empty()) {
        page += "<script>\n" + page_script() + "</script>\n";
    } else {
        page += "<script src=\"" + html_escape(script_address) + "\"></script>\n";
    }
    return page;
}

std::string page_data(const std::vector<PageRecord>& records) {
    // Records that share their colours (most do in a game's job) share one
    // palette in the data.
    std::map<std::array<ColourWord, 16>, std::size_t> palettes;
    std::string palette_list;
    std::string record_list;
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto [palette, added] = palettes.emplace(records[i].record->colours, palettes.size());
        if (added) {
            palette_list += palette_list.empty() ? "" : ",\n";
            palette_list += palette_data(records[i].record->colours);
        }
        record_list += i > 0 ? ",\n" : "";
        append_record_data(record_list, records[i], palette->second);
    }
    return "{\"palettes\":[" + palette_list + "],\n\"records\":[" + record_list + "]}";
}

std::string page_around(const std::string& title, const std::string& content, const LivePage* live) {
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
    page += content;
    page += "</body>\n</html>\n";
    return page;
}

std::string html_page(const ViewDocument& document, const std::vector<std::string>& stems,
                      const std::string& sheet_stem, const std::string& title) {
    std::vector<PageRecord> records = page_records(document, stems);
    return page_around(title, page_content(document, records, sheet_stem + ".png", "", title, "", ""), nullptr);
}

}  // namespace tileview
