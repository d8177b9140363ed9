/*
 * Drives one tileview run. run_view parses the command line and picks help, serving or a one-shot
 * view. view reads and parses the input, then either prints the near pairs, or checks every
 * picture's size and writes the pictures, the pattern sheet and, with --html, the page. Each step
 * returns its first Failure, which report_failure turns into the exit status.
 */
#include "view/view_run.h"

#include <iostream>

#include "bmp_write.h"
#include "command_line.h"
#include "draw.h"
#include "file_names.h"
#include "html_page.h"
#include "input_file.h"
#include "messages.h"
#include "output_file.h"
#include "parse_output.h"
#include "png_write.h"
#include "record_stems.h"
#if defined(TILEVIEW_SERVE)
#include "serve_run.h"
#endif
#include "similar.h"
#include "system/programs.h"
#include "usage_text.h"

namespace tileview {

namespace {

// Every record's picture fits the file it goes into, checked before any
// file is written.
Failure check_sizes(const ViewDocument& document, const ViewOptions& options) {
    for (const ViewRecord& record : document.records) {
        std::int64_t width = picture_width(record);
        std::int64_t height = picture_height(record);
        // Width and height are computed for every record, but a record without cells is never
        // refused, since it is never drawn.
        bool fits = options.png ? png_size_fits(width, height) : bmp_size_fits(width, height);
        if (record.rows > 0 && record.columns > 0 && !fits) {
            // The failure points at the record's palette line in the input file.
            return {Problem::kMalformed, options.input, record.line,
                    too_large_to_draw(record_label(record), options.png ? "PNG" : "BMP")};
        }
    }
    return {};
}

// One picture per record that has cells, the pattern sheet, and with --html
// the page.
Failure write_pictures(const ViewDocument& document, const ViewOptions& options) {
    if (Failure made = make_output_directory(options.out_dir); made.failed()) {
        return made;
    }
    const std::string extension = options.png ? ".png" : ".bmp";
    // Notes are reported before any picture is written, so they appear even when a later write
    // fails.
    RecordStems chosen = choose_stems(document, extension);
    for (const std::string& note : chosen.notes) {
        report(note);
    }
    const std::vector<std::string>& stems = chosen.stems;
    for (std::size_t i = 0; i < document.records.size(); ++i) {
        if (stems[i].empty()) {
            continue;
        }
        std::string path = output_path(options.out_dir, stems[i], extension);
        Failure written = options.png ? write_record_png(path, document.records[i], document.patterns)
                                      : write_record_bmp(path, document.records[i], document.patterns);
        // The first failed write ends the run; pictures already written are not removed here.
        if (written.failed()) {
            return written;
        }
    }
    // The sheet is written even when there are no records, in the grey ramp of sheet_colours.
    std::string sheet_path = output_path(options.out_dir, kSheetStem, extension);
    Failure sheet_written = options.png ? write_sheet_png(sheet_path, document.patterns, sheet_colours(document))
                                        : write_sheet_bmp(sheet_path, document.patterns, sheet_colours(document));
    if (sheet_written.failed()) {
        return sheet_written;
    }
    if (options.html) {
        // The page receives the stems chosen above, empty ones included.
        std::string page = html_page(document, stems, std::string(kSheetStem), options.input);
        return write_text_file(output_path(options.out_dir, "index", ".html"), page);
    }
    return {};
}

Failure view(const ViewOptions& options) {
    std::string text;
    if (Failure read = read_whole_file(options.input, text); read.failed()) {
        return read;
    }
    ViewDocument document;
    if (Failure parsed = parse_output_text(text, document); parsed.failed()) {
        parsed.file = options.input;
        return parsed;
    }
    // Drops the input text, since only the parsed document is used from here on.
    text = std::string();  // the document holds all that is needed from here on

    // --similar prints and returns before the size check, so no directory or picture is made.
    if (options.similar) {
        return write_standard_output(similar_lines(similar_pairs(document.patterns, options.similar_pixels)));
    }
    if (Failure sizes = check_sizes(document, options); sizes.failed()) {
        return sizes;
    }
    return write_pictures(document, options);
}

}  // namespace

int run_view(const std::vector<std::string>& arguments, const char* started_as) {
    // Recorded first, so that later lookups of programs beside this one, such as the converter
    // that --serve --convert runs, can use it.
    tileconv::remember_program_path(started_as);
    ViewOptions options;
    if (Failure wrong = parse_command_line(arguments, options); wrong.failed()) {
        return report_failure(wrong);
    }
    // Help is honoured only after parsing succeeds, and before every other mode.
    if (options.help) {
        std::cout << usage_text();
        return kExitDone;
    }
    if (options.serve) {
#if defined(TILEVIEW_SERVE)
        return report_failure(serve_page(options));
#else
        return report_failure(failure(Problem::kNotInThisBuild, "",
                                      "--serve is not in this build: it was built without an HTTP library "
                                      "(libmicrohttpd)"));
#endif
    }
    return report_failure(view(options));
}

}  // namespace tileview
