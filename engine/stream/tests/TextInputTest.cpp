/*
 * Drives the text reader TIStream with short literal inputs and checks four things after a read:
 * the value stored, the exact state bits, the width or byte count where one applies, and the bytes
 * still unread. Most tests are tables whose rows each get a fresh stream, so no state carries over
 * from one row to the next. State is compared before the leftover bytes are collected, because
 * collecting them clears the state and empties the stream. Single-case tests cover put-back,
 * streams that have already failed, and files that cannot step back. The last test writes values
 * with a TOStringStream and reads its text back.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/stream/TIStream.h"
#include "engine/stream/TOStream.h"
#include "engine/stream/tests/TestFiles.h"

namespace {

// States are compared for equality, so this stands for exactly these two bits: a row expecting it
// also demands that kBad is clear.
constexpr std::int32_t kEndFail = Stream::kEnd | Stream::kFail;

/// What is left unread, taken byte by byte through the stream (so a held
/// look-ahead counts); the state is cleared first.
std::string rest(TIStream& in) {
    // A failed stream hands out nothing, so without this the leftovers of each failing row would
    // look empty.
    in.clearState();
    std::string bytes;
    for (std::int32_t c = in.get(); c != -1; c = in.get()) bytes += static_cast<char>(c);
    return bytes;
}

}  // namespace

// --- integers ---------------------------------------------------------------

TEST(TIStreamTest, readIntTable) {
    struct Case {
        const char* text;
        std::int32_t flags;
        std::int32_t value;
        std::int32_t state;
        const char* left;
    };
    const std::int32_t skip = Stream::kSkipWhite;
    // With no base flag the prefix picks the base: "017" is 1*8+7 = 15, and "09" stops at the 9,
    // which is no octal digit, giving 0 without failure. An "0x" with no hex digit after it counts
    // as a plain 0 and leaves the "x". Values out of range are clamped and fail, so "2147483648"
    // gives INT32_MAX. A lone sign is put back, which is why "-" is left over even though the end
    // was reached. The long run of zeros fails with its last three characters unread, small as its
    // value is.
    const std::vector<Case> cases = {
        {"0x1F", skip, 31, Stream::kEnd, ""},
        {"017", skip, 15, Stream::kEnd, ""},
        {"-12", skip, -12, Stream::kEnd, ""},
        {"+7 x", skip, 7, 0, " x"},
        {"  42 rest", skip, 42, 0, " rest"},
        {"abc", skip, 0, Stream::kFail, "abc"},
        {"-x", skip, 0, Stream::kFail, "-x"},
        {"+-3", skip, 0, Stream::kFail, "+-3"},
        {"-", skip, 0, kEndFail, "-"},
        {"", skip, 0, kEndFail, ""},
        {"   ", skip, 0, kEndFail, ""},
        {"09", skip, 0, 0, "9"},
        {"0x", skip, 0, 0, "x"},
        {"0xg", skip, 0, 0, "xg"},
        {"0X1fz", skip, 31, 0, "z"},
        {"2147483647", skip, INT32_MAX, Stream::kEnd, ""},
        {"-2147483648", skip, INT32_MIN, Stream::kEnd, ""},
        {"2147483648", skip, INT32_MAX, kEndFail, ""},
        {"-2147483649", skip, INT32_MIN, kEndFail, ""},
        {"0xFFFFFFFF", skip, INT32_MAX, kEndFail, ""},
        {"99999999999999", skip, INT32_MAX, kEndFail, ""},
        {"000000000000000001", skip, 0, Stream::kFail, "001"},
        {"ff", skip | Stream::kHexadecimal, 255, Stream::kEnd, ""},
        {"010", skip | Stream::kDecimal, 10, Stream::kEnd, ""},
        {"0x10", skip | Stream::kDecimal, 0, 0, "x10"},
        {"778", skip | Stream::kOctal, 63, 0, "8"},
        {" 5", 0, 0, Stream::kFail, " 5"},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        in.setFlags(c.flags);
        // A start value that no row expects shows that a failed read stores 0 and does not leave
        // the variable alone.
        std::int32_t value = 1234;
        in.readInt(value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(in.state(), c.state) << c.text;
        EXPECT_EQ(rest(in), c.left) << c.text;
    }
}

// Each width clamps to its own limits and fails: "-32769" as a short gives -32768. A negative text
// read as unsigned gives 0 and does not wrap, so "-1" never turns into 65535.
TEST(TIStreamTest, narrowAndUnsignedReadsCheckTheirRange) {
    struct Case {
        const char* text;
        char kind;
        std::int64_t value;
        bool fails;
    };
    // The kind letter picks the reader in the loop below: 's' readShort, 'w' readUShort, 'u'
    // readUInt, and anything else readLong. The expected value is 64 bits wide so that 4294967295
    // and INT32_MIN both fit in one column.
    const std::vector<Case> cases = {
        {"32767", 's', 32767, false},
        {"32768", 's', 32767, true},
        {"-32769", 's', -32768, true},
        {"65535", 'w', 65535, false},
        {"65536", 'w', 65535, true},
        {"-1", 'w', 0, true},
        {"4294967295", 'u', 4294967295, false},
        {"4294967296", 'u', 4294967295, true},
        {"-5", 'u', 0, true},
        {"0xFFFFFFFF", 'u', 4294967295, false},
        {"-2147483648", 'l', INT32_MIN, false},
        {"2147483648", 'l', INT32_MAX, true},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        std::int64_t value = 0;
        if (c.kind == 's') {
            std::int16_t v = 0;
            in.readShort(v);
            value = v;
        } else if (c.kind == 'w') {
            std::uint16_t v = 0;
            in.readUShort(v);
            value = v;
        } else if (c.kind == 'u') {
            std::uint32_t v = 0;
            in.readUInt(v);
            value = v;
        } else {
            std::int32_t v = 0;
            in.readLong(v);
            value = v;
        }
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(in.failed(), c.fails) << c.text;
    }
}

TEST(TIStreamTest, putBackWhileALookAheadIsHeldReadsBackTheSameBytes) {
    // The rejected 'x' is held as the look-ahead when '-' is put back.
    TIStringStream in("-x 5");
    std::int32_t value = 0;
    in.readInt(value);
    EXPECT_EQ(in.state(), Stream::kFail);
    // Needed before the next read, since readString on a failed stream would leave the word
    // untouched.
    in.clearState();
    String word;
    in.readString(word);
    EXPECT_EQ(word, "-x");
    in.readInt(value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(in.state(), Stream::kEnd);
}

// The same text over a StringFile, in the integer table, ends with kFail alone. Here the '-'
// cannot go back because the file refuses to seek, and that adds kBad to the failure of the number
// itself.
TEST(TIStreamTest, putBackThatTheFileRefusesSetsBad) {
    TIStream in(false, new ForwardOnlyFile("-x"));
    std::int32_t value = 0;
    in.readInt(value);
    EXPECT_EQ(in.state(), Stream::kFail | Stream::kBad);
}

// --- floating point -----------------------------------------------------------

TEST(TIStreamTest, readFloatTable) {
    struct Case {
        const char* text;
        float value;
        std::int32_t state;
        const char* left;
    };
    // Tells an untouched variable from a stored zero: "abc" leaves the 7, while "-x" gets past the
    // sign and stores 0.
    const float keep = 7.0f;
    // An exponent counts only if a digit follows; otherwise all of it goes back, so "2e+x" gives 2
    // and leaves "e+x". Reading stops with a failure once nineteen digits are taken, which leaves
    // the final "0" of the twenty-digit row. Range is handled without failure: "1e39" becomes
    // FLT_MAX and "1e-39" is raised to FLT_MIN, but "1e-999" gives 0.
    const std::vector<Case> cases = {
        {"-2.5", -2.5f, Stream::kEnd, ""},
        {".5", 0.5f, Stream::kEnd, ""},
        {"5.", 5.0f, Stream::kEnd, ""},
        {"+3", 3.0f, Stream::kEnd, ""},
        {"12abc", 12.0f, 0, "abc"},
        {"3.5.2", 3.5f, 0, ".2"},
        {"1e+006", 1e6f, Stream::kEnd, ""},
        {"1E-5 ", 1e-5f, 0, " "},
        {"2.5e3x", 2500.0f, 0, "x"},
        {"2e", 2.0f, 0, "e"},
        {"2e+x", 2.0f, 0, "e+x"},
        {"2e-", 2.0f, 0, "e-"},
        {"1e5e3", 1e5f, 0, "e3"},
        {"1e+-5", 1.0f, 0, "e+-5"},
        {"12345678901234567890", 1234567890123456789.0f, Stream::kFail, "0"},
        {"1234567890123456789", 1234567890123456789.0f, Stream::kFail, ""},
        {"1e39", FLT_MAX, Stream::kEnd, ""},
        {"-1e39", -FLT_MAX, Stream::kEnd, ""},
        {"1e999", FLT_MAX, Stream::kEnd, ""},
        {"1e-39", FLT_MIN, Stream::kEnd, ""},
        {"-1e-39", -FLT_MIN, Stream::kEnd, ""},
        {"1e-999", 0.0f, Stream::kEnd, ""},
        {"0", 0.0f, Stream::kEnd, ""},
        {"-x", 0.0f, Stream::kFail, "-x"},
        {".e5", 0.0f, Stream::kFail, ".e5"},
        {"abc", keep, Stream::kFail, "abc"},
        {"", keep, kEndFail, ""},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        float value = keep;
        in.readFloat(value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(in.state(), c.state) << c.text;
        EXPECT_EQ(rest(in), c.left) << c.text;
    }
}

TEST(TIStreamTest, readDoubleKeepsPrecisionAndRange) {
    struct Case {
        const char* text;
        double value;
    };
    // Unlike readFloat, which clamps to FLT_MAX, an overflow here gives HUGE_VAL, still without
    // failing. Since -0.0 compares equal to 0.0, the "-1e-400" row accepts either zero.
    const std::vector<Case> cases = {
        {"0.1", 0.1},      {"-1.5e-300", -1.5e-300},         {"1e400", HUGE_VAL},
        {"-1e-400", -0.0}, {"123456789.125", 123456789.125},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        double value = 0;
        in.readDouble(value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_FALSE(in.failed()) << c.text;
    }
}

// --- words and truth values -----------------------------------------------------

TEST(TIStreamTest, readStringTable) {
    struct Case {
        const char* text;
        std::int32_t width;
        const char* word;
        std::int32_t state;
        const char* left;
    };
    // A width of n allows n-1 characters, so 4 takes "abc" from "abcdef", and 1 leaves no room and
    // fails. The space that ends a bare word is consumed, while whatever follows a closing quote
    // stays. A backslash is an ordinary character: in the fourth row the quote after it ends the
    // word. An empty pair of quotes fails, but a missing closing quote only sets kEnd.
    const std::vector<Case> cases = {
        {"\"hello world\" x", 0, "hello world", 0, " x"},
        {"hello world", 0, "hello", 0, "world"},
        {"  \t\r\nword\tnext", 0, "word", 0, "next"},
        {"\"a\\\"b\"", 0, "a\\", 0, "b\""},
        {"\"a\\nb\"", 0, "a\\nb", 0, ""},
        {"\"\" x", 0, "", Stream::kFail, " x"},
        {"\"abc", 0, "abc", Stream::kEnd, ""},
        {"\"", 0, "", kEndFail, ""},
        {"abc", 0, "abc", Stream::kEnd, ""},
        {"abcdef", 4, "abc", 0, "def"},
        {"\"abcdef\"", 3, "ab", 0, "cdef\""},
        {"abc", 1, "", Stream::kFail, "abc"},
        {"", 0, "keep", kEndFail, ""},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        in.setWidth(c.width);
        // The empty input must leave this text in place, while a width of 1 must replace it with
        // an empty one.
        String word("keep");
        in.readString(word);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(in.state(), c.state) << c.text;
        // The || groups before the ?:, so a row with a width and some text expects 0: the width
        // serves one read and is then reset.
        EXPECT_EQ(in.width(), c.width == 0 || c.text[0] != '\0' ? 0 : c.width) << c.text;
        EXPECT_EQ(rest(in), c.left) << c.text;
    }
}

TEST(TIStreamTest, readBoolTable) {
    struct Case {
        const char* text;
        bool start;
        bool value;
        std::int32_t state;
    };
    // Case does not matter and quotes are accepted. Any other word is consumed without failure and
    // leaves the variable as it was, which the two "yes" rows show with opposite start values.
    const std::vector<Case> cases = {
        {"True", false, true, Stream::kEnd}, {"FALSE ", true, false, 0},        {"tRuE x", false, true, 0},
        {"yes", false, false, Stream::kEnd}, {"yes", true, true, Stream::kEnd}, {"\"false\"", true, false, 0},
        {"", true, true, kEndFail},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        bool value = c.start;
        in.readBool(value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(in.state(), c.state) << c.text;
    }
}

// --- characters and put-back ------------------------------------------------

TEST(TIStreamTest, readCharSkipsWhiteAndUngetPutsItBack) {
    TIStringStream in("  a b");
    char c = 0;
    in.readChar(c);
    EXPECT_EQ(c, 'a');
    in.unget(c);
    in.readChar(c);
    EXPECT_EQ(c, 'a');
    // From here the space is held as look-ahead, so the next unget has to go back over two bytes,
    // the space and the 'a'.
    EXPECT_EQ(in.peek(), ' ');
    // The look-ahead held by peek must not make unget step back too little.
    in.unget('a');
    in.readChar(c);
    EXPECT_EQ(c, 'a');
    in.readChar(c);
    EXPECT_EQ(c, 'b');
    // The 'b' is the last byte, yet taking it must not set kEnd.
    EXPECT_TRUE(in.good());
}

TEST(TIStreamTest, expectTextConsumesTheTextOrPutsBackTheFirstDifference) {
    struct Case {
        const char* text;
        const char* expected;
        bool good;
        const char* left;
    };
    // White space before any expected character is skipped, so "P o\tint (" matches "Point(". Case
    // counts. Only the differing byte goes back: "Pxint(5" has lost its 'P' and leaves "xint(5".
    const Case cases[] = {
        {"Point(5, 6)", "Point(", true, "5, 6)"},
        {"  P o\tint ( 5", "Point(", true, " 5"},
        {"Pxint(5", "Point(", false, "xint(5"},
        {"point(5", "Point(", false, "point(5"},
        {"Poi", "Point(", false, ""},
        {"abc", "", true, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIStringStream in(c.text);
        in >> ExpectText(c.expected);
        EXPECT_EQ(in.good(), c.good);
        EXPECT_EQ(rest(in), c.left);
    }
    // A failed stream reads nothing more.
    TIStringStream failed("ab");
    // The first text fails on 'a' and puts it back. The second would match that 'a', but must not
    // take it from a failed stream.
    failed >> ExpectText("x") >> ExpectText("a");
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(rest(failed), "ab");
}

TEST(TIStreamTest, readCharAtTheEnd) {
    TIStringStream skipping("  ");
    char c = 'k';
    skipping.readChar(c);
    EXPECT_EQ(skipping.state(), kEndFail);
    EXPECT_EQ(c, 'k');

    // Without skipping, the end shows as kBad in place of kFail; the variable stays untouched
    // either way.
    TIStringStream raw("");
    raw.setFlags(0);
    raw.readChar(c);
    EXPECT_EQ(raw.state(), Stream::kEnd | Stream::kBad);
    EXPECT_EQ(c, 'k');
}

TEST(TIStreamTest, ungetRefusesTheByteFFAndAFileThatCannotStepBack) {
    // Where char is signed, this byte becomes -1, the same value get() returns at the end.
    TIStringStream in("\xFF");
    char c = 0;
    in.readChar(c);
    in.unget(c);
    EXPECT_EQ(in.state(), Stream::kFail);

    TIStream forward(false, new ForwardOnlyFile("ab"));
    forward.readChar(c);
    forward.unget(c);
    EXPECT_EQ(forward.state(), Stream::kFail);

    // With kEnd already set, unget does nothing and does not even add kFail.
    TIStringStream failed("ab");
    failed.setState(Stream::kEnd);
    failed.unget('a');
    EXPECT_EQ(failed.state(), Stream::kEnd);
}

// --- lines and unformatted reads -------------------------------------------

TEST(TIStreamTest, getLineTable) {
    struct Case {
        const char* text;
        bool lineMode;
        std::uint32_t size;
        const char* line;
        std::int32_t gcount;
        std::int32_t state;
        const char* left;
    };
    // In line mode "\r\n" ends a line as one unit and is consumed, but adds only 1 to the count:
    // "abc\r\ndef" gives 4 and leaves "def". Without it the '\r' is kept as text and the delimiter
    // stays unread. The size includes the terminator, so 3 yields "ab".
    const std::vector<Case> cases = {
        {"abc\r\ndef", true, 64, "abc", 4, 0, "def"},  {"abc\r\ndef", false, 64, "abc\r", 4, 0, "\ndef"},
        {"abc\ndef", true, 64, "abc", 4, 0, "def"},    {"\nx", true, 64, "", 1, 0, "x"},
        {"abcdef\n", true, 3, "ab", 2, 0, "cdef\n"},   {"abc\r\nz", true, 5, "abc", 4, 0, "z"},
        {"abc", true, 64, "abc", 3, Stream::kEnd, ""}, {"", true, 64, "", 0, kEndFail, ""},
    };
    for (const Case& c : cases) {
        TIStringStream in(c.text);
        in.setLineMode(c.lineMode);
        char buffer[64];
        // The filler makes a missing terminator show up as extra '#' characters in the comparison.
        std::memset(buffer, '#', sizeof buffer);
        in.getLine(buffer, c.size, '\n');
        EXPECT_STREQ(buffer, c.line) << c.text;
        EXPECT_EQ(in.gcount(), c.gcount) << c.text;
        EXPECT_EQ(in.state(), c.state) << c.text;
        // Line mode holds for a single getLine and must be set again before the next.
        EXPECT_FALSE(in.lineMode()) << c.text;
        EXPECT_EQ(rest(in), c.left) << c.text;
    }
}

TEST(TIStreamTest, getLineWithSizeZeroWritesNothing) {
    TIStringStream in("abc\n");
    char canary = '#';
    in.getLine(&canary, 0, '\n');
    EXPECT_EQ(canary, '#');
    // A null buffer must be refused too; the check below shows that neither call took a byte.
    in.getLine(nullptr, 10, '\n');
    EXPECT_EQ(rest(in), "abc\n");
}

TEST(TIStreamTest, unformattedReads) {
    TIStringStream in("ab cdef");
    EXPECT_EQ(in.peek(), 'a');
    EXPECT_EQ(in.get(), 'a');
    char c = 0;
    in.get(c);
    EXPECT_EQ(c, 'b');
    char bytes[3];
    in.read(bytes, 3);
    // Unlike the formatted readers, read keeps white space even though skipping is on by default.
    EXPECT_EQ(std::string(bytes, 3), " cd");
    EXPECT_EQ(in.gcount(), 3);
    // Only "ef" remains for the three bytes asked for, so the count says 2 and the short read
    // fails.
    in.read(bytes, 3);
    EXPECT_EQ(in.gcount(), 2);
    EXPECT_EQ(in.state(), kEndFail);
}

TEST(TIStreamTest, copyToStopsBeforeTheDelimiter) {
    TIStringStream in("key=value");
    auto target = makeRef<StringFile>();
    in.copyTo(target.get(), '=');
    EXPECT_EQ(target->text(), "key");
    EXPECT_EQ(in.gcount(), 3);
    EXPECT_EQ(rest(in), "=value");
}

// --- state and position -------------------------------------------------------

TEST(TIStreamTest, failedStreamReadsNothing) {
    TIStringStream in("12 word");
    in.setState(Stream::kFail);
    std::int32_t value = 5;
    in.readInt(value);
    // The readers differ on a failed stream: readInt still stores 0, while readString and
    // readFloat leave their variables alone.
    EXPECT_EQ(value, 0);
    String word("keep");
    in.readString(word);
    EXPECT_EQ(word, "keep");
    float f = 2.0f;
    in.readFloat(f);
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(in.state(), Stream::kFail);
    EXPECT_EQ(rest(in), "12 word");
}

TEST(TIStreamTest, tellAfterAReadThatHeldALookAhead) {
    TIStringStream in("12 34");
    std::int32_t value = 0;
    in.readInt(value);
    // The space that ended the number has been taken from the file and is held, but tell must not
    // count it: the answer is 2, not 3.
    EXPECT_EQ(in.tell(), 2);
    in.readInt(value);
    EXPECT_EQ(value, 34);
}

TEST(TIStreamTest, attachKeepsSkippingWhiteSpace) {
    TIStream in;
    EXPECT_EQ(in.flags(), Stream::kSkipWhite);
    // If attach dropped the flag, the leading spaces would make readInt fail, as " 5" does in the
    // integer table with no flags.
    in.attach(false, new StringFile(String("  9")));
    std::int32_t value = 0;
    in.readInt(value);
    EXPECT_EQ(value, 9);
}

// --- round trips through the text forms --------------------------------------

TEST(TextStreamTest, writtenValuesReadBack) {
    TOStringStream out;
    out.writeInt(-17).put(' ').writeUInt(4000000000u).put(' ');
    out.writeDouble(1e6).put(' ').writeDouble(0.00001).put(' ').writeDouble(-2.25).put(' ');
    out.writeText("\"two words\"").put(' ').writeText("TRUE").put(' ');
    // Set only now, so that the numbers written before it stay decimal.
    out.setFlags(Stream::kHexadecimal | Stream::kShowBase);
    out.writeInt(255);
    ASSERT_EQ(out.text(), "-17 4000000000 1e+006 1e-005 -2.25 \"two words\" TRUE 0xff");

    TIStringStream in(out.text());
    std::int32_t i = 0;
    std::uint32_t u = 0;
    float a = 0, b = 0, c = 0;
    String words;
    bool flag = false;
    std::int32_t hex = 0;
    // The reads must follow the order of the writes. 4000000000 needs readUInt, as readInt would
    // clamp it, and the last value is recognised as hexadecimal by its "0x" alone, since this
    // stream has no base flag.
    in.readInt(i).readUInt(u).readFloat(a).readFloat(b).readFloat(c).readString(words).readBool(flag).readInt(hex);
    // Checks for failure only and not for a clear state, because the last number runs up to the
    // end of the text and sets kEnd.
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(i, -17);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(a, 1e6f);
    EXPECT_EQ(b, 1e-5f);
    EXPECT_EQ(c, -2.25f);
    EXPECT_EQ(words, "two words");
    EXPECT_TRUE(flag);
    EXPECT_EQ(hex, 255);
}
