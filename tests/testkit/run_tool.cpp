#include "testkit/run_tool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testkit {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tileconv-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = buffer.data();
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream file(path / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream file(path / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool ScratchDir::exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path / name));
}

ToolRun run_tileconv(const ScratchDir& dir) {
    std::string command = "cd '" + dir.path.string() + "' && '" TILECONV_EXE "'";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed");
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.output.append(chunk.data(), got);
    }
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return run;
}

namespace {

// Forks a child that enters `dir`, sends its standard output to `output_fd`,
// limits its address space when `address_space` is not 0, and becomes the
// tool.
pid_t fork_tileconv(const ScratchDir& dir, int output_fd, std::uint64_t address_space) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child != 0) {
        return child;
    }
    if (chdir(dir.path.c_str()) != 0 || dup2(output_fd, STDOUT_FILENO) < 0) {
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

int status_of(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
}

}  // namespace

ToolRun run_tileconv_in_address_space(const ScratchDir& dir, std::uint64_t bytes) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = fork_tileconv(dir, pipe_ends[1], bytes);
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

int start_tileconv(const ScratchDir& dir) {
    int null_fd = open("/dev/null", O_WRONLY);
    pid_t child = fork_tileconv(dir, null_fd, 0);
    close(null_fd);
    return child;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string pattern_block(const std::vector<std::array<std::uint16_t, 16>>& patterns) {
    std::string text = "\n#define MAX_PCG " + std::to_string(patterns.size()) +
                       "\nunsigned short PCG_DAT[]={\n";
    char value[16];
    for (const auto& pattern : patterns) {
        for (int i = 0; i < 16; ++i) {
            if (i % 8 == 0) {
                text += '\t';
            }
            std::snprintf(value, sizeof value, "0x%04X, ", pattern[i]);
            text += value;
            if (i % 8 == 7) {
                text += '\n';
            }
        }
    }
    text += "};\n";
    return crlf(text);
}

}  // namespace testkit
