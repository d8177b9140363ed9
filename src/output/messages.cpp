/*
 * Prints messages to standard output, one line each: each line is built in full, then written and
 * flushed at once.
 */
#include "output/messages.h"

#include <cstdio>
#include <string>

namespace tileconv {

namespace {

void put_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void print_message(std::string_view message) {
    std::string line(message);
    line += '\n';
    put_line(line);
}

void print_message(std::string_view file_name, std::string_view message) {
    std::string line(file_name);
    line += message;
    line += '\n';
    put_line(line);
}

// Unlike the two-argument print_message, a space separates the file name from the message.
void print_message_after_blank(std::string_view file_name, std::string_view message) {
    std::string line(file_name);
    line += ' ';
    line += message;
    line += '\n';
    put_line(line);
}

}  // namespace tileconv
