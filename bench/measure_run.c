/* Runs one program once and prints what it cost, for the timing script.
 *
 *   measure_run PROGRAM [ARGUMENT...]
 *
 * Starts PROGRAM in the current folder with its standard output on
 * /dev/null, waits for it, and prints one line:
 *
 *   WALL_NS CPU_NS MINOR_FAULTS PEAK_RSS_KIB EXIT_STATUS
 *
 * wall time from just before the start to the child reaped, processor time
 * (user and system), minor page faults and peak resident memory from
 * wait4's account of the child. The figures come from this small process
 * rather than from the script's interpreter: a child started straight from a
 * large process carries that process's resident memory into its own peak,
 * and the interpreter's own pauses would fall inside the time. Exit status
 * 0 when the line was printed, whatever the program's own status. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static long long nanoseconds(const struct timespec *t) { return (long long)t->tv_sec * 1000000000LL + t->tv_nsec; }

static long long timeval_ns(const struct timeval *t) {
    return (long long)t->tv_sec * 1000000000LL + t->tv_usec * 1000LL;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: measure_run PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    struct timespec start;
    struct timespec end;
    pid_t child;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int error = posix_spawn(&child, argv[1], &actions, NULL, argv + 1, environ);
    if (error != 0) {
        fprintf(stderr, "measure_run: cannot start %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        fprintf(stderr, "measure_run: lost %s\n", argv[1]);
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%lld %lld %ld %ld %d\n", nanoseconds(&end) - nanoseconds(&start),
           timeval_ns(&usage.ru_utime) + timeval_ns(&usage.ru_stime), usage.ru_minflt, usage.ru_maxrss,
           exit_status);
    return 0;
}
