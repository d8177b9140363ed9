// A true-colour picture turned into one colour index a byte. The entries are
// the picture's own: entry 0 is "transparent" (colour word 0x0000) when any
// pixel is fully transparent, then every opaque colour in the order the rows
// show it, top row first, each row from the left. Pixels may be met in any
// order (rows stored bottom-up, interlaced passes): each pixel's index is
// given on the way, in the order its colour was met, and the indices are
// put into picture order once the whole picture is seen. Past 16 opaque
// colours nothing is indexed any more; the colours are only counted, for the
// message that names how many the picture would need.
#pragma once

#include <cstdint>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileconv {

// A pixel's colour as 0xRRGGBB, or kTransparentKey.
inline constexpr std::uint32_t kTransparentKey = std::uint32_t{1} << 24;
inline constexpr int kMostEntries = 16;

struct ColourIndex {
    std::uint32_t keys[kMostEntries] = {};  // the opaque colours in the order met
    int opaque = 0;
    bool transparent = false;
    // Past 16 opaque colours: one bit per 24-bit colour (2 MiB), and how
    // many colours are set in it.
    std::vector<std::uint64_t> seen;
    std::int64_t seen_count = 0;
    // Keys met lately, by a hash of the key, and their ids: most pixels are
    // found here in one look.
    static constexpr int kRecentBits = 8;
    std::uint32_t recent_keys[1 << kRecentBits];
    std::uint8_t recent_ids[1 << kRecentBits] = {};

    ColourIndex() {
        for (std::uint32_t& key : recent_keys) {
            key = kTransparentKey + 1;  // no key
        }
    }
};

// The colour a key of `index` is met as, in the order met; the transparent
// entry's is kMostEntries. Past 16 opaque colours, 0 (the pixels no longer
// matter). Throws std::bad_alloc when the counting set cannot be had.
std::uint8_t colour_id_slow(ColourIndex& index, std::uint32_t key);
inline std::uint8_t colour_id(ColourIndex& index, std::uint32_t key) {
    std::uint32_t slot = (key * 0x9E3779B1u) >> (32 - ColourIndex::kRecentBits);
    if (index.recent_keys[slot] == key) {
        return index.recent_ids[slot];
    }
    std::uint8_t id = colour_id_slow(index, key);
    index.recent_keys[slot] = key;
    index.recent_ids[slot] = id;
    return id;
}

// The entries the picture needs (the transparent one included).
std::int64_t colour_entries(const ColourIndex& index);

// When the picture needs at most 16 entries: puts `pixels` (picture order,
// each the id colour_id gave) into picture-order indices and fills
// `colours` with the entries' colour words (0x0000 past the last); false
// when it needs more.
bool finish_colour_index(const ColourIndex& index, std::uint8_t* pixels, std::int64_t count,
                         ColourWord (&colours)[16]);

}  // namespace tileconv
