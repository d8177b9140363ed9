// Starting another program and taking what it prints, as a user at a
// terminal would start it: in the current folder, with no arguments.
#pragma once

#include <string>

namespace tileconv {

struct ProgramRun {
    bool started = false;
    int status = 0;      // its exit status (on Windows the exit code, -1 included)
    std::string output;  // its standard output and standard error, as bytes
};

// Runs the program at `path` in the current folder and waits for it.
ProgramRun run_program(const std::string& path);

// Notes the path this program was started by (main's argv[0]), for systems
// that cannot say where the running executable is.
void remember_program_path(const char* argv0);

// The path of the named program in the folder of this running executable
// (with ".exe" on Windows). Where the system cannot say where it is, the
// folder of the remembered path when that has one; else just the name,
// searched for as the shell searched for this program.
std::string program_beside_this_one(const std::string& name);

}  // namespace tileconv
