#include "serve_run.h"

#include <thread>

#include "file_watch.h"
#include "input_file.h"
#include "live_state.h"
#include "messages.h"
#include "page_server.h"
#include "parse_output.h"
#include "job/job_list.h"
#include "system/programs.h"
#include "system/stop_request.h"
#include "system/text_encoding.h"

namespace tileview {

namespace {

constexpr const char* kJobList = "tilejob.txt";
constexpr auto kPollEvery = std::chrono::milliseconds(25);
// Long enough for a writer to finish, short enough not to be waited for.
constexpr auto kFileQuiet = std::chrono::milliseconds(60);
// A picture or job list is converted only once its size and time of change
// have held still this long: an editor that pauses while writing a file (up
// to this long between two writes) is not caught with half a file, and a
// picture and the job list saved together make one run.
constexpr auto kSourcesSettle = std::chrono::milliseconds(500);

// The watched file and what was last drawn of it.
struct WatchedOutput {
    std::string path;
    std::string good_text;
    bool problem_shown = false;
};

void redraw(WatchedOutput& output, LiveState& state) {
    std::string text;
    if (Failure read = read_whole_file(output.path, text); read.failed()) {
        state.show_file_problem(failure_text(read));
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
    if (Failure parsed = parse_output_text(text, document); parsed.failed()) {
        parsed.file = output.path;
        state.show_file_problem(failure_text(parsed));
        output.problem_shown = true;
        return;
    }
    if (Failure drawn = state.show_document(document); drawn.failed()) {
        state.show_file_problem(failure_text(drawn));
        output.problem_shown = true;
        return;
    }
    output.good_text = std::move(text);
    output.problem_shown = false;
}

// The job list's text now; empty when it does not read.
std::string job_text() {
    std::string text;
    if (read_whole_file(kJobList, text).failed()) {
        text.clear();
    }
    return text;
}

// The job list and the pictures it names now, read as the converter reads
// the list.
std::vector<std::string> converter_sources() {
    std::vector<std::string> sources{kJobList};
    for (std::string& picture : tileconv::job_pictures(job_text())) {
        sources.push_back(std::move(picture));
    }
    return sources;
}

ConverterReport run_converter() {
    std::vector<tileconv::JobRecord> job = tileconv::job_records(job_text());
    tileconv::ProgramRun run = tileconv::run_program(tileconv::program_beside_this_one("tileconv"));
    ConverterReport report;
    report.started = run.started;
    report.status = run.status;
    report.messages = tileconv::shift_jis_to_utf8(run.output);
    report.when = utc_time_now();
    report.job = std::move(job);
    return report;
}

}  // namespace

Failure serve_page(const ViewOptions& options) {
    tileconv::catch_stop_requests();
    LiveState state(options.input, options.convert);
    WatchedOutput output{options.input, {}, false};
    redraw(output, state);

    PageServer server(state);
    if (Failure started = server.start(options.serve_port); started.failed()) {
        return started;
    }
    report("serving " + options.input + (options.convert ? " (and converting)" : "") +
           " at http://127.0.0.1:" + std::to_string(server.port()) + "/ ; Ctrl-C stops");

    FileWatch output_watch(kFileQuiet);
    output_watch.watch({options.input});
    FileWatch source_watch(kSourcesSettle);
    if (options.convert) {
        // The page shows the sources as they are now, not an output.txt
        // that may be older than them.
        source_watch.watch(converter_sources());
        state.show_conversion(run_converter());
        redraw(output, state);
        output_watch.take_as_seen();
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
    report("stopped");
    tileconv::stop_done();
    return {};
}

}  // namespace tileview
