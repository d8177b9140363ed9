/*
 * Runs another program with its output captured, and finds programs that sit beside this one.
 * run_program joins the child's standard output and error into one pipe, reads that pipe to end of
 * file, then waits for the child. program_beside_this_one builds a path in the running
 * executable's directory. When /proc gives no answer, it falls back on the path saved by
 * remember_program_path, so that function should first be given argv[0].
 */
#include "system/programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "linux_refinements.h"

extern char** environ;

namespace tileconv {

ProgramRun run_program(const std::string& path) {
    ProgramRun run;
    int pipe_ends[2];
    // Returned with started never set.
    if (pipe(pipe_ends) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    // The child keeps the pipe only as its stdout and stderr, not under its original descriptor
    // numbers.
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    char* arguments[] = {name.data(), nullptr};
    pid_t child = 0;
    // With a slash the path is taken as it is; a bare name is searched for.
    int spawned = posix_spawnp(&child, name.data(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read return 0 once the child's copies are closed;
    // otherwise the loop below would never end.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return run;
    }
    run.started = true;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(pipe_ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        run.output.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            run.status = -1;
            return run;
        }
    }
    // A child killed by a signal is reported as 128 plus the signal number, as shells do: SIGKILL
    // (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

namespace {

std::string started_as;

}  // namespace

void remember_program_path(const char* argv0) { started_as = argv0 != nullptr ? argv0 : ""; }

std::string program_beside_this_one(const std::string& name) {
#if defined(TILECONV_LINUX_REFINEMENTS)
    char own[PATH_MAX];
    // readlink adds no terminator; the returned length builds the string, and the directory part
    // keeps its trailing slash.
    ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
    if (length > 0) {
        std::string path(own, static_cast<std::size_t>(length));
        return path.substr(0, path.rfind('/') + 1) + name;
    }
#endif
    std::size_t slash = started_as.rfind('/');
    if (slash != std::string::npos) {
        return started_as.substr(0, slash + 1) + name;
    }
    return name;
}

}  // namespace tileconv
