// Standard output, where the tool's messages go: what it is connected to,
// which encoding the reader wants, and writing to it.
#pragma once

#include <string_view>

namespace tileconv {

enum class StandardOutput {
    kFileOrPipe,    // bytes for a program or a log: Shift_JIS
    kTerminal,      // a terminal whose character set is not UTF-8: Shift_JIS
    kUtf8Terminal,  // a terminal whose locale's character set is UTF-8
    kConsole,       // a Windows console: text goes to it as characters, not bytes
};

// What standard output is connected to. On POSIX a terminal's character set
// is the one of the locale the environment names (LC_ALL, LC_CTYPE, LANG);
// the process's own locale is left as it was. Asks for no memory.
StandardOutput standard_output();

// Whether messages should be given as UTF-8 text rather than Shift_JIS bytes.
inline bool wants_utf8(StandardOutput output) {
    return output == StandardOutput::kUtf8Terminal || output == StandardOutput::kConsole;
}

// How the bytes of a piece of a message are to be read where they must be
// turned into characters (a Windows console): message text is UTF-8; a file
// name is the job list's bytes, which the system's byte file API reads in
// the system's code page.
enum class MessagePiece { kText, kFileName };

// Writes the bytes to standard output at once, asking for no memory. To a
// Windows console they are turned into characters and written as such, so
// the text reads right whatever the console's code page; everywhere else
// they go out exactly as given (no line-end translation). false when the
// write failed.
bool write_standard_output(std::string_view bytes, MessagePiece piece);

}  // namespace tileconv
