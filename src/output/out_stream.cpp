#include "output/out_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace tileconv {

void out_write_buffer(OutStream& out) {
    if (out.used == 0) {
        return;
    }
    if (!out.failed && out.file != nullptr) {
        if (std::fwrite(out.buffer.get(), 1, out.used, out.file) != out.used) {
            out.failed = true;
        }
    }
    out.used = 0;
}

Reason out_open(OutStream& out, const std::string& path, StreamMode mode) {
    // Memory first: an allocation that fails leaves no file open behind it.
    if (!out.buffer) {
        out.buffer = std::make_unique_for_overwrite<char[]>(kOutBufferSize);
    }
    out.path = path;
    // Emptied at once: a run killed part-way leaves a short file, never new
    // bytes followed by an earlier run's tail, and a record that reads the
    // file it writes finds it empty rather than its old contents.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Reason::kCannotCreate;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return Reason::kCannotCreate;
    }
    // Our own buffer does the batching; the stream's would only copy twice.
    std::setvbuf(file, nullptr, _IONBF, 0);
    out.file = file;
    out.mode = mode;
    out.used = 0;
    out.failed = false;
    return Reason::kNone;
}

bool out_is_open(const OutStream& out) { return out.file != nullptr; }

void out_put_raw(OutStream& out, const char* bytes, std::size_t size) {
    while (size > 0) {
        if (out.used == kOutBufferSize) {
            out_write_buffer(out);
        }
        std::size_t room = kOutBufferSize - out.used;
        std::size_t part = size < room ? size : room;
        std::memcpy(out.buffer.get() + out.used, bytes, part);
        out.used += part;
        bytes += part;
        size -= part;
    }
}

void out_put_text(OutStream& out, std::string_view text) {
    if (out.mode == StreamMode::kBinary) {
        out_put_raw(out, text.data(), text.size());
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            out_put_raw(out, text.data() + start, text.size() - start);
            return;
        }
        out_put_raw(out, text.data() + start, lf - start);
        out_put_raw(out, "\r\n", 2);
        start = lf + 1;
    }
}

Reason out_close(OutStream& out) {
    if (out.file == nullptr) {
        return Reason::kNone;
    }
    out_write_buffer(out);
    if (std::fflush(out.file) != 0) {
        out.failed = true;
    }
    if (std::fclose(out.file) != 0) {
        out.failed = true;
    }
    out.file = nullptr;
    return out.failed ? Reason::kCannotWrite : Reason::kNone;
}

}  // namespace tileconv
