// Programs started with CreateProcess: no shell between the test and the
// program, so every argument arrives as the word it was, and the standard
// handles are the ones given here.
#include "testkit/run_tool.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>

#include <stdexcept>

namespace testkit {

namespace {

// Closes the handle when it goes out of scope.
class Owned {
public:
    explicit Owned(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Owned() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    HANDLE get() const { return handle_; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    HANDLE handle_;
};

SECURITY_ATTRIBUTES inherited_by_children() {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

HANDLE open_null_device() {
    SECURITY_ATTRIBUTES inherit = inherited_by_children();
    return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

// This process's standard error as a handle the child inherits; the null
// device when there is none.
HANDLE own_standard_error() {
    HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS) ==
            0) {
        return open_null_device();
    }
    return copy;
}

// The word as the C runtime's command-line parser reads it back: quoted
// when it holds a blank or a quote, a quote escaped by a backslash, and
// backslashes doubled only where a quote follows them.
void append_word(std::string& line, const std::string& word) {
    if (!line.empty()) {
        line += ' ';
    }
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += word;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

struct Launch {
    std::filesystem::path folder;
    std::string program;
    std::vector<std::string> arguments;
    HANDLE output = nullptr;  // inheritable
    HANDLE error = nullptr;   // inheritable
    HANDLE job = nullptr;     // the job the process is put in before it runs, if any
    bool run = true;          // false: left suspended, its thread's handle kept
};

// Starts the program; its first thread runs once it is in the job.
PROCESS_INFORMATION launch(const Launch& what) {
    std::string line;
    append_word(line, what.program);
    for (const std::string& argument : what.arguments) {
        append_word(line, argument);
    }
    Owned input(open_null_device());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = what.output;
    startup.hStdError = what.error;
    PROCESS_INFORMATION process{};
    std::string folder = what.folder.string();
    // Wine gives ERROR_INTERNAL_ERROR when the new process dies in its own
    // start-up, before any of the program runs; on a busy machine it now and
    // then does. Windows gives it for no program of ours: starting again is
    // then the same run.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = CreateProcessA(what.program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                 nullptr, folder.c_str(), &startup, &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    if (!started) {
        throw std::runtime_error("cannot start " + what.program + " (error " + std::to_string(GetLastError()) +
                                 ")");
    }
    if (what.job != nullptr && AssignProcessToJobObject(what.job, process.hProcess) == 0) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        throw std::runtime_error("cannot put the process in a job (error " + std::to_string(GetLastError()) + ")");
    }
    if (what.run) {
        ResumeThread(process.hThread);
        CloseHandle(process.hThread);
        process.hThread = nullptr;
    }
    return process;
}

int status_of(DWORD code) {
    if (code <= 255) {
        return static_cast<int>(code);
    }
    return code == 0xFFFFFFFFu ? 255 : 1000;
}

// Runs the program to its end with its standard output caught.
ToolRun run_caught(Launch what) {
    SECURITY_ATTRIBUTES inherit = inherited_by_children();
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &inherit, 0) == 0) {
        throw std::runtime_error("CreatePipe failed");
    }
    Owned reader(read_end);
    Owned writer(write_end);
    // Were the child to inherit the reading end too, the pipe would never end.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    what.output = write_end;
    Owned process(launch(what).hProcess);
    CloseHandle(writer.release());  // the child's copy is now the only writer

    ToolRun run;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
        run.output.append(chunk, got);
    }
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    run.status = status_of(code);
    return run;
}

// A job whose processes may commit at most `bytes`.
HANDLE memory_limited_job(std::uint64_t bytes) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) {
        throw std::runtime_error("CreateJobObject failed");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) == 0) {
        CloseHandle(job);
        throw std::runtime_error("cannot limit a job's memory");
    }
    return job;
}

}  // namespace

ToolRun run_program(const std::filesystem::path& folder, const std::string& program,
                    const std::vector<std::string>& arguments, const std::filesystem::path& error_file) {
    SECURITY_ATTRIBUTES inherit = inherited_by_children();
    Owned error(error_file.empty()
                    ? own_standard_error()
                    : CreateFileW(error_file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (error.get() == nullptr) {
        throw std::runtime_error(error_file.empty() ? "no standard error to hand on"
                                                    : "cannot create " + error_file.string());
    }
    Launch what{folder, program, arguments};
    what.error = error.get();
    return run_caught(what);
}

ToolRun run_tileconv(const ScratchDir& dir) { return run_program(dir.path, TILECONV_EXE, {}); }

ToolRun run_tileconv_in_address_space(const ScratchDir& dir, std::uint64_t bytes) {
    Owned job(memory_limited_job(bytes));
    Owned error(own_standard_error());
    Launch what{dir.path, TILECONV_EXE, {}};
    what.error = error.get();
    what.job = job.get();
    return run_caught(what);
}

// Asks for more memory in a process of a limited job than the limit allows,
// from outside it (before its first instruction): a system that keeps the
// limit refuses.
bool memory_limits_hold() {
    static const bool hold = [] {
        constexpr SIZE_T kLimit = SIZE_T{16} << 20;
        Owned job(memory_limited_job(kLimit));
        Owned null_device(open_null_device());
        Launch what{std::filesystem::temp_directory_path(), TILECONV_EXE, {}};
        what.output = what.error = null_device.get();
        what.job = job.get();
        what.run = false;
        PROCESS_INFORMATION process = launch(what);
        Owned thread(process.hThread);
        Owned child(process.hProcess);
        bool refused =
            VirtualAllocEx(child.get(), nullptr, 4 * kLimit, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) == nullptr;
        TerminateProcess(child.get(), 1);
        WaitForSingleObject(child.get(), INFINITE);
        return refused;
    }();
    return hold;
}

void resize_file(const std::filesystem::path& file, std::uintmax_t size, std::error_code& error) {
    error.clear();
    Owned handle(CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == nullptr) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return;
    }
    DWORD returned = 0;
    DeviceIoControl(handle.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                    nullptr);  // where it can be
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(handle.get(), end, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(handle.get()) == 0) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
}

StartedTool::StartedTool(const ScratchDir& dir) {
    Owned null_device(open_null_device());
    Launch what{dir.path, TILECONV_EXE, {}};
    what.output = null_device.get();
    what.error = null_device.get();
    process_ = reinterpret_cast<std::intptr_t>(launch(what).hProcess);
}

StartedTool::~StartedTool() {
    if (!started()) {
        return;
    }
    kill();
    CloseHandle(reinterpret_cast<HANDLE>(process_));
}

bool StartedTool::running() {
    if (started() && !ended_ && WaitForSingleObject(reinterpret_cast<HANDLE>(process_), 0) != WAIT_TIMEOUT) {
        ended_ = true;
    }
    return started() && !ended_;
}

void StartedTool::kill() {
    if (!started() || ended_) {
        return;
    }
    TerminateProcess(reinterpret_cast<HANDLE>(process_), 1);
    WaitForSingleObject(reinterpret_cast<HANDLE>(process_), INFINITE);
    ended_ = true;
}

}  // namespace testkit
