// The job list, read token by token the way C's
// scanf("%s %d %d %d %d %s") reads text: whitespace separates tokens (line
// breaks included), a field the scan does not convert keeps its old value, and
// a token that is not a number where one is expected ends the scan, to be read
// as the first field of the next record. tileconv converts the records this
// reading gives and tileview watches the pictures it names, so the two never
// disagree on what a job list holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The job list's text, up to its end or its first 0x1A byte, and how far the
// scan has come.
struct JobList {
    std::string text;
    std::size_t position = 0;
};

// Reads the whole job list into `list`. A 0x1A byte ends the text, as in a
// text-mode read. kNotFound when the file cannot be opened or read; throws
// std::bad_alloc when it does not fit in memory.
Reason open_job_list(JobList& list, const std::string& path);

// Takes the job list's text as it would be read from a file.
void set_job_list_text(JobList& list, std::string text);

// One scan into fields 1 to 6 of `record`: the number of fields converted,
// or -1 when the input ends before the first one.
int read_job_record(JobList& list, JobRecord& record);

// The records of `job_text` as a run reads them, each as the scan left it
// (a field a scan did not convert keeps the record before's value).
std::vector<JobRecord> job_records(std::string_view job_text);

// The pictures the records of `job_text` name, each once, in the order they
// are first named: every picture a run over this text would open.
std::vector<std::string> job_pictures(std::string_view job_text);

}  // namespace tileconv
