#include "system/standard_output.h"

#include "system/files.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace tileconv {

namespace {

// The character set of the locale the environment names, with the process's
// locale put back as it was. Copied into a fixed array: nothing here
// allocates, so the question can be asked before the run has memory to spare.
bool environment_locale_is_utf8() {
    char previous[256] = "C";
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current != nullptr && std::strlen(current) < sizeof previous) {
        std::strcpy(previous, current);
    }
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        return false;
    }
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, previous);
    return utf8;
}

}  // namespace

StandardOutput standard_output() {
    if (isatty(STDOUT_FILENO) == 0) {
        return StandardOutput::kFileOrPipe;
    }
    return environment_locale_is_utf8() ? StandardOutput::kUtf8Terminal : StandardOutput::kTerminal;
}

bool write_standard_output(std::string_view bytes, MessagePiece /*piece*/) {
    return write_file(SystemFile{STDOUT_FILENO}, bytes.data(), bytes.size());
}

}  // namespace tileconv
