/*
 * Turns a Failure into its one line of text for standard error and into the process exit status;
 * report_failure joins the two, printing nothing and giving kExitDone when nothing failed.
 */
#include "messages.h"

#include <iostream>

namespace tileview {

std::string failure_text(const Failure& failure) {
    const std::string& file = failure.file;
    const std::string& detail = failure.detail;
    switch (failure.problem) {
        case Problem::kNone:
            return "";
        case Problem::kCommandLine:
        case Problem::kNotInThisBuild:
        case Problem::kCannotListen:
            return detail;
        case Problem::kCannotOpen:
            return "cannot open " + file + ": " + detail;
        case Problem::kCannotRead:
            return "cannot read " + file + ": " + detail;
        case Problem::kCannotCreate:
            return "cannot create " + file + ": " + detail;
        case Problem::kCannotCreateDirectory:
            return "cannot create directory " + file + ": " + detail;
        case Problem::kCannotWrite:
            return "cannot write " + file + ": " + detail;
        case Problem::kCannotDraw:
            return "cannot draw " + file + ": " + detail;
        case Problem::kMalformed:
            return file + ":" + std::to_string(failure.line) + ": " + detail;
        case Problem::kTooLarge:
            return file + ": " + detail;
    }
    // Reached only for a problem value that no case names; the detail alone is then shown.
    return detail;
}

int exit_status_of(const Failure& failure) {
    switch (failure.problem) {
        case Problem::kNone:
            return kExitDone;
        case Problem::kCommandLine:
        case Problem::kNotInThisBuild:
            return kExitUsage;
        default:
            return kExitBadInput;
    }
}

void report(const std::string& message) { std::cerr << "tileview: " << message << '\n'; }

int report_failure(const Failure& failure) {
    if (!failure.failed()) {
        return kExitDone;
    }
    report(failure_text(failure));
    // Only a command line it did not understand points at the help, on a line of its own without
    // the "tileview: " prefix.
    if (failure.problem == Problem::kCommandLine) {
        std::cerr << "Try 'tileview --help'.\n";
    }
    return exit_status_of(failure);
}

}  // namespace tileview
