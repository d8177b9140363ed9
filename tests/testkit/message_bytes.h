// The tool's messages as the tests expect them, typed here once and apart
// from the tool's own table: the Shift_JIS bytes a pipe or a file gets, and
// the UTF-8 text a terminal whose locale says UTF-8 gets. Each stands as it
// follows the file name, with the blank where the line has one; the two that
// make a line of their own (kNot256Colours, kTooManyPatterns) stand alone.
// The line ends with one LF after them.
#pragma once

#include <string>

namespace testkit {

namespace shift_jis {

inline const std::string kNotFound = "\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kCannotCreate = "\x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kCannotWrite = "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kNotBmp = " \x82\xCD BMP file\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kNot256Colours =
    "\x82\x51\x82\x54\x82\x55\x90\x46\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kCompressed =
    " \x82\xCD\x88\xB3\x8F\x6B\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF"
    "\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kOutsidePicture =
    " \x82\xCC\x8E\x77\x92\xE8\x94\xCD\x88\xCD\x82\xAA\x89\xE6\x91\x9C\x82\xA9\x82\xE7"
    "\x82\xCD\x82\xDD\x8F\x6F\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
inline const std::string kCutShort =
    " \x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xAA\x93\x72\x92\x86\x82\xC5\x90\xD8\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
inline const std::string kBroken =
    " \x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
inline const std::string kOutOfMemory =
    " \x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
inline const std::string kTooManyPatterns =
    "\x83\x70\x83\x5E\x81\x5B\x83\x93\x90\x94\x82\xAA\x8F\xE3\x8C\xC0\x82\xCC"
    "16384\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB5\x82\xBD";
// The pixel's message: kIndexAbove15, then "N (X, Y)", then kIndexAbove15After.
inline const std::string kIndexAbove15 = " \x82\xCC\x90\x46\x94\xD4\x8D\x86 ";
inline const std::string kIndexAbove15After =
    " \x82\xCD\x82\x50\x82\x55\x90\x46\x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// After the record's picture file: "のレコードに名前がありません".
inline const std::string kNoName =
    " \x82\xCC\x83\x8C\x83\x52\x81\x5B\x83\x68\x82\xC9\x96\xBC\x91\x4F\x82\xAA\x82\xA0"
    "\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// After the record's name: "は前のレコードと同じ名前です".
inline const std::string kSameName =
    " \x82\xCD\x91\x4F\x82\xCC\x83\x8C\x83\x52\x81\x5B\x83\x68\x82\xC6\x93\xAF\x82\xB6"
    "\x96\xBC\x91\x4F\x82\xC5\x82\xB7";
// A true-colour picture's count: kTooManyColours, then "N", then kTooManyColoursAfter.
inline const std::string kTooManyColours = " \x82\xCC\x90\x46\x90\x94 ";
inline const std::string kTooManyColoursAfter = kIndexAbove15After;

}  // namespace shift_jis

namespace utf8 {

inline const std::string kNotFound = "が見つかりません";
inline const std::string kCannotCreate = "を作成できません";
inline const std::string kCannotWrite = "に書き込めません";
inline const std::string kNotBmp = " は BMP fileではありません";
inline const std::string kNot256Colours = "２５６色ではありません";
inline const std::string kCompressed = " は圧縮されているため変換できません";
inline const std::string kOutsidePicture = " の指定範囲が画像からはみ出しています";
inline const std::string kCutShort = " のデータが途中で切れています";
inline const std::string kBroken = " のデータが壊れています";
inline const std::string kOutOfMemory = " メモリが足りません";
inline const std::string kTooManyPatterns = "パターン数が上限の16384を超えました";
inline const std::string kIndexAbove15 = " の色番号 ";
inline const std::string kIndexAbove15After = " は１６色を超えています";
inline const std::string kNoName = " のレコードに名前がありません";
inline const std::string kSameName = " は前のレコードと同じ名前です";
inline const std::string kTooManyColours = " の色数 ";
inline const std::string kTooManyColoursAfter = " は１６色を超えています";

}  // namespace utf8

}  // namespace testkit
