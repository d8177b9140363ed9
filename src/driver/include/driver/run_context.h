// The state of one run, from start to exit: the job list being scanned, the
// generated source file and the binary stream, the current record, the pool,
// and the picture reader with the buffers it reuses from record to record.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "output/outputs.h"
#include "picture/intake.h"
#include "pool/pattern_pool.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// The job list's text, up to its end or its first 0x1A byte, and how far the
// scan has come.
struct JobList {
    std::string text;
    std::size_t position = 0;
};

struct RunContext {
    JobList job_list;
    Outputs outputs;  // output.txt and the binary stream
    JobRecord record;
    PatternPool pool;
    Pictures pictures;  // the reader for each record's picture, and its buffers
    // The names of the records converted so far: a later record of the same
    // name would define the same C identifiers again.
    std::set<std::string, std::less<>> taken_names;
};

}  // namespace tileconv
