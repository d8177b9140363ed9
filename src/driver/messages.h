// The console messages, every word of them in one table: for each Reason
// the exact Shift_JIS bytes users' scripts and consoles expect, the same text
// in UTF-8 for a terminal that shows UTF-8, and where the file name goes.
// Only the run driver prints.
#pragma once

#include <cstdint>
#include <string_view>

#include "tileconv/reason.h"

namespace tileconv {

// "が見つかりません"
inline constexpr std::string_view kMsgNotFound = "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "を作成できません"
inline constexpr std::string_view kMsgCannotCreate = "\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
// "に書き込めません"
inline constexpr std::string_view kMsgCannotWrite = "\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
// "は BMP fileではありません"
inline constexpr std::string_view kMsgNotBmp = "\x82\xcd\x20\x42\x4d\x50\x20\x66\x69\x6c\x65\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "２５６色ではありません"
inline constexpr std::string_view kMsgNot256Colours = "\x82\x51\x82\x54\x82\x55\x90\x46\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "は圧縮されているため変換できません"
inline constexpr std::string_view kMsgCompressed = "\x82\xcd\x88\xb3\x8f\x6b\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x82\xbd\x82\xdf\x95\xcf\x8a\xb7\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
// "の指定範囲が画像からはみ出しています"
inline constexpr std::string_view kMsgOutsidePicture = "\x82\xcc\x8e\x77\x92\xe8\x94\xcd\x88\xcd\x82\xaa\x89\xe6\x91\x9c\x82\xa9\x82\xe7\x82\xcd\x82\xdd\x8f\x6f\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "のデータが途中で切れています"
inline constexpr std::string_view kMsgCutShort = "\x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\x72\x92\x86\x82\xc5\x90\xd8\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "のデータが壊れています"
inline constexpr std::string_view kMsgBroken = "\x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "メモリが足りません"
inline constexpr std::string_view kMsgOutOfMemory = "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "パターン数が上限の16384を超えました"
inline constexpr std::string_view kMsgTooManyPatterns = "\x83\x70\x83\x5e\x81\x5b\x83\x93\x90\x94\x82\xaa\x8f\xe3\x8c\xc0\x82\xcc\x31\x36\x33\x38\x34\x82\xf0\x92\xb4\x82\xa6\x82\xdc\x82\xb5\x82\xbd";

// "の色番号", then the index and the pixel's place, then "は１６色を超えています"
inline constexpr std::string_view kMsgIndexAbove15 = "\x82\xcc\x90\x46\x94\xd4\x8d\x86";
inline constexpr std::string_view kMsgIndexAbove15After =
    "\x82\xcd\x82\x50\x82\x55\x90\x46\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7";

enum class MessageLayout {
    kAfterName,          // "<name>" + text
    kAfterNameAndBlank,  // "<name> " + text
    kAlone,              // text
    kPixel,              // "<name> " + text + " N (X, Y) " + text after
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
    std::string_view shift_jis;
    std::string_view utf8;
    MessageLayout layout;
    RunEffect effect;
    // The text after the numbers, for a message laid out as kPixel.
    std::string_view shift_jis_after = {};
    std::string_view utf8_after = {};
};

// The numbers a message laid out as kPixel gives: a colour index and the
// pixel's place in the picture.
struct PixelNumbers {
    std::int64_t index = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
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

// The same for a message laid out as kPixel, with its numbers in decimal.
void report(Reason reason, std::string_view file_name, const PixelNumbers& numbers);

}  // namespace tileconv
