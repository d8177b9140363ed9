#include "driver/run.h"

#include <new>

#include "bitmap/intake.h"
#include "convert/convert.h"
#include "driver/job_scan.h"
#include "driver/messages.h"

namespace tileconv {

namespace {

constexpr const char* kJobListPath = "tilejob.txt";
constexpr const char* kOutputPath = "output.txt";

bool names_binary_stream(const std::string& name) { return name.find(".bin") != std::string::npos; }

// Closes the binary stream and output.txt, reporting any write that failed.
// false when one did.
bool close_outputs(Outputs& outputs) {
    bool written = true;
    if (close_binary_stream(outputs.binary) != Reason::kNone) {
        report(Reason::kCannotWrite, outputs.binary.out.path);
        written = false;
    }
    if (out_close(outputs.text) != 0) {
        report(Reason::kCannotWrite, outputs.text.path);
        written = false;
    }
    return written;
}

// The run ends where it stands: what was written so far is flushed, and no
// pattern block follows.
int end_run_early(RunContext& context) {
    close_outputs(context.outputs);
    return kExitAborted;
}

// Switches the binary stream to the record's file. An earlier binary file is
// closed first; one that lost data makes the run fail at its end.
Reason switch_binary_stream(RunContext& context) {
    BinaryStream& binary = context.outputs.binary;
    const std::string& name = context.record.name;
    if (binary_stream_is_open_on(binary, name)) {
        binary.binary_on = 1;
        return Reason::kNone;
    }
    if (close_binary_stream(binary) != Reason::kNone) {
        report(Reason::kCannotWrite, binary.out.path);
        binary.earlier_file_failed = true;
    }
    return open_binary_stream(binary, name);
}

// Intake and conversion of the record's picture, once it is open.
RecordOutcome convert_picture(RunContext& context, OpenPicture& picture) {
    const JobRecord& record = context.record;
    Reason reason = read_picture_header(picture, context.picture_buffers);
    if (reason == Reason::kNotFound) {
        report(reason, record.bitmap_name);
        return RecordOutcome::kEndRun;
    }
    reason = judge_picture(picture, record);
    PictureView view;
    if (reason == Reason::kNone) {
        reason = prepare_picture(picture, record, context.picture_buffers, view);
    }
    if (reason == Reason::kNotFound) {
        report(reason, record.bitmap_name);
        return RecordOutcome::kEndRun;
    }
    if (reason != Reason::kNone) {
        report(reason, record.bitmap_name);  // the record is skipped
        return RecordOutcome::kContinue;
    }
    reason = convert_record(record, view, context.outputs, context.pool);
    if (reason != Reason::kNone) {
        // The picture could no longer be read, or the pool is full.
        report(reason, record.bitmap_name);
        return RecordOutcome::kEndRun;
    }
    return RecordOutcome::kContinue;
}

}  // namespace

RecordOutcome process_record(RunContext& context) {
    const JobRecord& record = context.record;
    if (names_binary_stream(record.name)) {
        Reason opened = switch_binary_stream(context);
        if (opened != Reason::kNone) {
            report(opened, record.name);
            return RecordOutcome::kEndRun;
        }
    }
    OpenPicture picture;
    Reason opened = open_picture(record.bitmap_name, picture);
    if (opened != Reason::kNone) {
        report(opened, record.bitmap_name);
        return RecordOutcome::kEndRun;
    }
    RecordOutcome outcome = convert_picture(context, picture);
    close_picture(picture);
    return outcome;
}

int finish_run(RunContext& context) {
    put_pattern_block(context.outputs, pool_patterns(context.pool));
    bool written = close_outputs(context.outputs) && !context.outputs.binary.earlier_file_failed;
    pool_release(context.pool);
    context.job_list = JobList{};
    return written ? kExitComplete : kExitFailure;
}

int run_tool() {
    set_message_encoding(choose_message_encoding());
    RunContext context;
    int opened = open_job_list(context.job_list, kJobListPath);
    if (opened == kJobListTooLarge) {
        report(Reason::kOutOfMemory, kJobListPath);
        return kExitFailure;
    }
    if (opened != 0) {
        report(Reason::kNotFound, kJobListPath);
        return kExitFailure;
    }
    if (out_open(context.outputs.text, kOutputPath, StreamMode::kText) != 0) {
        report(Reason::kCannotCreate, kOutputPath);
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
