/*
 * Makes the pieces that keep a served page live. These are the style and script tag for <head>,
 * the live script served at kLiveScriptPath, the status sections for the converter and for a file
 * that does not read, and a bare page used before any state is good. The script expects the server
 * to answer "/" and "/events", and expects an element with id "records" whose data-src names the
 * data. It also uses window.tileviewPage, with laidOut and start, when the page script has set it.
 */
#include "live_page.h"

#include "page_text.h"
#include "system/exit_status.h"

namespace tileview {

namespace {

// The html.gone banner appears when the live script adds the "gone" class after an event-stream
// error, and leaves when a message arrives.
constexpr const char* kLiveStyle = R"(<style>
.live{background:#fff8e0;border-color:#d9b44a}
.live.bad{background:#fde8e8;border-color:#d66}
.live pre{white-space:pre-wrap;margin:6px 0;font:14px monospace}
.live p{margin:4px 0}
html.gone body::before{content:"tileview no longer answers: the page shows the last state it sent.";display:block;background:#222;color:#fff;padding:6px 10px;margin:0 0 12px}
</style>
)";

// On each version the server announces, fetches the page again (small: the
// status and the sections below the records) and the records' data it names,
// and only then puts the new body in place of this one, so nothing blanks
// meanwhile. The page's script lays out again only the records that were on
// or near the screen, keeping the height of those above it, so the reader
// stays where they had scrolled to. One fetch at a time: a version
// announced meanwhile is fetched after it.
constexpr const char* kLiveScript = R"((function(){
'use strict';
var root=document.documentElement,busy=false,again=false;
function times(){document.querySelectorAll('time[datetime]').forEach(function(t){var d=new Date(t.dateTime);if(!isNaN(d))t.textContent=d.toLocaleTimeString();});}
function swap(){
if(busy){again=true;return;}busy=true;var next;
fetch('/',{cache:'no-store'}).then(function(r){return r.text();}).then(function(text){
next=new DOMParser().parseFromString(text,'text/html');var box=next.getElementById('records');
return box&&box.dataset.src?fetch(box.dataset.src).then(function(r){return r.json();}):null;}).then(function(data){
var x=window.scrollX,y=window.scrollY,page=window.tileviewPage,keep=page?page.laidOut():null;
document.body.replaceWith(document.adoptNode(next.body));
root.dataset.version=next.documentElement.dataset.version;
if(page)page.start(keep,data);
else document.body.querySelectorAll('script[src]').forEach(function(old){var s=document.createElement('script');s.src=old.src;old.replaceWith(s);});
times();window.scrollTo(x,y);
}).catch(function(){}).then(function(){busy=false;if(again){again=false;swap();}});}
document.addEventListener('DOMContentLoaded',times);
if(!window.EventSource)return;
var events=new EventSource('/events');
events.onmessage=function(e){root.classList.remove('gone');if(e.data!==root.dataset.version)swap();};
events.onerror=function(){root.classList.add('gone');};
})();
)";

// Lines of text, their line ends kept (CR LF as LF), everything else escaped.
std::string html_escape_text(const std::string& text) {
    // For example, "a<\r\nb" becomes "a&lt;\nb" once html_escape does its part; a last line
    // without a line end gets no newline added.
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string::npos ? text.size() : end + 1;
        std::size_t stop = end == std::string::npos ? text.size() : end;
        // A CR is dropped only when it is the last byte of its line, which means just before an LF
        // or at the very end of the text.
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        out += html_escape(std::string_view(text).substr(start, stop - start));
        if (end != std::string::npos) {
            out += '\n';
        }
        start = next;
    }
    return out;
}

std::string converter_summary(int status) {
    if (status == 0) {
        return "exit status 0: the run was complete";
    }
    // Only kExitStatusEarlyEnd gets its own wording; every other non-zero status is described as
    // nothing converted.
    if (status == tileconv::kExitStatusEarlyEnd) {
        return "exit status " + std::to_string(status) +
               ": the run stopped early; below is the last state that read whole";
    }
    return "exit status " + std::to_string(status) +
           ": nothing was converted; below is the last state that read whole";
}

}  // namespace

std::string live_page_head() {
    // The head holds no inline script, only a tag that loads kLiveScriptPath, in line with the
    // header's note on script policy.
    return std::string(kLiveStyle) + "<script src=\"" + kLiveScriptPath + "\"></script>\n";
}

std::string live_page_script() { return kLiveScript; }

std::string live_page_status(const std::string& title, const std::string& file_problem,
                             const std::string& file_problem_when, const ConverterReport* conversion,
                             bool have_document) {
    std::string top;
    // The converter section is written only once a report carries a time. It is marked bad when
    // tileconv did not start or ended with a non-zero status.
    if (conversion != nullptr && !conversion->when.empty()) {
        bool bad = !conversion->started || conversion->status != 0;
        top += std::string("<section class=\"live converter") + (bad ? " bad" : "") + "\" id=\"converter\">\n";
        top += "<h2>tileconv</h2>\n";
        if (!conversion->started) {
            top += "<p class=\"status\">tileconv could not be started: it must stand beside tileview.</p>\n";
        } else {
            // data-status carries the bare number beside the readable summary.
            top += "<p class=\"status\" data-status=\"" + std::to_string(conversion->status) + "\">" +
                   html_escape(converter_summary(conversion->status)) + "</p>\n";
            if (!conversion->messages.empty()) {
                top += "<pre class=\"messages\">" + html_escape_text(conversion->messages) + "</pre>\n";
            }
        }
        // The time goes in both as datetime and as text; the live script's times() rewrites the
        // text as a local time of day wherever the browser can read the datetime.
        top += "<p>run at <time datetime=\"" + conversion->when + "\">" + conversion->when + "</time></p>\n";
        top += "</section>\n";
    }
    // The problem section appears only while a message is set. Its wording depends on whether a
    // good state is drawn below.
    if (!file_problem.empty()) {
        top += "<section class=\"live bad\" id=\"problem\">\n<h2>" + html_escape(title) + " does not read</h2>\n";
        top += "<pre class=\"message\">" + html_escape(file_problem) + "</pre>\n";
        top += "<p>seen at <time datetime=\"" + file_problem_when + "\">" + file_problem_when + "</time>; " +
               (have_document ? "below is the last state that read whole" : "nothing has read whole yet") +
               ".</p>\n</section>\n";
    }
    return top;
}

std::string live_page_without_document(const std::string& title, const LivePage& live) {
    // data-version lets the live script compare each announced version with the one on screen. The
    // page carries its own small style, since none of the full page's style is present.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\" data-version=\"" + html_escape(live.version) +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escape(title) +
                       ": tileview</title>\n<style>body{font:15px/1.4 sans-serif;margin:16px;color:#222;"
                       "background:#f4f4f4}h1{font-size:20px}h2{font-size:17px;margin:0 0 6px}section{border:1px "
                       "solid #ccc;padding:12px;margin:0 0 16px}</style>\n";
    page += live.head;
    page += "</head>\n<body>\n";
    page += live.top;
    page += "<h1>" + html_escape(title) + "</h1>\n<p>Waiting for " + html_escape(title) + " to read whole.</p>\n";
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace tileview
