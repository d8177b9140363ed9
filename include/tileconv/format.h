// The format of output.txt: the text that starts and ends each line of the
// generated source, and the layout of a map word. The converter writes it and
// tileview reads it back, both from these constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tileconv::format {

// A record: "short pal_NAME[]={", two lines of colour words, "};", then
// "unsigned short NAME[]={", one line of map words per cell row, "};", then
// "#define W_NAME n" and "#define H_NAME n".
inline constexpr std::string_view kPaletteStart = "short pal_";
inline constexpr std::string_view kMapStart = "unsigned short ";
inline constexpr std::string_view kArrayOpen = "[]={";
inline constexpr std::string_view kArrayClose = "};";
inline constexpr std::string_view kWidthStart = "#define W_";
inline constexpr std::string_view kHeightStart = "#define H_";
// The end of a complete run: an empty line, "#define MAX_PCG n", then the
// pattern table, eight words a line.
inline constexpr std::string_view kCountStart = "#define MAX_PCG ";
inline constexpr std::string_view kTableOpen = "unsigned short PCG_DAT[]={";

// Every array value is "0x%04X, ": "0x", four upper-case hex digits, ", ".
inline constexpr std::size_t kValueSize = 8;
inline constexpr std::size_t kValuesPerPatternLine = 8;

// A map word: bits 0-13 the pattern index, bit 14 the left-right mirror,
// bit 15 the top-bottom mirror, both for the pattern turned (a half turn).
// The orientations these flags stand for are in tileconv/pattern.h.
inline constexpr std::uint16_t kIndexMask = 0x3FFF;
inline constexpr std::uint16_t kMirrorLeftRight = 0x4000;
inline constexpr std::uint16_t kMirrorTopBottom = 0x8000;
inline constexpr std::uint16_t kTurned = kMirrorLeftRight | kMirrorTopBottom;
inline constexpr std::uint16_t kFlagMask = kTurned;

// The index field has 14 bits, so a table holds this many patterns at most.
inline constexpr int kMaxPatterns = 16384;

}  // namespace tileconv::format
