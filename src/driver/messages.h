// The console messages, every word of them in one table (messages.cpp): for
// each Reason its text in UTF-8 for a terminal that shows UTF-8, the same
// text as the exact Shift_JIS bytes users' scripts and consoles expect, and
// where the file name goes. Only the run driver prints.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert/convert.h"
#include "tileconv/reason.h"

namespace tileconv {

enum class MessageLayout {
    kAfterName,          // "<name>" + text
    kAfterNameAndBlank,  // "<name> " + text
    kAlone,              // text
    kPixel,              // "<name> " + text + " N (X, Y) " + text after
    kCount,              // "<name> " + text + " N " + text after
};

// What a reason does to the run when a record meets it before any of the
// record is written. (Once a record's blocks have begun, any reason ends the
// run where it stands; before the first record, the run ends with status 1.)
enum class RunEffect {
    kNone,        // kNone: nothing went wrong
    kSkipRecord,  // the record is left out, the run goes on
    kEndRun,      // the run ends where it stands, status 255
    kFailAtEnd,   // the run goes on and ends with status 1
    kNoteOnly,    // the record is converted as it is, the run goes on
};

struct MessageText {
    std::string_view utf8;
    std::string_view shift_jis;
    MessageLayout layout;
    RunEffect effect;
    // The text after the numbers, for a message laid out as kPixel or kCount.
    std::string_view utf8_after = {};
    std::string_view shift_jis_after = {};
};

// Shift_JIS bytes for pipes, files and terminals of other character sets;
// UTF-8 for a terminal whose locale says UTF-8.
enum class MessageEncoding { kShiftJis, kUtf8 };

// UTF-8 when standard output is a terminal whose locale (LC_ALL, LC_CTYPE,
// LANG) has the character set UTF-8, or a Windows console, which is given
// the text as characters; Shift_JIS otherwise.
MessageEncoding choose_message_encoding();

// The encoding report() writes in; Shift_JIS until set.
void set_message_encoding(MessageEncoding encoding);

// The message for a reason (kNone has none) and what it does to the run.
const MessageText& message_text(Reason reason);

// Writes the message for `reason`, with `file_name` where its layout puts a
// name, and one LF to standard output, flushed at once.
void report(Reason reason, std::string_view file_name);

// The same for a message laid out as kPixel, with the pixel's colour index
// and place in the picture in decimal.
void report(Reason reason, std::string_view file_name, const IndexAbove15& pixel);

// The same for a message laid out as kCount, with its number in decimal.
void report_count(Reason reason, std::string_view file_name, std::int64_t count);

}  // namespace tileconv
