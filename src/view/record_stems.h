// Every record's picture name, chosen before anything is drawn, with a note
// for each name that differs from the record's own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "view_document.h"

namespace tileview {

struct RecordStems {
    std::vector<std::string> stems;  // one per record; empty: the record has no cells
    std::vector<std::string> notes;  // to be shown as they are
};

RecordStems choose_stems(const ViewDocument& document, const std::string& extension);

// How a message names a record: its name and the line of its palette.
std::string record_label(const ViewRecord& record);

// The colours the pattern sheet is drawn in: the first record's, or a grey
// ramp when there is no record.
std::array<ColourWord, 16> sheet_colours(const ViewDocument& document);

}  // namespace tileview
