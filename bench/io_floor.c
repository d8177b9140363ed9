/* The input and output a job cannot do without, as one small process: the
 * floor the timing script sets beside the tool.
 *
 *   io_floor [PICTURE...] [-- OUTPUT BYTES...]
 *
 * Reads every PICTURE once, start to end, through one 64 KiB buffer; then
 * opens each OUTPUT emptied, as the tool opens output.txt and the binary
 * file, and writes BYTES bytes into it from that same buffer, 64 KiB at a
 * time. Nothing else: plain C on the system's calls, no standard I/O
 * streams, no locale, no C++ runtime. With no arguments it is a process that
 * does nothing, the start-up every program pays.
 *
 * Exit status 0, or 1 with a line on standard error when a file cannot be
 * read or written; 2 on a malformed command line. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBufferSize = 64 * 1024 };

static unsigned char buffer[kBufferSize];

static void say(const char *what, const char *path) {
    const char *parts[] = {"io_floor: ", what, path, "\n"};
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        ssize_t ignored = write(2, parts[i], strlen(parts[i]));
        (void)ignored;
    }
}

static int read_whole(const char *path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        say("cannot open ", path);
        return -1;
    }
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        close(fd);
        if (got < 0) {
            say("cannot read ", path);
            return -1;
        }
        return 0;
    }
}

static int write_emptied(const char *path, unsigned long long bytes) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        say("cannot create ", path);
        return -1;
    }
    while (bytes > 0) {
        size_t block = bytes < sizeof buffer ? (size_t)bytes : sizeof buffer;
        ssize_t put = write(fd, buffer, block);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            close(fd);
            say("cannot write ", path);
            return -1;
        }
        bytes -= (unsigned long long)put;
    }
    if (close(fd) != 0) {
        say("cannot close ", path);
        return -1;
    }
    return 0;
}

int main(int argc, char **argv) {
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (read_whole(argv[i]) != 0) {
            return 1;
        }
    }
    if (i < argc) {
        ++i;
    }
    if ((argc - i) % 2 != 0) {
        say("outputs come in pairs: ", "OUTPUT BYTES");
        return 2;
    }
    for (; i + 1 < argc; i += 2) {
        char *end = NULL;
        unsigned long long bytes = strtoull(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0') {
            say("not a byte count: ", argv[i + 1]);
            return 2;
        }
        if (write_emptied(argv[i], bytes) != 0) {
            return 1;
        }
    }
    return 0;
}
