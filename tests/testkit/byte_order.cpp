/*
 * Reads and writes unsigned 16- and 32-bit fields at a byte offset in a string, little-endian in
 * the le functions and big-endian in the be ones. be32 returns a new four-byte big-endian string.
 * None of the functions checks bounds, so the caller must leave room for the whole field.
 */
#include "testkit/byte_order.h"

namespace testkit {

namespace {

// Goes through uint8_t so that bytes above 0x7F are not sign-extended where char is signed.
std::uint32_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

}  // namespace

std::uint16_t get_le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(byte_at(bytes, at) | byte_at(bytes, at + 1) << 8);
}

std::uint32_t get_le32(std::string_view bytes, std::size_t at) {
    return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
           byte_at(bytes, at + 3) << 24;
}

void put_le16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

std::uint32_t get_be32(std::string_view bytes, std::size_t at) {
    return byte_at(bytes, at) << 24 | byte_at(bytes, at + 1) << 16 | byte_at(bytes, at + 2) << 8 |
           byte_at(bytes, at + 3);
}

void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    }
}

std::string be32(std::uint32_t value) {
    std::string bytes(4, '\0');
    put_be32(bytes, 0, value);
    return bytes;
}

}  // namespace testkit
