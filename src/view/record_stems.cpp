/*
 * Chooses a file stem for each record's picture before anything is drawn, one stem per record in
 * record order, and collects a note wherever a stem differs from the record's name; sheet_colours
 * picks the pattern sheet's palette.
 */
#include "record_stems.h"

#include <set>

#include "file_names.h"

namespace tileview {

std::string record_label(const ViewRecord& record) {
    return "record \"" + printable_name(record.name) + "\" (line " + std::to_string(record.line) + ")";
}

RecordStems choose_stems(const ViewDocument& document, const std::string& extension) {
    RecordStems chosen;
    std::set<std::string> taken;
    // The sheet's stem goes into taken before any record's, so it already counts as a used name
    // when records are named.
    unique_stem(std::string(kSheetStem), taken);
    for (const ViewRecord& record : document.records) {
        if (record.rows == 0 || record.columns == 0) {
            chosen.notes.push_back("note: " + record_label(record) + " has no cells; no picture is drawn for it");
            // An empty stem keeps the list one per record; write_pictures skips that record.
            chosen.stems.emplace_back();
            continue;
        }
        std::string safe = safe_stem(record.name);
        std::string stem = unique_stem(safe, taken);
        // A record gets at most one note: a name that had to be changed is reported even when it
        // was also made unique.
        if (safe != record.name) {
            chosen.notes.push_back("note: " + record_label(record) + " is not usable as a file name; drawn to " +
                                   stem + extension);
        } else if (stem != safe) {
            chosen.notes.push_back("note: " + record_label(record) + ": " + safe + extension +
                                   " is taken by another picture; drawn to " + stem + extension);
        }
        chosen.stems.push_back(stem);
    }
    return chosen;
}

std::array<ColourWord, 16> sheet_colours(const ViewDocument& document) {
    if (!document.records.empty()) {
        return document.records.front().colours;
    }
    std::array<ColourWord, 16> grey{};
    for (std::size_t i = 0; i < 16; ++i) {
        grey[i] = static_cast<ColourWord>(i * 0x111);
    }
    return grey;
}

}  // namespace tileview
