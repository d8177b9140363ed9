// tileview --serve: the page served live until Ctrl-C, redrawn whenever the
// watched file changes (and, with --convert, the converter run again
// whenever the job list or a picture it names changes).
#pragma once

#include "command_line.h"
#include "failure.h"

namespace tileview {

// Runs until a stop is asked for; the failure when the page cannot be
// served at all.
Failure serve_page(const ViewOptions& options);

}  // namespace tileview
