// The state of one run, from start to exit: the job list being scanned, the
// generated source file and the binary stream, the current record, the pool,
// and the picture reader with the buffers it reuses from record to record.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "job/job_list.h"
#include "output/outputs.h"
#include "picture/intake.h"
#include "pool/pattern_pool.h"
#include "tileconv/shared_types.h"

namespace tileconv {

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
