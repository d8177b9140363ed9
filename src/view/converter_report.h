// What a served page says of the converter's last run.
#pragma once

#include <string>
#include <vector>

#include "tileconv/shared_types.h"

namespace tileview {

// The converter's last run, for the page.
struct ConverterReport {
    bool started = false;
    int status = 0;
    std::string messages;  // as UTF-8
    std::string when;      // UTC, as an HTML datetime
    // The job list's records as the run read them, for telling which
    // records the messages are about.
    std::vector<tileconv::JobRecord> job;
};

}  // namespace tileview
