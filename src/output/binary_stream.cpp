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
