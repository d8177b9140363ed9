// The 8x8 pattern at 4 bits per pixel and its four orientations, in their
// plain form: the converter, its pool, tileview and the tests all read a
// pattern's pixels and turn it through these. The fast forms (the pool's
// 64-bit lanes, the similar search's blocks) are tested against them.
#pragma once

#include <cstdint>
#include <string_view>

#include "tileconv/format.h"
#include "tileconv/shared_types.h"

namespace tileconv::pattern {

// A pattern is 8 pixels square; a cell of a picture is one pattern's worth.
inline constexpr int kSide = 8;

// A map word's orientation: how its pattern is turned to give the cell. Its
// number is the map word's two flag bits (bit 0 of it the left-right mirror,
// bit 1 the top-bottom one, both together the half turn), and the order is
// the one in which a cell is tried against a stored pattern.
enum class Orientation : std::uint8_t { kAsIs = 0, kLeftRight = 1, kTopBottom = 2, kTurned = 3 };
inline constexpr int kOrientations = 4;

// The flags sit above the 14-bit pattern index.
inline constexpr int kFlagShift = 14;
static_assert(format::kMirrorLeftRight == 1 << kFlagShift && format::kMirrorTopBottom == 2 << kFlagShift &&
              format::kTurned == 3 << kFlagShift && format::kIndexMask == (1 << kFlagShift) - 1);

inline constexpr Orientation orientation_of(MapWord word) { return static_cast<Orientation>(word >> kFlagShift); }
inline constexpr int index_of(MapWord word) { return word & format::kIndexMask; }
inline constexpr std::uint16_t flags_of(Orientation orientation) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(orientation) << kFlagShift);
}
inline constexpr MapWord map_word(int index, Orientation orientation) {
    return static_cast<MapWord>(index | flags_of(orientation));
}
inline constexpr bool mirrors_left_right(Orientation o) { return (static_cast<unsigned>(o) & 1) != 0; }
inline constexpr bool mirrors_top_bottom(Orientation o) { return (static_cast<unsigned>(o) & 2) != 0; }

// The name tileview prints and shows for each orientation.
inline constexpr std::string_view kOrientationNames[kOrientations] = {"as-is", "left-right", "top-bottom",
                                                                      "turned"};
inline constexpr std::string_view name_of(Orientation orientation) {
    return kOrientationNames[static_cast<unsigned>(orientation)];
}

// Where pixel (x, y) of a pattern lies, (0, 0) its top-left: words 2y and
// 2y + 1 hold row y, pixels 0-3 and 4-7. Stored little-endian a row is four
// bytes, the left pixel of each pair in the high nibble, so within a word
// pixels 0 and 1 are the low byte's high and low nibble, pixels 2 and 3 the
// high byte's.
inline constexpr int word_of_pixel(int x, int y) { return 2 * y + x / 4; }
inline constexpr int shift_of_pixel(int x) {
    constexpr int kShift[4] = {4, 0, 12, 8};
    return kShift[x % 4];
}

// Colour index 0-15 of pixel (x, y).
inline constexpr int pixel(const Pattern& pattern, int x, int y) {
    return (pattern[static_cast<std::size_t>(word_of_pixel(x, y))] >> shift_of_pixel(x)) & 0xF;
}

inline constexpr void set_pixel(Pattern& pattern, int x, int y, int index) {
    auto& word = pattern[static_cast<std::size_t>(word_of_pixel(x, y))];
    word = static_cast<std::uint16_t>((word & ~(0xF << shift_of_pixel(x))) | (index & 0xF) << shift_of_pixel(x));
}

// Pixel (x, y) of the pattern as the orientation shows it.
inline constexpr int turned_pixel(const Pattern& pattern, Orientation orientation, int x, int y) {
    return pixel(pattern, mirrors_left_right(orientation) ? kSide - 1 - x : x,
                 mirrors_top_bottom(orientation) ? kSide - 1 - y : y);
}

// The pattern turned to the orientation: a cell equal to it gets the map word
// of the pattern with that orientation.
inline constexpr Pattern turned(const Pattern& pattern, Orientation orientation) {
    Pattern result{};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            set_pixel(result, x, y, turned_pixel(pattern, orientation, x, y));
        }
    }
    return result;
}

}  // namespace tileconv::pattern
