// Scanning of the job list, token by token, the way C's
// scanf("%s %d %d %d %d %s") reads text: whitespace separates tokens (line
// breaks included), a field the scan does not convert keeps its old value, and
// a token that is not a number where one is expected ends the scan, to be read
// as the first field of the next record.
#pragma once

#include <string>

#include "driver/run_context.h"
#include "tileconv/reason.h"

namespace tileconv {

// Reads the whole job list into `list`. A 0x1A byte ends the text, as in a
// text-mode read. kNotFound when the file cannot be opened or read; throws
// std::bad_alloc when it does not fit in memory.
Reason open_job_list(JobList& list, const std::string& path);

// Takes the job list's text as it would be read from a file.
void set_job_list_text(JobList& list, std::string text);

// One scan into fields 1 to 6 of context.record: the number of fields
// converted, or -1 when the input ends before the first one.
int read_job_record(RunContext& context);

}  // namespace tileconv
