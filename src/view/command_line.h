// tileview's command line: what it asks for, read from the arguments.
#pragma once

#include <string>
#include <vector>

#include "failure.h"

namespace tileview {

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

// `options` filled from the arguments after the program name, or
// kCommandLine saying what is wrong with them.
Failure parse_command_line(const std::vector<std::string>& arguments, ViewOptions& options);

}  // namespace tileview
