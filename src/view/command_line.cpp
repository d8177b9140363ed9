/*
 * Reads tileview's arguments into ViewOptions in one pass, then checks how the options go
 * together. Options are recognised only until a "--" argument, and every argument after it counts
 * as the input; a lone "-" is also taken as the input. The first problem found returns a
 * kCommandLine failure, which can leave options partly filled.
 */
#include "command_line.h"

#include "similar.h"

namespace tileview {

Failure parse_command_line(const std::vector<std::string>& arguments, ViewOptions& options) {
    auto wrong = [](std::string what) { return failure(Problem::kCommandLine, "", std::move(what)); };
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
                return wrong("--out needs a directory");
            }
            options.out_dir = arguments[++i];
            options.out_dir_given = true;
        } else if (!options_done && argument.rfind("--out=", 0) == 0) {
            options.out_dir = argument.substr(6);
            options.out_dir_given = true;
        } else if (!options_done && (argument == "--similar" || argument.rfind("--similar=", 0) == 0)) {
            options.similar = true;
            // "--similar" has nine characters, so anything longer is "--similar=" with a value. K
            // must be a single digit from 1 to kMostSimilarPixels, and "--similar=" with nothing
            // after it fails as an empty K.
            if (argument.size() > 9) {
                std::string k = argument.substr(10);
                if (k.size() != 1 || k[0] < '1' || k[0] > '0' + kMostSimilarPixels) {
                    return wrong("--similar=K takes K from 1 to " + std::to_string(kMostSimilarPixels) +
                                 ", not \"" + k + "\"");
                }
                options.similar_pixels = k[0] - '0';
            }
        } else if (!options_done && (argument == "--serve" || argument.rfind("--serve=", 0) == 0)) {
            options.serve = true;
            // The same scheme for "--serve", which has seven characters. At most five digits keeps
            // stoi from overflowing before the check against 65535, and "--serve=0" is accepted.
            if (argument.size() > 7) {
                std::string port = argument.substr(8);
                bool digits = !port.empty() && port.size() <= 5 &&
                              port.find_first_not_of("0123456789") == std::string::npos;
                if (!digits || std::stoi(port) > 65535) {
                    return wrong("--serve=PORT takes a port from 0 to 65535, not \"" + port + "\"");
                }
                options.serve_port = std::stoi(port);
            }
        } else if (!options_done && argument == "--convert") {
            options.convert = true;
        } else if (!options_done && argument == "--") {
            options_done = true;
        } else if (!options_done && argument.size() > 1 && argument[0] == '-') {
            return wrong("unknown option " + argument);
        } else if (have_input) {
            return wrong("only one input file, please (got " + options.input + " and " + argument + ")");
        } else {
            options.input = argument;
            have_input = true;
        }
    }
    // Catches "--out=" with nothing after it and an empty input argument; when no input is given
    // at all, the default name stays.
    if (options.out_dir.empty() || options.input.empty()) {
        return wrong("a file or directory name is empty");
    }
    // --html also sets png, so this rejects --html as well.
    if (options.similar && (options.png || options.out_dir_given)) {
        return wrong("--similar prints pairs and draws nothing; leave out --png, --html and --out");
    }
    if (options.serve && (options.png || options.out_dir_given || options.similar)) {
        return wrong("--serve draws in memory and writes nothing; leave out --png, --html, --out and --similar");
    }
    // Checked last, so a --convert on its own is reported only when the arguments pass every
    // earlier check.
    if (options.convert && !options.serve) {
        return wrong("--convert goes with --serve");
    }
    return {};
}

}  // namespace tileview
