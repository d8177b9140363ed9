// The tileview run: the command line, reading and checking output.txt, and
// writing one picture per record and the pattern sheet.
#pragma once

#include <string>
#include <vector>

namespace tileview {

inline constexpr int kExitDone = 0;
inline constexpr int kExitBadInput = 1;  // unreadable or malformed input, a file not written
inline constexpr int kExitUsage = 2;     // a command line it does not understand

// The port --serve listens at unless another is given.
inline constexpr int kDefaultServePort = 8765;

struct ViewOptions {
    std::string input = "output.txt";
    std::string out_dir = ".";
    bool png = false;   // PNG pictures in place of BMP
    bool html = false;  // index.html beside the pictures; implies png
    bool help = false;
    // --similar[=K]: print the pairs of patterns within K pixels of each
    // other, and draw nothing.
    bool similar = false;
    int similar_pixels = 2;
    bool out_dir_given = false;
    // --serve[=PORT]: the page of --html over HTTP on the loopback interface,
    // kept live as FILE changes; --convert: also run tileconv whenever the
    // job list or a picture it names changes.
    bool serve = false;
    int serve_port = kDefaultServePort;
    bool convert = false;
};

// 0 with `options` filled; -1 with `error` set.
int parse_command_line(const std::vector<std::string>& arguments, ViewOptions& options,
                       std::string& error);

// Runs the tool on the arguments after the program name and returns the exit
// status. Problems and notes go to standard error, the help to standard output.
// `started_as` is the program's own path as started (argv[0]), by which
// --convert finds tileconv where the system cannot say where tileview is.
int run_view(const std::vector<std::string>& arguments, const char* started_as = nullptr);

}  // namespace tileview
