#include "driver/run.h"

#include <new>
#include <stdexcept>

#include "convert/convert.h"
#include "job_scan.h"
#include "messages.h"
#include "picture/intake.h"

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
    if (Reason closed = close_binary_stream(outputs.binary); closed != Reason::kNone) {
        report(closed, outputs.binary.out.path);
        written = false;
    }
    if (Reason closed = out_close(outputs.text); closed != Reason::kNone) {
        report(closed, outputs.text.path);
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
        binary.binary_on = kBinaryOn;
        return Reason::kNone;
    }
    if (Reason closed = close_binary_stream(binary); closed != Reason::kNone) {
        report(closed, binary.out.path);
        binary.earlier_file_failed = true;
    }
    return open_binary_stream(binary, name);
}

// A converted record whose name cannot make C identifiers that compile is
// told of after its blocks: output.txt stands as the job list gives it, the
// message points at the cause. Only converted records' names count as taken.
void note_record_name(RunContext& context) {
    const JobRecord& record = context.record;
    if (record.name.empty()) {
        report(Reason::kNoName, record.bitmap_name);
    } else if (context.taken_names.contains(record.name)) {
        report(Reason::kSameName, record.name);
    } else {
        context.taken_names.insert(record.name);
    }
}

// Picture intake up to the view conversion reads: open, header, verdict,
// then the rectangle's pixels made ready. Nothing of the record is written.
Reason take_in_picture(RunContext& context, PictureView& view) {
    PictureReader& reader = *context.pictures;
    const JobRecord& record = context.record;
    Reason reason = open_picture(reader, record.bitmap_name);
    if (reason == Reason::kNone) {
        reason = read_picture_header(reader);
    }
    if (reason == Reason::kNone) {
        reason = judge_picture(reader, record);
    }
    if (reason == Reason::kNone) {
        reason = prepare_picture(reader, record, view);
    }
    return reason;
}

}  // namespace

RecordOutcome process_record(RunContext& context) {
    const JobRecord& record = context.record;
    if (names_binary_stream(record.name)) {
        // The stream is on from here: a file it cannot write to ends the run,
        // whatever the reason, as the record's words would have nowhere to go.
        Reason switched = out_of_memory_as_reason([&] { return switch_binary_stream(context); });
        if (switched != Reason::kNone) {
            report(switched, record.name);
            return RecordOutcome::kEndRun;
        }
    }
    PictureView view;
    Reason reason = out_of_memory_as_reason([&] { return take_in_picture(context, view); });
    bool begun = false;  // whether the record's blocks have begun in output.txt
    IndexAbove15 above_15;
    if (reason == Reason::kNone) {
        begun = true;
        reason = out_of_memory_as_reason(
            [&] { return convert_record(record, view, context.outputs, context.pool, above_15); });
    }
    close_picture(*context.pictures);
    if (reason == Reason::kNone) {
        // Only a record whose blocks are whole is told of: the output stands
        // as the encoding gives it, the message says why it looks wrong.
        if (above_15.found) {
            report(Reason::kIndexAbove15, record.bitmap_name, above_15);
        }
        // Memory is the machine's: a run that could not keep the name ends
        // as any other that ran out.
        Reason noted = out_of_memory_as_reason([&] {
            note_record_name(context);
            return Reason::kNone;
        });
        if (noted != Reason::kNone) {
            report(Reason::kOutOfMemory, record.bitmap_name);
            return RecordOutcome::kEndRun;
        }
        return RecordOutcome::kContinue;
    }
    if (reason == Reason::kTooManyColours) {
        report_count(reason, record.bitmap_name, view.colour_count);
    } else {
        report(reason, record.bitmap_name);
    }
    // A record whose blocks stand part-way written cannot be skipped: the
    // run ends where it stands, whatever the reason.
    bool ends_run = begun || message_text(reason).effect == RunEffect::kEndRun;
    return ends_run ? RecordOutcome::kEndRun : RecordOutcome::kContinue;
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
    // Nothing is converted unless all a run needs from the start is there:
    // output.txt, the pool with its blank pattern, the picture reader.
    reason = out_of_memory_as_reason([&] {
        Reason opened = out_open(context.outputs.text, kOutputPath, StreamMode::kText);
        if (opened == Reason::kNone) {
            context.pool = pool_init();  // the pattern table that output.txt ends with
            context.pictures = make_picture_reader();
        }
        return opened;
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
