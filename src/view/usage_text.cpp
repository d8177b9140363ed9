/*
 * Builds the help text once, with the server names spliced in, and hands out a view of that same
 * text on every later call.
 */
#include "usage_text.h"

#include "server_names.h"

namespace tileview {

namespace {

// The adjacent literals join into one array. Adding server_names_text() makes a std::string, and
// the literals after it are appended to that string.
std::string usage() {
    // Only the host list in the --serve paragraph comes from kServerNames, so the help names the
    // same hosts the Host check accepts. Every other option, default and exit status here is fixed
    // text, so a changed option needs its line changed here too.
    return "Usage: tileview [--out DIR] [FILE]\n"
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
           "              machine naming " +
           server_names_text() +
           " are answered.\n"
           "              Ctrl-C stops it\n"
           "  --convert   with --serve: also watch tilejob.txt and the pictures it\n"
           "              names, and on a change run the tileconv beside tileview in\n"
           "              the current folder; the page shows its messages and status\n"
           "  -h, --help  show this help\n"
           "\n"
           "Exit status: 0 done (for --serve: stopped by Ctrl-C), 1 bad input or a file\n"
           "not written (for --serve: the port cannot be had), 2 bad command line.\n";
}

}  // namespace

std::string_view usage_text() {
    // A function-local static is built on the first call, only once even under concurrent calls,
    // and lives until the program ends.
    static const std::string text = usage();
    // The view refers to that static string, so callers may keep it; a view of a temporary would
    // dangle.
    return text;
}

}  // namespace tileview
