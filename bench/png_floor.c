/* The work a PNG picture costs whoever reads it, and nothing more: the floor
 * the timing script sets beside the tool on a PNG job.
 *
 *   png_floor PNG...
 *
 * Streams each file once, as a decoder must: the file is read through one
 * reused 64 KiB buffer, the CRC of every chunk is checked, and the image
 * data (the IDAT chunks) is inflated with zlib into one reused 64 KiB buffer,
 * its own check value checked by zlib at the end. No filters undone, no
 * pixels kept: a reader that does less has not read the picture. Plain C, no
 * standard I/O streams, no locale.
 *
 * Exit status 0, or 1 with a line on standard error when a file cannot be
 * read or is not a whole PNG. */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

enum { kBufferSize = 64 * 1024 };

static unsigned char input[kBufferSize];
static unsigned char inflated[kBufferSize];

struct Feed {
    int fd;
    size_t at;
    size_t end;
};

static void say(const char *path, const char *what) {
    const char *parts[] = {"png_floor: ", path, ": ", what, "\n"};
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        ssize_t ignored = write(2, parts[i], strlen(parts[i]));
        (void)ignored;
    }
}

/* Refills the buffer once it is used up; -1 at the end of the file. */
static int fill(struct Feed *feed) {
    if (feed->at < feed->end) {
        return 0;
    }
    for (;;) {
        ssize_t got = read(feed->fd, input, sizeof input);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return -1;
        }
        feed->at = 0;
        feed->end = (size_t)got;
        return 0;
    }
}

/* The next `length` bytes, copied out: for the few bytes of a chunk's
 * length, type and CRC. */
static int take(struct Feed *feed, unsigned char *out, size_t length) {
    while (length > 0) {
        if (fill(feed) != 0) {
            return -1;
        }
        size_t n = feed->end - feed->at < length ? feed->end - feed->at : length;
        memcpy(out, input + feed->at, n);
        feed->at += n;
        out += n;
        length -= n;
    }
    return 0;
}

static unsigned long big_endian(const unsigned char *b) {
    return (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
}

/* Inflates what the buffer holds of the image data, emptying the output
 * buffer each time it fills. */
static int inflate_some(z_stream *stream, const unsigned char *data, size_t length, int *ended) {
    stream->next_in = (unsigned char *)data;
    stream->avail_in = (uInt)length;
    while (!*ended) {
        stream->next_out = inflated;
        stream->avail_out = sizeof inflated;
        int status = inflate(stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            *ended = 1;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return -1;
        }
        if (stream->avail_in == 0 && stream->avail_out != 0) {
            break;
        }
    }
    return 0;
}

static const char *read_png(struct Feed *feed) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8];
    if (take(feed, head, 8) != 0 || memcmp(head, signature, 8) != 0) {
        return "not a PNG file";
    }
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) {
        return "zlib cannot start";
    }
    const char *failure = NULL;
    int ended = 0;
    for (;;) {
        if (take(feed, head, 8) != 0) {
            failure = "ends before its IEND chunk";
            break;
        }
        unsigned long length = big_endian(head);
        int image_data = memcmp(head + 4, "IDAT", 4) == 0;
        uLong crc = crc32(0L, head + 4, 4);
        while (length > 0 && failure == NULL) {
            if (fill(feed) != 0) {
                failure = "ends inside a chunk";
                break;
            }
            size_t n = feed->end - feed->at < length ? feed->end - feed->at : (size_t)length;
            crc = crc32(crc, input + feed->at, (uInt)n);
            if (image_data && inflate_some(&stream, input + feed->at, n, &ended) != 0) {
                failure = "broken image data";
            }
            feed->at += n;
            length -= n;
        }
        unsigned char stored[4];
        if (failure == NULL && (take(feed, stored, 4) != 0 || big_endian(stored) != crc)) {
            failure = "a chunk's CRC does not match";
        }
        if (failure != NULL || memcmp(head + 4, "IEND", 4) == 0) {
            break;
        }
    }
    if (failure == NULL && !ended) {
        failure = "image data ends early";
    }
    inflateEnd(&stream);
    return failure;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        say("usage", "png_floor PNG...");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        struct Feed feed = {open(argv[i], O_RDONLY | O_CLOEXEC), 0, 0};
        if (feed.fd < 0) {
            say(argv[i], "cannot open");
            return 1;
        }
        const char *failure = read_png(&feed);
        close(feed.fd);
        if (failure != NULL) {
            say(argv[i], failure);
            return 1;
        }
    }
    return 0;
}
