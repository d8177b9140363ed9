#include "output/binary_stream.h"

#include "output/messages.h"

namespace tileconv {

int open_binary_stream(BinaryStream& stream, const std::string& name) {
    if (out_is_open(stream.out) && stream.out.path == name) {
        stream.binary_on = 1;
        return 0;
    }
    if (close_binary_stream(stream) != 0) {
        stream.earlier_file_failed = true;
    }
    stream.binary_on = 1;
    if (out_open(stream.out, name, StreamMode::kBinary) != 0) {
        print_message(name, kMsgCannotCreate);
        return -1;
    }
    return 0;
}

void binary_put_words(BinaryStream& stream, const std::int32_t* words, std::size_t count) {
    while (count > 0) {
        std::size_t part = count < kOutBufferSize / 2 ? count : kOutBufferSize / 2;
        char* at = out_reserve(stream.out, 2 * part);
        for (std::size_t i = 0; i < part; ++i) {
            at[2 * i] = static_cast<char>(words[i] & 0xFF);
            at[2 * i + 1] = static_cast<char>((words[i] >> 8) & 0xFF);
        }
        out_commit(stream.out, 2 * part);
        words += part;
        count -= part;
    }
}

int close_binary_stream(BinaryStream& stream) {
    if (!out_is_open(stream.out)) {
        return 0;
    }
    if (out_close(stream.out) != 0) {
        print_message(stream.out.path, kMsgCannotWrite);
        return -1;
    }
    return 0;
}

}  // namespace tileconv
