// The tileview run: the command line, reading and checking output.txt, and
// writing one picture per record and the pattern sheet (or printing the
// pairs of --similar, or serving the page of --serve).
#pragma once

#include <string>
#include <vector>

namespace tileview {

// Runs the tool on the arguments after the program name and returns the exit
// status: 0 done, 1 bad input or a file not written, 2 bad command line.
// Problems and notes go to standard error, the help to standard output.
// `started_as` is the program's own path as started (argv[0]), by which
// --convert finds tileconv where the system cannot say where tileview is.
int run_view(const std::vector<std::string>& arguments, const char* started_as = nullptr);

}  // namespace tileview
