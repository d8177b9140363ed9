// Fields of a file read and written in either byte order: little-endian for
// BMP files, big-endian for PNG chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testkit {

std::uint16_t get_le16(std::string_view bytes, std::size_t at);
std::uint32_t get_le32(std::string_view bytes, std::size_t at);
void put_le16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);

std::uint32_t get_be32(std::string_view bytes, std::size_t at);
void put_be32(std::string& bytes, std::size_t at, std::uint32_t value);
std::string be32(std::uint32_t value);

}  // namespace testkit
