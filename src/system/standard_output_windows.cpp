#include "system/standard_output.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "system/files.h"

namespace tileconv {

namespace {

constexpr std::size_t kChunkBytes = 256;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The length of the first piece of at most kChunkBytes bytes that ends
// between two characters, so that no character is split between two
// conversions. UTF-8 continuation bytes are 10xxxxxx; in a code page of
// double-byte characters a lead byte takes the next byte with it.
std::size_t whole_characters(std::string_view bytes, UINT code_page) {
    if (bytes.size() <= kChunkBytes) {
        return bytes.size();
    }
    if (code_page == CP_UTF8) {
        std::size_t end = kChunkBytes;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
            --end;
        }
        return end == 0 ? kChunkBytes : end;
    }
    std::size_t end = 0;
    while (end < bytes.size()) {
        std::size_t width = IsDBCSLeadByte(static_cast<BYTE>(bytes[end])) != 0 ? 2 : 1;
        if (end + width > kChunkBytes) {
            break;
        }
        end += width;
    }
    return end;
}

// Characters, not bytes: the console shows them whatever its code page.
// Each byte gives at most one UTF-16 unit (a four-byte UTF-8 character two),
// so a chunk's units fit a buffer of as many units as the chunk has bytes.
bool write_console(HANDLE console, std::string_view bytes, UINT code_page) {
    while (!bytes.empty()) {
        std::size_t take = whole_characters(bytes, code_page);
        wchar_t units[kChunkBytes];
        int count = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(take), units,
                                        static_cast<int>(kChunkBytes));
        if (count <= 0) {
            return false;
        }
        const wchar_t* at = units;
        while (count > 0) {
            DWORD put = 0;
            if (WriteConsoleW(console, at, static_cast<DWORD>(count), &put, nullptr) == 0 || put == 0) {
                return false;
            }
            at += put;
            count -= static_cast<int>(put);
        }
        bytes.remove_prefix(take);
    }
    return true;
}

}  // namespace

StandardOutput standard_output() {
    return is_console(GetStdHandle(STD_OUTPUT_HANDLE)) ? StandardOutput::kConsole : StandardOutput::kFileOrPipe;
}

bool write_standard_output(std::string_view bytes, MessagePiece piece) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (is_console(out)) {
        return write_console(out, bytes, piece == MessagePiece::kText ? CP_UTF8 : CP_ACP);
    }
    return write_file(SystemFile{reinterpret_cast<std::intptr_t>(out)}, bytes.data(), bytes.size());
}

}  // namespace tileconv
