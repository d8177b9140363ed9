#include "view/view_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "draw.h"
#include "file_names.h"
#include "html_page.h"
#include "parse_output.h"
#include "png_write.h"
#include "record_stems.h"
#if defined(TILEVIEW_SERVE)
#include "serve_run.h"
#endif
#include "similar.h"
#include "system/programs.h"

namespace tileview {

namespace {

constexpr const char* kUsage =
    "Usage: tileview [--out DIR] [FILE]\n"
    "       tileview --png|--html [--out DIR] [FILE]\n"
    "       tileview --similar[=K] [FILE]\n"
    "       tileview --serve[=PORT] [--convert] [FILE]\n"
    "\n"
    "Draws what tileconv wrote into FILE (default: output.txt) back into\n"
    "pictures, written to DIR (default: the current directory, created when\n"
    "missing):\n"
    "  NAME.bmp      each record's map drawn with its patterns and mirror flags,\n"
    "                in the record's sixteen colours\n"
    "  patterns.bmp  every pattern of the table, 16 to a row, in the first\n"
    "                record's colours\n"
    "A record whose name is not a plain file name is written under a safe one,\n"
    "and a note says which.\n"
    "\n"
    "Options:\n"
    "  --out DIR   write the files into DIR\n"
    "  --png       write NAME.png and patterns.png (indexed PNG) in place of the\n"
    "              BMP files\n"
    "  --html      as --png, and index.html: every record's picture scaled up,\n"
    "              its colours and counts, the cells' map words on hover or\n"
    "              focus, the pattern sheet, the patterns that nearly match\n"
    "              (within 8 pixels) and the totals; it opens from the file\n"
    "              system with no network\n"
    "  --similar[=K]\n"
    "              draw nothing; print each pair of patterns a < b such that b,\n"
    "              as it is, mirrored or turned, differs from a in 1 to K pixels\n"
    "              (K from 1 to 8, default 2), one line each:\n"
    "                a b orientation pixels\n"
    "              the orientation as-is, left-right, top-bottom or turned;\n"
    "              sorted by pixels, then a, then b\n"
    "  --serve[=PORT]\n"
    "              write nothing; serve the page of --html, drawn in memory, at\n"
    "              http://127.0.0.1:PORT/ (default port 8765; 0: any free port)\n"
    "              and keep it live: when FILE changes and reads whole, open\n"
    "              pages update by themselves; when it does not read, they show\n"
    "              why above the last good state. Only requests from this\n"
    "              machine naming 127.0.0.1 or localhost are answered. Ctrl-C\n"
    "              stops it\n"
    "  --convert   with --serve: also watch tilejob.txt and the pictures it\n"
    "              names, and on a change run the tileconv beside tileview in\n"
    "              the current folder; the page shows its messages and status\n"
    "  -h, --help  show this help\n"
    "\n"
    "Exit status: 0 done (for --serve: stopped by Ctrl-C), 1 bad input or a file\n"
    "not written (for --serve: the port cannot be had), 2 bad command line.\n";

void report(const std::string& message) { std::cerr << "tileview: " << message << '\n'; }

int read_whole_file(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    char chunk[65536];
    bool failed = false;
    int read_errno = 0;
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        text.append(chunk, got);
        if (got < sizeof chunk) {
            // errno speaks of the read that came up short, so take it now.
            failed = std::ferror(file) != 0;
            read_errno = errno;
            break;
        }
    }
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(read_errno);
        return -1;
    }
    return 0;
}

// A half-written page is removed rather than left looking complete.
int write_text_file(const std::string& path, const std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return -1;
    }
    bool failed = std::fwrite(text.data(), 1, text.size(), file) != text.size();
    int write_errno = errno;
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        write_errno = errno;
    }
    if (failed) {
        error = "cannot write " + path + ": " + std::strerror(write_errno);
        std::remove(path.c_str());
        return -1;
    }
    return 0;
}

// The pairs on standard output; a failed write (a closed pipe, a full disk)
// is an error, not a short list that looks complete.
int print_similar(const ViewDocument& document, int most_pixels) {
    std::string lines = similar_lines(similar_pairs(document.patterns, most_pixels));
    bool failed = std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size();
    int write_errno = errno;
    if (std::fflush(stdout) != 0 && !failed) {
        failed = true;
        write_errno = errno;
    }
    if (failed) {
        report(std::string("cannot write standard output: ") + std::strerror(write_errno));
        return kExitBadInput;
    }
    return kExitDone;
}

}  // namespace

int parse_command_line(const std::vector<std::string>& arguments, ViewOptions& options,
                       std::string& error) {
    bool have_input = false;
    bool options_done = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!options_done && (argument == "-h" || argument == "--help")) {
            options.help = true;
        } else if (!options_done && argument == "--png") {
            options.png = true;
        } else if (!options_done && argument == "--html") {
            options.html = true;
            options.png = true;
        } else if (!options_done && argument == "--out") {
            if (i + 1 == arguments.size()) {
                error = "--out needs a directory";
                return -1;
            }
            options.out_dir = arguments[++i];
            options.out_dir_given = true;
        } else if (!options_done && argument.rfind("--out=", 0) == 0) {
            options.out_dir = argument.substr(6);
            options.out_dir_given = true;
        } else if (!options_done && (argument == "--similar" || argument.rfind("--similar=", 0) == 0)) {
            options.similar = true;
            if (argument.size() > 9) {
                std::string k = argument.substr(10);
                if (k.size() != 1 || k[0] < '1' || k[0] > '0' + kMostSimilarPixels) {
                    error = "--similar=K takes K from 1 to " + std::to_string(kMostSimilarPixels) + ", not \"" + k +
                            "\"";
                    return -1;
                }
                options.similar_pixels = k[0] - '0';
            }
        } else if (!options_done && (argument == "--serve" || argument.rfind("--serve=", 0) == 0)) {
            options.serve = true;
            if (argument.size() > 7) {
                std::string port = argument.substr(8);
                bool digits = !port.empty() && port.size() <= 5 &&
                              port.find_first_not_of("0123456789") == std::string::npos;
                if (!digits || std::stoi(port) > 65535) {
                    error = "--serve=PORT takes a port from 0 to 65535, not \"" + port + "\"";
                    return -1;
                }
                options.serve_port = std::stoi(port);
            }
        } else if (!options_done && argument == "--convert") {
            options.convert = true;
        } else if (!options_done && argument == "--") {
            options_done = true;
        } else if (!options_done && argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument;
            return -1;
        } else if (have_input) {
            error = "only one input file, please (got " + options.input + " and " + argument + ")";
            return -1;
        } else {
            options.input = argument;
            have_input = true;
        }
    }
    if (options.out_dir.empty() || options.input.empty()) {
        error = "a file or directory name is empty";
        return -1;
    }
    if (options.similar && (options.png || options.out_dir_given)) {
        error = "--similar prints pairs and draws nothing; leave out --png, --html and --out";
        return -1;
    }
    if (options.serve && (options.png || options.out_dir_given || options.similar)) {
        error = "--serve draws in memory and writes nothing; leave out --png, --html, --out and --similar";
        return -1;
    }
    if (options.convert && !options.serve) {
        error = "--convert goes with --serve";
        return -1;
    }
    return 0;
}

int run_view(const std::vector<std::string>& arguments, const char* started_as) {
    tileconv::remember_program_path(started_as);
    ViewOptions options;
    std::string error;
    if (parse_command_line(arguments, options, error) != 0) {
        report(error);
        std::cerr << "Try 'tileview --help'.\n";
        return kExitUsage;
    }
    if (options.help) {
        std::cout << kUsage;
        return kExitDone;
    }

    if (options.serve) {
#if defined(TILEVIEW_SERVE)
        return serve_page(options);
#else
        report("--serve is not in this build: it was built without an HTTP library (cpp-httplib)");
        return kExitUsage;
#endif
    }

    std::string text;
    if (read_whole_file(options.input, text, error) != 0) {
        report(error);
        return kExitBadInput;
    }
    ViewDocument document;
    ParseError parse_error;
    if (parse_output_text(text, document, parse_error) != 0) {
        report(options.input + ":" + std::to_string(parse_error.line) + ": " + parse_error.message);
        return kExitBadInput;
    }
    text = std::string();  // the document holds all that is needed from here on

    if (options.similar) {
        return print_similar(document, options.similar_pixels);
    }

    for (const ViewRecord& record : document.records) {
        std::int64_t width = record.columns * 8;
        std::int64_t height = record.rows * 8;
        bool fits = options.png ? png_size_fits(width, height) : bmp_size_fits(width, height);
        if (record.rows > 0 && record.columns > 0 && !fits) {
            report(options.input + ":" + std::to_string(record.line) + ": " + record_label(record) +
                   " is too large to draw as one " + (options.png ? "PNG" : "BMP") + " file");
            return kExitBadInput;
        }
    }

    std::error_code directory_error;
    std::filesystem::create_directories(options.out_dir, directory_error);
    if (directory_error) {
        report("cannot create directory " + options.out_dir + ": " + directory_error.message());
        return kExitBadInput;
    }
    std::filesystem::path out_dir(options.out_dir);

    const std::string extension = options.png ? ".png" : ".bmp";
    RecordStems chosen = choose_stems(document, extension);
    for (const std::string& note : chosen.notes) {
        report(note);
    }
    const std::vector<std::string>& stems = chosen.stems;
    for (std::size_t i = 0; i < document.records.size(); ++i) {
        if (stems[i].empty()) {
            continue;
        }
        std::string path = (out_dir / (stems[i] + extension)).string();
        int written = options.png ? write_record_png(path, document.records[i], document.patterns, error)
                                  : write_record_bmp(path, document.records[i], document.patterns, error);
        if (written != 0) {
            report(error);
            return kExitBadInput;
        }
    }
    std::string sheet_path = (out_dir / (std::string(kSheetStem) + extension)).string();
    int sheet_written = options.png ? write_sheet_png(sheet_path, document.patterns, sheet_colours(document), error)
                                    : write_sheet_bmp(sheet_path, document.patterns, sheet_colours(document), error);
    if (sheet_written != 0) {
        report(error);
        return kExitBadInput;
    }
    if (options.html) {
        std::string page_path = (out_dir / "index.html").string();
        std::string page = html_page(document, stems, std::string(kSheetStem), options.input);
        if (write_text_file(page_path, page, error) != 0) {
            report(error);
            return kExitBadInput;
        }
    }
    return kExitDone;
}

}  // namespace tileview
