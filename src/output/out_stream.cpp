#include "out_buffer.h"

#include <cstring>

namespace tileconv {

void OutBufferRelease::operator()(OutBuffer* buffer) const noexcept {
    if (buffer != nullptr) {
        close_file(buffer->file);
    }
    delete buffer;
}

void out_write_buffer(OutBuffer& buffer) {
    if (buffer.used == 0) {
        return;
    }
    if (!buffer.failed && file_is_open(buffer.file) && !write_file(buffer.file, buffer.bytes.get(), buffer.used)) {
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
    SystemFile file;
    if (!open_file_to_write_over(path.c_str(), file)) {
        return Reason::kCannotCreate;
    }
    OutBuffer& buffer = *out.inside;
    buffer.file = file;
    buffer.mode = mode;
    buffer.used = 0;
    buffer.failed = false;
    return Reason::kNone;
}

bool out_is_open(const OutStream& out) { return out.inside && file_is_open(out.inside->file); }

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
    if (!close_file(buffer.file)) {
        buffer.failed = true;
    }
    return buffer.failed ? Reason::kCannotWrite : Reason::kNone;
}

}  // namespace tileconv
