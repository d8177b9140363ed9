#include "serve_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "file_watch.h"
#include "job_pictures.h"
#include "live_state.h"
#include "page_server.h"
#include "parse_output.h"
#include "system/programs.h"
#include "system/stop_request.h"
#include "system/text_encoding.h"

namespace tileview {

namespace {

constexpr const char* kJobList = "tilejob.txt";
constexpr auto kPollEvery = std::chrono::milliseconds(25);
// Long enough for a writer to finish, short enough not to be waited for.
constexpr auto kFileQuiet = std::chrono::milliseconds(60);
// An editor that saves twice, or a picture and the job list saved together,
// make one run.
constexpr auto kSourcesQuiet = std::chrono::milliseconds(120);

// The file's bytes; false with `error` when it cannot be read.
bool read_file_text(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    bool failed = std::ferror(file) != 0;
    int read_errno = errno;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(read_errno);
        return false;
    }
    return true;
}

// The watched file and what was last drawn of it.
struct WatchedOutput {
    std::string path;
    std::string good_text;
    bool problem_shown = false;
};

void redraw(WatchedOutput& output, LiveState& state) {
    std::string text;
    std::string error;
    if (!read_file_text(output.path, text, error)) {
        state.show_file_problem(error);
        output.problem_shown = true;
        return;
    }
    if (text == output.good_text && !output.good_text.empty()) {
        if (output.problem_shown) {
            state.show_file_problem("");
            output.problem_shown = false;
        }
        return;
    }
    ViewDocument document;
    ParseError parse_error;
    if (parse_output_text(text, document, parse_error) != 0) {
        state.show_file_problem(output.path + ":" + std::to_string(parse_error.line) + ": " + parse_error.message);
        output.problem_shown = true;
        return;
    }
    if (!state.show_document(document, error)) {
        state.show_file_problem(error);
        output.problem_shown = true;
        return;
    }
    output.good_text = std::move(text);
    output.problem_shown = false;
}

// The job list and the pictures it names now.
std::vector<std::string> converter_sources() {
    std::vector<std::string> sources{kJobList};
    std::string text;
    std::string error;
    if (read_file_text(kJobList, text, error)) {
        for (std::string& picture : job_pictures(text)) {
            sources.push_back(std::move(picture));
        }
    }
    return sources;
}

ConverterReport run_converter() {
    tileconv::ProgramRun run = tileconv::run_program(tileconv::program_beside_this_one("tileconv"));
    ConverterReport report;
    report.started = run.started;
    report.status = run.status;
    report.messages = tileconv::shift_jis_to_utf8(run.output);
    report.when = utc_time_now();
    return report;
}

}  // namespace

int serve_page(const ViewOptions& options) {
    tileconv::catch_stop_requests();
    LiveState state(options.input, options.convert);
    WatchedOutput output{options.input, {}, false};
    redraw(output, state);

    PageServer server(state);
    std::string error;
    if (!server.start(options.serve_port, error)) {
        std::cerr << "tileview: " << error << '\n';
        return kExitBadInput;
    }
    std::cerr << "tileview: serving " << options.input << (options.convert ? " (and converting)" : "")
              << " at http://127.0.0.1:" << server.port() << "/ ; Ctrl-C stops" << std::endl;

    FileWatch output_watch(kFileQuiet);
    output_watch.watch({options.input});
    FileWatch source_watch(kSourcesQuiet);
    if (options.convert) {
        source_watch.watch(converter_sources());
    }
    while (!tileconv::stop_requested()) {
        std::this_thread::sleep_for(kPollEvery);
        FileWatch::Clock::time_point now = FileWatch::Clock::now();
        if (options.convert && source_watch.settled_change(now)) {
            state.show_conversion(run_converter());
            redraw(output, state);
            output_watch.take_as_seen();
            // The list may name other pictures now.
            source_watch.watch(converter_sources());
        }
        if (output_watch.settled_change(now)) {
            redraw(output, state);
        }
    }
    state.stop();
    server.stop();
    std::cerr << "tileview: stopped" << std::endl;
    tileconv::stop_done();
    return kExitDone;
}

}  // namespace tileview
