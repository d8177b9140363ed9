#include "messages.h"

#include <charconv>
#include <iterator>

#include "system/standard_output.h"

namespace tileconv {

namespace {

// Indexed by Reason, in its order: each message's text in UTF-8, then the
// same text as the Shift_JIS bytes it is printed in.
constexpr MessageText kMessages[] = {
    {"", "", MessageLayout::kAlone, RunEffect::kNone},  // kNone: no message
    // kNotFound
    {"が見つかりません", "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterName, RunEffect::kEndRun},
    // kCannotCreate
    {"を作成できません", "\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterName, RunEffect::kEndRun},
    // kCannotWrite
    {"に書き込めません", "\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterName, RunEffect::kFailAtEnd},
    // kNotBmp
    {"は BMP fileではありません",
     "\x82\xcd\x20\x42\x4d\x50\x20\x66\x69\x6c\x65\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kNot256Colours
    {"２５６色ではありません",
     "\x82\x51\x82\x54\x82\x55\x90\x46\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAlone, RunEffect::kSkipRecord},
    // kCompressed
    {"は圧縮されているため変換できません",
     "\x82\xcd\x88\xb3\x8f\x6b\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x82\xbd\x82\xdf\x95\xcf\x8a\xb7\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kOutsidePicture
    {"の指定範囲が画像からはみ出しています",
     "\x82\xcc\x8e\x77\x92\xe8\x94\xcd\x88\xcd\x82\xaa\x89\xe6\x91\x9c\x82\xa9\x82\xe7\x82\xcd\x82\xdd\x8f\x6f\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7",
     MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kCutShort
    {"のデータが途中で切れています",
     "\x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\x72\x92\x86\x82\xc5\x90\xd8\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7",
     MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kBroken
    {"のデータが壊れています",
     "\x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7",
     MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // Memory is the machine's, not the job's: the same job with more memory
    // gives the whole output, so a run that ran out never passes for one that
    // did not.
    // kOutOfMemory
    {"メモリが足りません", "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterNameAndBlank, RunEffect::kEndRun},
    // kTooManyPatterns
    {"パターン数が上限の16384を超えました",
     "\x83\x70\x83\x5e\x81\x5b\x83\x93\x90\x94\x82\xaa\x8f\xe3\x8c\xc0\x82\xcc\x31\x36\x33\x38\x34\x82\xf0\x92\xb4\x82\xa6\x82\xdc\x82\xb5\x82\xbd",
     MessageLayout::kAlone, RunEffect::kEndRun},
    // kTooManyColours: the picture is fine, only saved with too many colours
    // for one palette.
    {"の色数", "\x82\xcc\x90\x46\x90\x94", MessageLayout::kCount, RunEffect::kSkipRecord, "は１６色を超えています",
     "\x82\xcd\x82\x50\x82\x55\x90\x46\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7"},
    // kIndexAbove15
    {"の色番号", "\x82\xcc\x90\x46\x94\xd4\x8d\x86", MessageLayout::kPixel, RunEffect::kNoteOnly,
     "は１６色を超えています",
     "\x82\xcd\x82\x50\x82\x55\x90\x46\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7"},
    // kNoName, after the record's picture file
    {"のレコードに名前がありません",
     "\x82\xcc\x83\x8c\x83\x52\x81\x5b\x83\x68\x82\xc9\x96\xbc\x91\x4f\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     MessageLayout::kAfterNameAndBlank, RunEffect::kNoteOnly},
    // kSameName, after the record's name
    {"は前のレコードと同じ名前です",
     "\x82\xcd\x91\x4f\x82\xcc\x83\x8c\x83\x52\x81\x5b\x83\x68\x82\xc6\x93\xaf\x82\xb6\x96\xbc\x91\x4f\x82\xc5\x82\xb7",
     MessageLayout::kAfterNameAndBlank, RunEffect::kNoteOnly},
};

static_assert(sizeof kMessages / sizeof kMessages[0] == static_cast<std::size_t>(Reason::kSameName) + 1,
              "every reason has its row");

MessageEncoding message_encoding = MessageEncoding::kShiftJis;

}  // namespace

MessageEncoding choose_message_encoding() {
    return wants_utf8(standard_output()) ? MessageEncoding::kUtf8 : MessageEncoding::kShiftJis;
}

void set_message_encoding(MessageEncoding encoding) { message_encoding = encoding; }

const MessageText& message_text(Reason reason) { return kMessages[static_cast<std::size_t>(reason)]; }

namespace {

void write_text(std::string_view text) { write_standard_output(text, MessagePiece::kText); }

void write_number(std::int64_t value) {
    char digits[24];
    auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    write_text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Written piece by piece, with no memory of its own: the message that memory
// ran out must still reach the user. A file name is the job list's bytes;
// the rest is the message's text.
void write_message(Reason reason, std::string_view file_name, const IndexAbove15* pixel,
                   const std::int64_t* count = nullptr) {
    const MessageText& message = message_text(reason);
    bool utf8 = message_encoding == MessageEncoding::kUtf8;
    if (message.layout != MessageLayout::kAlone) {
        write_standard_output(file_name, MessagePiece::kFileName);
    }
    if (message.layout == MessageLayout::kAfterNameAndBlank || message.layout == MessageLayout::kPixel ||
        message.layout == MessageLayout::kCount) {
        write_text(" ");
    }
    write_text(utf8 ? message.utf8 : message.shift_jis);
    if (message.layout == MessageLayout::kPixel && pixel != nullptr) {
        write_text(" ");
        write_number(pixel->index);
        write_text(" (");
        write_number(pixel->x);
        write_text(", ");
        write_number(pixel->y);
        write_text(") ");
        write_text(utf8 ? message.utf8_after : message.shift_jis_after);
    }
    if (message.layout == MessageLayout::kCount && count != nullptr) {
        write_text(" ");
        write_number(*count);
        write_text(" ");
        write_text(utf8 ? message.utf8_after : message.shift_jis_after);
    }
    write_text("\n");
}

}  // namespace

void report(Reason reason, std::string_view file_name) { write_message(reason, file_name, nullptr); }

void report(Reason reason, std::string_view file_name, const IndexAbove15& pixel) {
    write_message(reason, file_name, &pixel);
}

void report_count(Reason reason, std::string_view file_name, std::int64_t count) {
    write_message(reason, file_name, nullptr, &count);
}

}  // namespace tileconv
