/*
 * Turns the words after the program's name into one action: the conversion, the usage, the
 * version, or a one-line complaint with status 2. Every argument is checked before anything is
 * printed, so an unknown word anywhere wins over --help or --version, and --help wins over
 * --version whatever their order.
 */
#include "driver/command_line.h"

#include <string_view>

#include "driver/run.h"
#include "system/standard_output.h"

namespace tileconv {

namespace {

// ASCII, within 80 columns.
constexpr std::string_view kUsage =
    "Usage: tileconv\n"
    "       tileconv --help | --version\n"
    "\n"
    "Converts the pictures named in tilejob.txt, in the current directory, into\n"
    "C source: writes output.txt there (each record's palette and map, then the\n"
    "shared table of 8x8 patterns) and, for a record whose name contains \".bin\",\n"
    "the binary file of that name. Takes no other arguments. Problems are told\n"
    "in Japanese on standard output; a complete run prints nothing.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help; nothing is read or written\n"
    "  --version   show the version; nothing is read or written\n"
    "\n"
    "Exit status: 0 done, 1 no tilejob.txt or a file not written, 255 the run\n"
    "ended early (-1 on Windows), 2 bad command line.\n"
    "\n"
    "The manual: man tileconv (tileconv.txt beside tileconv.exe on Windows).\n";

constexpr std::string_view kVersion = "tileconv " TILECONV_VERSION "\n";

void write_text(std::string_view text) { write_standard_output(text, MessagePiece::kText); }

}  // namespace

int run_command_line(std::span<const char* const> arguments) {
    if (arguments.empty()) {
        return run_tool();
    }
    bool help = false;
    // For example, "--version -h" prints the usage, while "-h foo" prints only the complaint about
    // foo.
    for (const char* argument : arguments) {
        std::string_view word = argument;
        if (word == "--help" || word == "-h") {
            help = true;
        } else if (word != "--version") {
            write_text("tileconv: unknown argument '");
            // The user's word goes out as a file-name piece, not as message text.
            write_standard_output(word, MessagePiece::kFileName);
            write_text("'; tileconv takes none (try 'tileconv --help')\n");
            return kExitCommandLine;
        }
    }
    // Reached only when every argument was known; repeated words print once.
    write_text(help ? kUsage : kVersion);
    return kExitComplete;
}

}  // namespace tileconv
