// Scanning of the job list, token by token, the way C's
// scanf("%s %d %d %d %d %s") reads text: whitespace separates tokens (line
// breaks included), a field the scan does not convert keeps its old value, and
// a token that is not a number where one is expected ends the scan, to be read
// as the first field of the next record.
#pragma once

#include <string>

#include "driver/run_context.h"

namespace tileconv {

// Reads the whole job list into `list`. A 0x1A byte ends the text, as in a
// text-mode read. -1 when the file cannot be opened or read, kJobListTooLarge
// when it does not fit in memory.
int open_job_list(JobList& list, const std::string& path);

// Returned by open_job_list for a file too large to hold in memory.
inline constexpr int kJobListTooLarge = -2;

// Takes the job list's text as it would be read from a file.
void set_job_list_text(JobList& list, std::string text);

// One scan into fields 1 to 6 of context.record: the number of fields
// converted, or -1 when the input ends before the first one.
int read_job_record(RunContext& context);

}  // namespace tileconv
