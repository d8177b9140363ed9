// The run driver: the whole run from the job list to the pattern block.
#pragma once

#include "driver/run_context.h"

namespace tileconv {

inline constexpr int kExitComplete = 0;
inline constexpr int kExitFailure = 1;  // missing job list, unwritable output
inline constexpr int kExitAborted = -1;  // the run ended early (status 255)

// Works in the current directory on tilejob.txt and output.txt; returns the
// process exit status.
int run_tool();

// What one record's pass did to the run.
enum class RecordOutcome { kContinue, kEndRun };

// Passes the record just scanned through the binary switch, bitmap intake and
// conversion.
RecordOutcome process_record(RunContext& context);

// Writes the pattern block, releases the pool and closes the binary stream,
// output.txt and the job list, in that order.
int finish_run(RunContext& context);

}  // namespace tileconv
