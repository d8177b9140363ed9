// The parts of a served page that keep it live: the script that follows the
// server's event stream and swaps in each new state where the reader is,
// and the section that says what the watcher saw (a file that does not read,
// the converter's messages and status).
#pragma once

#include <string>

#include "html_page.h"
#include "converter_report.h"

namespace tileview {

// Where the served page loads its scripts from: a served page holds no
// script of its own, so a policy that allows only the server's own scripts
// lets it run.
inline constexpr const char* kLiveScriptPath = "/live.js";
inline constexpr const char* kPageScriptPath = "/page.js";
// The records' data, which the page's script fetches; its address carries
// "?v=" and a digest of the data, so a stale copy is never reused.
inline constexpr const char* kPageDataPath = "/data.json";

// The style, and the script's address, at the end of <head>.
std::string live_page_head();

// The script that follows the server's event stream and swaps in each new
// state where the reader is.
std::string live_page_script();

// The status section at the top of <body>. `file_problem` empty: the file
// read whole. `conversion` null: no converter is run. `have_document`: a
// good state is drawn below.
std::string live_page_status(const std::string& title, const std::string& file_problem,
                             const std::string& file_problem_when, const ConverterReport* conversion,
                             bool have_document);

// The page before any state has been good: the status alone.
std::string live_page_without_document(const std::string& title, const LivePage& live);

}  // namespace tileview
