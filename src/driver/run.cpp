#include "driver/run.h"

#include "bitmap/bitmap.h"
#include "convert/convert.h"
#include "driver/job_scan.h"
#include "output/messages.h"
#include "output/source_text.h"

namespace tileconv {

namespace {

constexpr const char* kJobListPath = "tilejob.txt";
constexpr const char* kOutputPath = "output.txt";

bool names_binary_stream(const std::string& name) { return name.find(".bin") != std::string::npos; }

// Closes the binary stream and output.txt, reporting any write that failed.
// false when one did.
bool close_outputs(RunContext& context) {
    bool written = close_binary_stream(context.binary) == 0 && !context.binary.earlier_file_failed;
    if (out_close(context.output) != 0) {
        print_message(context.output.path, kMsgCannotWrite);
        written = false;
    }
    return written;
}

// The run ends where it stands: what was written so far is flushed, and no
// pattern block follows.
int end_run_early(RunContext& context) {
    pool_release(context.pool);
    close_outputs(context);
    return kExitAborted;
}

}  // namespace

RecordOutcome process_record(RunContext& context) {
    const JobRecord& record = context.record;
    if (names_binary_stream(record.name) && open_binary_stream(context.binary, record.name) != 0) {
        return RecordOutcome::kEndRun;
    }
    LoadedBitmap bitmap;
    if (load_bitmap(record.bitmap_name, bitmap) != 0) {
        return RecordOutcome::kEndRun;
    }
    RecordOutcome outcome = RecordOutcome::kContinue;
    if (check_bitmap(bitmap, record) == BitmapVerdict::kConvert &&
        convert_record(context, bitmap) != 0) {
        outcome = RecordOutcome::kEndRun;
    }
    release_bitmap(bitmap);
    return outcome;
}

int finish_run(RunContext& context) {
    write_pattern_block(context.output, context.binary, context.pool);
    pool_release(context.pool);
    bool written = close_outputs(context);
    context.job_list = JobList{};
    return written ? kExitComplete : kExitFailure;
}

int run_tool() {
    RunContext context;
    int opened = open_job_list(context.job_list, kJobListPath);
    if (opened == kJobListTooLarge) {
        print_message_after_blank(kJobListPath, kMsgOutOfMemory);
        return kExitFailure;
    }
    if (opened != 0) {
        print_message(kJobListPath, kMsgNotFound);
        return kExitFailure;
    }
    if (out_open(context.output, kOutputPath, StreamMode::kText) != 0) {
        print_message(kOutputPath, kMsgCannotCreate);
        return kExitFailure;
    }
    context.pool = pool_init();
    while (read_job_record(context) != -1) {
        if (process_record(context) == RecordOutcome::kEndRun) {
            return end_run_early(context);
        }
    }
    return finish_run(context);
}

}  // namespace tileconv
