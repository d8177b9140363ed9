// The run's scan of the job list: the shared job-list reading over the run's
// own list and current record.
#pragma once

#include "driver/run_context.h"
#include "job/job_list.h"

namespace tileconv {

// One scan into fields 1 to 6 of context.record: the number of fields
// converted, or -1 when the input ends before the first one.
inline int read_job_record(RunContext& context) { return read_job_record(context.job_list, context.record); }

}  // namespace tileconv
