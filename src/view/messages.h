// What tileview prints on standard error: its failures, each in one fixed
// wording, its notes, and the exit status a failure gives the run.
#pragma once

#include <string>

#include "failure.h"

namespace tileview {

inline constexpr int kExitDone = 0;
inline constexpr int kExitBadInput = 1;  // unreadable or malformed input, a file not written
inline constexpr int kExitUsage = 2;     // a command line it does not understand

// The words of a failure, as printed after "tileview: ".
std::string failure_text(const Failure& failure);

// kExitUsage for a command line it does not understand or a part left out
// of the build, kExitBadInput for everything else, kExitDone for none.
int exit_status_of(const Failure& failure);

// "tileview: MESSAGE" on standard error.
void report(const std::string& message);

// The failure, if any, on standard error, with a pointer to the help after a
// command line it does not understand; its exit status.
int report_failure(const Failure& failure);

}  // namespace tileview
