// The command line: a run takes no arguments. Help, the version and any
// other argument are answered before anything is read or written, so that a
// user who asks for help never loses the output.txt they have.
#pragma once

#include <span>

namespace tileconv {

// The status for an argument the tool does not take.
inline constexpr int kExitCommandLine = 2;

// Runs what the arguments (those after the program's name) ask for: with
// none, the conversion (run_tool); with --help or -h, the usage; with
// --version, the version; with any other, one line naming it. Returns the
// process exit status.
int run_command_line(std::span<const char* const> arguments);

}  // namespace tileconv
