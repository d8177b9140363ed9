// exit_code_of STATUS_FILE PROGRAM: runs PROGRAM with this process's
// standard handles and current folder, waits for it, and writes its exit code
// to STATUS_FILE as the signed number a Windows shell's %ERRORLEVEL% shows.
// Wine hands only the low eight bits of an exit code on to Linux, so the
// comparison of Windows and Linux runs reads the whole code this way.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: exit_code_of STATUS_FILE PROGRAM\n");
        return 2;
    }
    std::string command = std::string("\"") + argv[2] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // ERROR_INTERNAL_ERROR: under Wine, the new process died in its own
    // start-up, before the program ran (now and then, on a busy machine).
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    if (!started) {
        std::fprintf(stderr, "exit_code_of: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::FILE* status = std::fopen(argv[1], "w");
    if (status == nullptr) {
        return 2;
    }
    std::fprintf(status, "%ld\n", static_cast<long>(static_cast<LONG>(code)));
    return std::fclose(status) == 0 ? 0 : 2;
}
