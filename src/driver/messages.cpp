#include "messages.h"

#include <charconv>
#include <iterator>

#include "system/standard_output.h"

namespace tileconv {

namespace {

// Indexed by Reason, in its order.
constexpr MessageText kMessages[] = {
    {"", "", MessageLayout::kAlone, RunEffect::kNone},  // kNone: no message
    // kNotFound: "が見つかりません"
    {kMsgNotFound, "が見つかりません", MessageLayout::kAfterName, RunEffect::kEndRun},
    // kCannotCreate: "を作成できません"
    {kMsgCannotCreate, "を作成できません", MessageLayout::kAfterName, RunEffect::kEndRun},
    // kCannotWrite: "に書き込めません"
    {kMsgCannotWrite, "に書き込めません", MessageLayout::kAfterName, RunEffect::kFailAtEnd},
    // kNotBmp: "は BMP fileではありません"
    {kMsgNotBmp, "は BMP fileではありません", MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kNot256Colours: "２５６色ではありません"
    {kMsgNot256Colours, "２５６色ではありません", MessageLayout::kAlone, RunEffect::kSkipRecord},
    // kCompressed: "は圧縮されているため変換できません"
    {kMsgCompressed, "は圧縮されているため変換できません", MessageLayout::kAfterNameAndBlank,
     RunEffect::kSkipRecord},
    // kOutsidePicture: "の指定範囲が画像からはみ出しています"
    {kMsgOutsidePicture, "の指定範囲が画像からはみ出しています", MessageLayout::kAfterNameAndBlank,
     RunEffect::kSkipRecord},
    // kCutShort: "のデータが途中で切れています"
    {kMsgCutShort, "のデータが途中で切れています", MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kBroken: "のデータが壊れています"
    {kMsgBroken, "のデータが壊れています", MessageLayout::kAfterNameAndBlank, RunEffect::kSkipRecord},
    // kOutOfMemory: "メモリが足りません"
    // Memory is the machine's, not the job's: the same job with more memory
    // gives the whole output, so a run that ran out never passes for one that
    // did not.
    {kMsgOutOfMemory, "メモリが足りません", MessageLayout::kAfterNameAndBlank, RunEffect::kEndRun},
    // kTooManyPatterns: "パターン数が上限の16384を超えました"
    {kMsgTooManyPatterns, "パターン数が上限の16384を超えました", MessageLayout::kAlone, RunEffect::kEndRun},
    // kIndexAbove15: "の色番号 N (X, Y) は１６色を超えています"
    {kMsgIndexAbove15, "の色番号", MessageLayout::kPixel, RunEffect::kNoteOnly, kMsgIndexAbove15After,
     "は１６色を超えています"},
};

static_assert(sizeof kMessages / sizeof kMessages[0] == static_cast<std::size_t>(Reason::kIndexAbove15) + 1,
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
void write_message(Reason reason, std::string_view file_name, const PixelNumbers* numbers) {
    const MessageText& message = message_text(reason);
    bool utf8 = message_encoding == MessageEncoding::kUtf8;
    if (message.layout != MessageLayout::kAlone) {
        write_standard_output(file_name, MessagePiece::kFileName);
    }
    if (message.layout == MessageLayout::kAfterNameAndBlank || message.layout == MessageLayout::kPixel) {
        write_text(" ");
    }
    write_text(utf8 ? message.utf8 : message.shift_jis);
    if (message.layout == MessageLayout::kPixel && numbers != nullptr) {
        write_text(" ");
        write_number(numbers->index);
        write_text(" (");
        write_number(numbers->x);
        write_text(", ");
        write_number(numbers->y);
        write_text(") ");
        write_text(utf8 ? message.utf8_after : message.shift_jis_after);
    }
    write_text("\n");
}

}  // namespace

void report(Reason reason, std::string_view file_name) { write_message(reason, file_name, nullptr); }

void report(Reason reason, std::string_view file_name, const PixelNumbers& numbers) {
    write_message(reason, file_name, &numbers);
}

}  // namespace tileconv
