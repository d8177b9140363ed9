// The run driver: the whole run from the job list to the pattern block.
#pragma once

#include "driver/run_context.h"
#include "system/exit_status.h"

namespace tileconv {

// Exit statuses as the process reports them.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitFailure = 1;                    // missing job list, unwritable output
inline constexpr int kExitAborted = kExitStatusEarlyEnd;  // the run ended early: 255 on POSIX, -1 on Windows

// Works in the current directory on tilejob.txt and output.txt; returns the
// process exit status.
int run_tool();

// What one record's pass did to the run.
enum class RecordOutcome { kContinue, kEndRun };

// Passes the record just scanned through the binary switch, picture intake
// and conversion, reporting what goes wrong.
RecordOutcome process_record(RunContext& context);

// Writes the pattern block, then closes the binary stream and output.txt
// and lets go of the pool and the job list.
int finish_run(RunContext& context);

}  // namespace tileconv
