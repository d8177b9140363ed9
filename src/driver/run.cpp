#include "driver/run.h"

#include <new>
#include <stdexcept>

#include "bitmap/intake.h"
#include "convert/convert.h"
#include "driver/job_scan.h"
#include "driver/messages.h"

namespace tileconv {

namespace {

constexpr const char* kJobListPath = "tilejob.txt";
constexpr const char* kOutputPath = "output.txt";

// The one place where an allocation that failed anywhere below (the job
// list, the pool when it is set up or grows, the picture's buffers, the PNG
// decoder, the writers' buffers) becomes a reason. The caller knows which
// file the step concerned and whether the run can go on.
template <typename Step>
Reason out_of_memory_as_reason(Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return Reason::kOutOfMemory;
    } catch (const std::length_error&) {  // a size past what a container can hold
        return Reason::kOutOfMemory;
    }
}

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

// Picture intake up to the view conversion reads: open, header, verdict,
// then the rectangle's pixels made ready. Nothing of the record is written
// yet, so a reason other than kNotFound skips the record.
Reason take_in_picture(RunContext& context, OpenPicture& picture, PictureView& view) {
    const JobRecord& record = context.record;
    Reason reason = open_picture(record.bitmap_name, picture);
    if (reason == Reason::kNone) {
        reason = read_picture_header(picture, context.picture_buffers);
    }
    if (reason == Reason::kNone) {
        reason = judge_picture(picture, record);
    }
    if (reason == Reason::kNone) {
        reason = prepare_picture(picture, record, context.picture_buffers, view);
    }
    return reason;
}

}  // namespace

RecordOutcome process_record(RunContext& context) {
    const JobRecord& record = context.record;
    if (names_binary_stream(record.name)) {
        Reason opened = out_of_memory_as_reason([&] { return switch_binary_stream(context); });
        if (opened != Reason::kNone) {
            report(opened, record.name);
            return RecordOutcome::kEndRun;
        }
    }
    OpenPicture picture;
    PictureView view;
    Reason reason = out_of_memory_as_reason([&] { return take_in_picture(context, picture, view); });
    bool converting = reason == Reason::kNone;
    if (converting) {
        reason = out_of_memory_as_reason(
            [&] { return convert_record(record, view, context.outputs, context.pool); });
    }
    close_picture(picture);
    if (reason == Reason::kNone) {
        return RecordOutcome::kContinue;
    }
    report(reason, record.bitmap_name);
    // Before conversion nothing of the record is written, so it is skipped
    // unless its file is gone. Once conversion has begun its blocks stand
    // part-way written: any reason (the picture can no longer be read, the
    // pool is full or cannot grow) ends the run where it stands.
    return converting || reason == Reason::kNotFound ? RecordOutcome::kEndRun : RecordOutcome::kContinue;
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
    Reason reason = out_of_memory_as_reason([&] { return open_job_list(context.job_list, kJobListPath); });
    if (reason != Reason::kNone) {
        report(reason, kJobListPath);
        return kExitFailure;
    }
    reason = out_of_memory_as_reason([&] {
        if (out_open(context.outputs.text, kOutputPath, StreamMode::kText) != 0) {
            return Reason::kCannotCreate;
        }
        context.pool = pool_init();  // the pattern table that output.txt ends with
        return Reason::kNone;
    });
    if (reason != Reason::kNone) {
        report(reason, kOutputPath);
        out_close(context.outputs.text);
        return kExitFailure;
    }
    for (;;) {
        int fields = 0;
        reason = out_of_memory_as_reason([&] {
            fields = read_job_record(context);
            return Reason::kNone;
        });
        if (reason != Reason::kNone) {
            report(reason, kJobListPath);  // a token too long to hold
            return end_run_early(context);
        }
        if (fields == -1) {
            break;
        }
        if (process_record(context) == RecordOutcome::kEndRun) {
            return end_run_early(context);
        }
    }
    int status = kExitComplete;
    reason = out_of_memory_as_reason([&] {
        status = finish_run(context);
        return Reason::kNone;
    });
    if (reason != Reason::kNone) {
        report(reason, kOutputPath);
        return end_run_early(context);
    }
    return status;
}

}  // namespace tileconv
