// The state of one run, from start to exit: the job list being scanned, the
// generated source file, the binary stream, the current record and the pool.
#pragma once

#include <cstddef>
#include <string>

#include "output/binary_stream.h"
#include "output/out_stream.h"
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
    OutStream output;
    BinaryStream binary;
    JobRecord record;
    PatternPool pool;
};

}  // namespace tileconv
