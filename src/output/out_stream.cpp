#include "out_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace tileconv {

void OutBufferRelease::operator()(OutBuffer* buffer) const noexcept {
    if (buffer != nullptr && buffer->file != nullptr) {
        std::fclose(buffer->file);
    }
    delete buffer;
}

void out_write_buffer(OutBuffer& buffer) {
    if (buffer.used == 0) {
        return;
    }
    if (!buffer.failed && buffer.file != nullptr &&
        std::fwrite(buffer.bytes.get(), 1, buffer.used, buffer.file) != buffer.used) {
        buffer.failed = true;
    }
    buffer.used = 0;
}

Reason out_open(OutStream& out, const std::string& path, StreamMode mode) {
    // Memory first: an allocation that fails leaves no file open behind it.
    if (!out.inside) {
        out.inside.reset(new OutBuffer);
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
    OutBuffer& buffer = *out.inside;
    buffer.file = file;
    buffer.mode = mode;
    buffer.used = 0;
    buffer.failed = false;
    return Reason::kNone;
}

bool out_is_open(const OutStream& out) { return out.inside && out.inside->file != nullptr; }

void out_put_raw(OutStream& out, const char* bytes, std::size_t size) {
    OutBuffer& buffer = *out.inside;
    while (size > 0) {
        if (buffer.used == kOutBufferSize) {
            out_write_buffer(buffer);
        }
        std::size_t room = kOutBufferSize - buffer.used;
        std::size_t part = size < room ? size : room;
        std::memcpy(buffer.bytes.get() + buffer.used, bytes, part);
        buffer.used += part;
        bytes += part;
        size -= part;
    }
}

void out_put_text(OutStream& out, std::string_view text) {
    if (out.inside->mode == StreamMode::kBinary) {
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
    if (!out_is_open(out)) {
        return Reason::kNone;
    }
    OutBuffer& buffer = *out.inside;
    out_write_buffer(buffer);
    if (std::fflush(buffer.file) != 0) {
        buffer.failed = true;
    }
    if (std::fclose(buffer.file) != 0) {
        buffer.failed = true;
    }
    buffer.file = nullptr;
    return buffer.failed ? Reason::kCannotWrite : Reason::kNone;
}

}  // namespace tileconv
