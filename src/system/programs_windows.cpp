/*
 * The Windows way of running a program with its output captured and of finding a program beside
 * this executable. run_program gives the child one inheritable pipe end as both standard output
 * and error, reads until the pipe closes, then waits for the process and returns its exit code.
 * program_beside_this_one takes the running module's directory and adds name with an .exe suffix.
 */
#include "system/programs.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace tileconv {

ProgramRun run_program(const std::string& path) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &inherited, 0) == 0) {
        return run;
    }
    // The read end stays with this process; only the write end passes to the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    // The quotes keep a path with spaces as one first argument in the command line.
    std::string quoted = "\"" + path + "\"";
    std::vector<char> command(quoted.begin(), quoted.end());
    command.push_back('\0');
    PROCESS_INFORMATION process{};
    BOOL created = CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    // Closing this process's copy of the write end lets ReadFile stop once the child's copy
    // closes, which ends the read loop.
    CloseHandle(write_end);
    if (created == 0) {
        CloseHandle(read_end);
        return run;
    }
    run.started = true;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
        run.output.append(chunk, got);
    }
    CloseHandle(read_end);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// Windows always says where the running executable is.
void remember_program_path(const char*) {}

std::string program_beside_this_one(const std::string& name) {
    char own[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
    // A length of MAX_PATH means the name was cut short, so the bare name with .exe is used
    // instead.
    if (length == 0 || length == MAX_PATH) {
        return name + ".exe";
    }
    std::string path(own, length);
    return path.substr(0, path.find_last_of("\\/") + 1) + name + ".exe";
}

}  // namespace tileconv
