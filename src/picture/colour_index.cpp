/*
 * Gives each pixel colour a small id, then renumbers those ids into the picture's own entries.
 * colour_id_slow hands out ids 0 to 15 to opaque keys in the order they are met, and kMostEntries
 * to the transparent key. On the seventeenth opaque key it switches to a bit set over all 24-bit
 * colours that only counts distinct colours. colour_entries reads whichever count is live.
 * finish_colour_index turns the ids into entries by first appearance in picture order, with
 * transparent first.
 */
#include "colour_index.h"

#include <algorithm>

namespace tileconv {

namespace {

// 2^24 colours at 64 bits a word gives 262144 words.
constexpr std::size_t kSeenWords = (std::size_t{1} << 24) / 64;

// Marks a colour in the counting set; true when it was not there yet.
bool mark_seen(ColourIndex& index, std::uint32_t key) {
    // The low six bits pick the bit and the rest pick the word; key 65 is bit 1 of word 1.
    std::uint64_t bit = std::uint64_t{1} << (key & 63);
    std::uint64_t& word = index.seen[key >> 6];
    bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
}

}  // namespace

std::uint8_t colour_id_slow(ColourIndex& index, std::uint32_t key) {
    if (key == kTransparentKey) {
        index.transparent = true;
        return kMostEntries;
    }
    // Once counting has begun, ids no longer matter, since finish_colour_index will refuse the
    // picture.
    if (!index.seen.empty()) {
        index.seen_count += mark_seen(index, key) ? 1 : 0;
        return 0;
    }
    for (int i = 0; i < index.opaque; ++i) {
        if (index.keys[i] == key) {
            return static_cast<std::uint8_t>(i);
        }
    }
    if (index.opaque < kMostEntries) {
        index.keys[index.opaque] = key;
        return static_cast<std::uint8_t>(index.opaque++);
    }
    // The seventeenth opaque colour: from here on only counted.
    index.seen.assign(kSeenWords, 0);
    // The 16 indexed keys are marked so that meeting them again does not count them twice.
    for (int i = 0; i < index.opaque; ++i) {
        mark_seen(index, index.keys[i]);
    }
    mark_seen(index, key);
    // opaque is 16 here, so the count becomes 17, because the new key matched none of the 16.
    index.seen_count = index.opaque + 1;
    return 0;
}

std::int64_t colour_entries(const ColourIndex& index) {
    std::int64_t opaque = index.seen.empty() ? index.opaque : index.seen_count;
    return opaque + (index.transparent ? 1 : 0);
}

bool finish_colour_index(const ColourIndex& index, std::uint8_t* pixels, std::int64_t count,
                         ColourWord (&colours)[16]) {
    std::int64_t entries = colour_entries(index);
    std::fill(std::begin(colours), std::end(colours), ColourWord{0});
    if (entries > kMostEntries) {
        return false;
    }
    // Each id's entry, by first appearance in picture order.
    constexpr std::uint8_t kUnset = 0xFF;
    // Slots 0 to 15 hold the opaque ids and slot kMostEntries holds the transparent id.
    std::uint8_t entry_of[kMostEntries + 1];
    std::fill(std::begin(entry_of), std::end(entry_of), kUnset);
    int next = 0;
    if (index.transparent) {
        entry_of[kMostEntries] = 0;
        next = 1;
    }
    std::int64_t at = 0;
    // Stops once every entry is placed; a picture with 3 entries may stop after a few pixels.
    for (; at < count && next < entries; ++at) {
        std::uint8_t id = pixels[at];
        if (entry_of[id] == kUnset) {
            entry_of[id] = static_cast<std::uint8_t>(next);
            // Passes the key's three bytes to colour_word, lowest byte first.
            colours[next] = colour_word(static_cast<std::uint8_t>(index.keys[id]),
                                        static_cast<std::uint8_t>(index.keys[id] >> 8),
                                        static_cast<std::uint8_t>(index.keys[id] >> 16));
            ++next;
        }
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // Each id in pixels was met while scanning, so its slot was set before the scan stopped.
        pixels[i] = entry_of[pixels[i]];
    }
    return true;
}

}  // namespace tileconv
