// tileconv: converts the pictures named in tilejob.txt into output.txt.
// A run takes no arguments; the file names are fixed.
#include <span>

#include "driver/command_line.h"

int main(int argc, char** argv) {
    std::span<const char* const> arguments;
    if (argc > 1) {
        arguments = std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1));
    }
    return tileconv::run_command_line(arguments);
}
