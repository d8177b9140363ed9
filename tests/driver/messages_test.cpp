// The message table holds each text twice, in UTF-8 and as Shift_JIS bytes:
// the system's own converter checks that the two say the same, row by row,
// and that the tests' expected bytes say what their UTF-8 says.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "messages.h"
#include "testkit/message_bytes.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
// Defined only where <iconv.h> exists; without it both tests skip rather than fail.
#define TILECONV_HAS_ICONV 1
#endif

namespace tileconv {
namespace {

#if defined(TILECONV_HAS_ICONV)

// `utf8` in Shift_JIS as iconv makes it; "(no converter)" or "(no Shift_JIS
// for ...)" when it cannot.
std::string shift_jis_of(std::string_view utf8) {
    // iconv_open returns (iconv_t)-1 when it does not know an encoding name, so CP932 is tried
    // next before giving up.
    iconv_t converter = iconv_open("SHIFT_JIS", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        converter = iconv_open("CP932", "UTF-8");
    }
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return "(no converter)";
    }
    std::string in(utf8);
    // Shift_JIS needs at most two bytes per character and UTF-8 at least one, so twice the input
    // length always has room.
    std::string out(in.size() * 2 + 4, '\0');
    char* from = in.data();
    std::size_t left = in.size();
    char* to = out.data();
    std::size_t room = out.size();
    // iconv advances from and to and lowers left and room by what it converted; it returns
    // (size_t)-1 on an invalid or unconvertible sequence.
    std::size_t done = iconv(converter, &from, &left, &to, &room);
    iconv_close(converter);
    // A failure or unconverted input gives a marker naming the text, so the comparison fails and
    // shows which text had no Shift_JIS form.
    if (done == static_cast<std::size_t>(-1) || left != 0) {
        return "(no Shift_JIS for " + in + ")";
    }
    // room now holds the unused tail, so this cuts the buffer to the converted bytes only.
    out.resize(out.size() - room);
    return out;
}

#endif

TEST(MessageTable, EachRowsShiftJisBytesAreItsUtf8Text) {
#if !defined(TILECONV_HAS_ICONV)
    GTEST_SKIP() << "no iconv on this system";
#else
    // Walks every Reason by integer value from kNotFound to kSameName; kNone lies outside the
    // range and is checked below to have empty text.
    for (int r = static_cast<int>(Reason::kNotFound); r <= static_cast<int>(Reason::kSameName); ++r) {
        const MessageText& message = message_text(static_cast<Reason>(r));
        EXPECT_FALSE(message.utf8.empty()) << "reason " << r;
        EXPECT_EQ(std::string(message.shift_jis), shift_jis_of(message.utf8)) << message.utf8;
        // The second part of each message, shift_jis_after, must match the conversion of
        // utf8_after in the same way.
        EXPECT_EQ(std::string(message.shift_jis_after), shift_jis_of(message.utf8_after)) << message.utf8_after;
    }
    EXPECT_TRUE(message_text(Reason::kNone).utf8.empty());
#endif
}

TEST(MessageTable, TheTestsExpectedBytesAreTheirUtf8Text) {
#if !defined(TILECONV_HAS_ICONV)
    GTEST_SKIP() << "no iconv on this system";
#else
    namespace sjis = testkit::shift_jis;
    namespace utf8 = testkit::utf8;
    // The rows bind references to the test kit's strings, so each pair is compared without copies.
    const struct {
        const std::string& shift_jis;
        const std::string& utf8;
    } rows[] = {
        {sjis::kNotFound, utf8::kNotFound},
        {sjis::kCannotCreate, utf8::kCannotCreate},
        {sjis::kCannotWrite, utf8::kCannotWrite},
        {sjis::kNotBmp, utf8::kNotBmp},
        {sjis::kNot256Colours, utf8::kNot256Colours},
        {sjis::kCompressed, utf8::kCompressed},
        {sjis::kOutsidePicture, utf8::kOutsidePicture},
        {sjis::kCutShort, utf8::kCutShort},
        {sjis::kBroken, utf8::kBroken},
        {sjis::kOutOfMemory, utf8::kOutOfMemory},
        {sjis::kTooManyPatterns, utf8::kTooManyPatterns},
        {sjis::kIndexAbove15, utf8::kIndexAbove15},
        {sjis::kIndexAbove15After, utf8::kIndexAbove15After},
        {sjis::kNoName, utf8::kNoName},
        {sjis::kSameName, utf8::kSameName},
        {sjis::kTooManyColours, utf8::kTooManyColours},
        {sjis::kTooManyColoursAfter, utf8::kTooManyColoursAfter},
    };
    // Each expected Shift_JIS constant must be exactly what iconv makes from its UTF-8 twin.
    for (const auto& row : rows) {
        EXPECT_EQ(row.shift_jis, shift_jis_of(row.utf8)) << row.utf8;
    }
#endif
}

}  // namespace
}  // namespace tileconv
