// What a served page says of the converter's last run.
#pragma once

#include <string>

namespace tileview {

// The converter's last run, for the page.
struct ConverterReport {
    bool started = false;
    int status = 0;
    std::string messages;  // as UTF-8
    std::string when;      // UTC, as an HTML datetime
};

}  // namespace tileview
