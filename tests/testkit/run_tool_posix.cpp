// Programs started through the shell, or forked and executed where the
// child must be set up between the two.
#include "testkit/run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace testkit {

namespace {

// Single quotes make the shell take everything literally; a quote inside becomes '\'' (close,
// escaped quote, reopen), so it's turns into 'it'\''s'.
std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

// pclose and waitpid give a wait status: a normal exit keeps its code, a signal gives 1000 plus
// its number.
int status_of(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
}

}  // namespace

ToolRun run_program(const std::filesystem::path& folder, const std::string& program,
                    const std::vector<std::string>& arguments, const std::filesystem::path& error_file) {
    // cd runs first in the same shell, so the program starts in the folder without changing this
    // process's own directory.
    std::string command = "cd " + shell_word(folder.string()) + " && " + shell_word(program);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += shell_word(argument);
    }
    if (!error_file.empty()) {
        command += " 2>" + shell_word(error_file.string());
    }
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed");
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    // Reads to end of file before pclose, which waits for the shell.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.output.append(chunk.data(), got);
    }
    run.status = status_of(pclose(pipe));
    return run;
}

ToolRun run_tileconv(const ScratchDir& dir) { return run_program(dir.path, TILECONV_EXE, {}); }

namespace {

// Forks a child that enters `dir`, sends its standard output to `output_fd`,
// limits its address space when `address_space` is not 0, and becomes the
// tool.
pid_t fork_tileconv(const ScratchDir& dir, int output_fd, std::uint64_t address_space) {
    // Flushes stdio buffers so the child does not write this process's pending output a second
    // time.
    std::fflush(nullptr);
    pid_t child = fork();
    // The parent gets the child's pid, or -1 when fork fails.
    if (child != 0) {
        return child;
    }
    if (chdir(dir.path.c_str()) != 0 || dup2(output_fd, STDOUT_FILENO) < 0) {
        // Codes 120, 121 and 122 tell which setup step failed; _exit leaves the parent's buffers
        // and exit handlers alone.
        _exit(120);
    }
    if (address_space != 0) {
        rlimit limit{static_cast<rlim_t>(address_space), static_cast<rlim_t>(address_space)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(121);
        }
    }
    execl(TILECONV_EXE, TILECONV_EXE, static_cast<char*>(nullptr));
    _exit(122);
}

}  // namespace

ToolRun run_tileconv_in_address_space(const ScratchDir& dir, std::uint64_t bytes) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = fork_tileconv(dir, pipe_ends[1], bytes);
    // The parent's write end is closed so that read sees end of file once the child has ended.
    close(pipe_ends[1]);
    ToolRun run;
    std::array<char, 4096> chunk{};
    ssize_t got = 0;
    while ((got = read(pipe_ends[0], chunk.data(), chunk.size())) > 0) {
        run.output.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = status_of(status);
    return run;
}

bool memory_limits_hold() { return true; }

void resize_file(const std::filesystem::path& file, std::uintmax_t size, std::error_code& error) {
    std::filesystem::resize_file(file, size, error);
}

StartedTool::StartedTool(const ScratchDir& dir) {
    int null_fd = open("/dev/null", O_WRONLY);
    pid_t child = fork_tileconv(dir, null_fd, 0);
    close(null_fd);
    // process_ stays -1 when fork fails, which started() reports.
    if (child > 0) {
        process_ = child;
    }
}

StartedTool::~StartedTool() {
    if (started() && !ended_) {
        kill();
    }
}

bool StartedTool::running() {
    int status = 0;
    if (!started()) {
        return false;
    }
    // WNOHANG gives 0 while the child runs; any other result, including its reaped status, marks
    // it ended, and it is not waited for again.
    if (!ended_ && waitpid(static_cast<pid_t>(process_), &status, WNOHANG) != 0) {
        ended_ = true;
    }
    return !ended_;
}

void StartedTool::kill() {
    if (!started() || ended_) {
        return;
    }
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    int status = 0;
    // Waiting reaps the killed child.
    waitpid(static_cast<pid_t>(process_), &status, 0);
    ended_ = true;
}

}  // namespace testkit
