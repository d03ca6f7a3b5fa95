/*
 * Pins down the exact text the output stream writes for doubles, integers, pointers and C strings,
 * and its state after a write that fails. The formatting tests are mostly tables: a row's flags,
 * precision, width and fill go through written(), which sets up a fresh TOStringStream, lets a
 * callback write to it and returns the bytes for comparison. Width is used up by one output, so it
 * has to be set again before the next padded one. The failure tests mostly write to a RamFile
 * whose block is too small for the output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/stream/TOStream.h"
#include "engine/stream/tests/TestFiles.h"
#include "engine/string/String.h"

namespace {

constexpr std::int32_t kHex = Stream::kHexadecimal;
constexpr std::int32_t kOct = Stream::kOctal;
constexpr std::int32_t kBase = Stream::kShowBase;
constexpr std::int32_t kUpper = Stream::kUpperCase;
constexpr std::int32_t kSign = Stream::kShowSign;
constexpr std::int32_t kPoint = Stream::kShowPoint;
constexpr std::int32_t kSci = Stream::kScientific;
constexpr std::int32_t kFix = Stream::kFixed;
constexpr std::int32_t kLeft = Stream::kLeft;
constexpr std::int32_t kInternal = Stream::kInternal;

// Rows fill this by position, so the field order matters: {kFix, 2} sets flags and precision, and
// {0, 6, 6, '*'} means precision 6, then width 6. Fields left out keep the defaults here.
struct Format {
    std::int32_t flags = 0;
    std::int32_t precision = 6;
    std::int32_t width = 0;
    char fill = ' ';
};

template <typename Write>
std::string written(const Format& format, Write write) {
    TOStringStream out;
    out.setFlags(format.flags);
    out.setPrecision(format.precision);
    out.setWidth(format.width);
    out.setFill(format.fill);
    write(out);
    EXPECT_TRUE(out.good());
    // For a row with a width this proves that the write used it up, so a callback that writes
    // nothing would fail here.
    EXPECT_EQ(out.width(), 0);
    return bytesOf(out.text());
}

}  // namespace

TEST(TOStreamTest, doubleForms) {
    struct Case {
        double value;
        Format format;
        const char* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Exponents have at least three digits: 1e6 needs seven digits, more than the default
    // precision of 6, so it reads 1e+006, while 1e100 stays 1e+100. Setting kSci and kFix together
    // gives the general form again, as if neither were set. A precision of 20 yields only 15
    // decimals, and a negative one prints 0.1 just as the default does.
    const std::vector<Case> cases = {
        {0.5, {}, "0.5"},
        {1000000.0, {}, "1e+006"},
        {2.0, {}, "2"},
        {123456.0, {}, "123456"},
        {1234567.0, {}, "1.23457e+006"},
        {0.0001, {}, "0.0001"},
        {0.00001, {}, "1e-005"},
        {1e100, {}, "1e+100"},
        {-1.5e-300, {}, "-1.5e-300"},
        {0.0, {}, "0"},
        {-0.0, {}, "-0"},
        {-2.25, {}, "-2.25"},
        {3.7, {0, 0}, "4"},
        {1e-10, {kUpper}, "1E-010"},
        {1234.5, {kSci}, "1.234500e+003"},
        {1234.5, {kSci | kUpper}, "1.234500E+003"},
        {2.0, {kSci, 0}, "2e+000"},
        {2.0, {kSci | kPoint, 0}, "2.e+000"},
        {3.14159265, {kFix}, "3.141593"},
        {3.14159265, {kFix, 2}, "3.14"},
        {1000000.0, {kFix | kUpper}, "1000000.000000"},
        {3.0, {kFix | kPoint, 0}, "3."},
        {2.0, {kPoint}, "2.00000"},
        {1e6, {kPoint}, "1.00000e+006"},
        {1234.5, {kSci | kFix}, "1234.5"},
        {0.5, {kSign}, "+0.5"},
        {0.1, {kFix, 20}, "0.100000000000000"},
        {0.1, {0, -3}, "0.1"},
        {inf, {}, "inf"},
        {-inf, {kUpper}, "-INF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.format, [&](TOStream& out) { out.writeDouble(c.value); }), c.expected)
            << "value " << c.value << " flags " << c.format.flags << " precision " << c.format.precision;
    }
}

TEST(TOStreamTest, doublesAndPointersReadAsTheStringFormatterWritesThem) {
    // One formatter serves the streams and every printf-style path.
    const double values[] = {0.5, 1e6, 1234567.0, 1e-5, -2.25, 0.0001, 123456.0, 1e300, -0.0};
    struct Form {
        std::int32_t flags;
        const char* conversion;
    };
    // Each flag is paired with the conversion that must give the same text: kPoint matches '#',
    // kSign matches '+', and kUpper turns g into G. The '*' takes the precision from the argument
    // before the value.
    const Form forms[] = {{0, "%.*g"},      {kSci, "%.*e"},    {kFix, "%.*f"},
                          {kUpper, "%.*G"}, {kPoint, "%#.*g"}, {kSign, "%+.*g"}};
    for (const Form& form : forms) {
        for (const double value : values) {
            for (const std::int32_t precision : {0, 3, 6, 15}) {
                const std::string streamed =
                    written({form.flags, precision}, [&](TOStream& out) { out.writeDouble(value); });
                String printed;
                printed.format(form.conversion, precision, value);
                EXPECT_EQ(streamed, printed.c_str()) << form.conversion << " " << precision << " " << value;
            }
        }
    }
    for (const std::uintptr_t address : {std::uintptr_t{0}, std::uintptr_t{0xbeef}, std::uintptr_t{0x7fff12345678}}) {
        const void* pointer = reinterpret_cast<const void*>(address);
        const std::string streamed = written({}, [&](TOStream& out) { out.writePointer(pointer); });
        // formatString answers a String that its next call overwrites, so the result is compared
        // within the same statement and not kept.
        EXPECT_EQ(streamed, formatString("%p", pointer).c_str());
    }
}

TEST(TOStreamTest, integerForms) {
    struct Case {
        // 64 bits wide so that one column holds both INT32_MIN and 4294967295; the loop narrows it
        // to the 32-bit type that isUnsigned selects.
        std::int64_t value;
        bool isUnsigned;
        std::int32_t flags;
        const char* expected;
    };
    // Zero is the special case: it gets neither a base prefix nor a plus sign. A negative number
    // in hexadecimal shows its 32-bit two's complement pattern, so -1 reads ffffffff.
    const std::vector<Case> cases = {
        {255, false, kHex | kBase, "0xff"},
        {255, false, kHex | kBase | kUpper, "0XFF"},
        {0, false, kHex | kBase, "0"},
        {5, false, kSign, "+5"},
        {0, false, kSign, "0"},
        {-42, false, kSign, "-42"},
        {-1, false, kHex, "ffffffff"},
        {8, false, kOct | kBase, "010"},
        {8, false, kOct, "10"},
        {INT32_MIN, false, 0, "-2147483648"},
        {4294967295, true, 0, "4294967295"},
        {7, true, kSign, "+7"},
        {0, true, kSign, "0"},
        {0xABCDEF, true, kHex | kUpper, "ABCDEF"},
    };
    for (const Case& c : cases) {
        const std::string text = written({c.flags}, [&](TOStream& out) {
            if (c.isUnsigned) {
                out.writeUInt(static_cast<std::uint32_t>(c.value));
            } else {
                out.writeInt(static_cast<std::int32_t>(c.value));
            }
        });
        EXPECT_EQ(text, c.expected) << "value " << c.value << " flags " << c.flags;
    }
}

TEST(TOStreamTest, paddingPlacesFillByFlags) {
    struct Case {
        const char* what;
        Format format;
        // A plain function pointer, so the lambdas in the rows cannot capture anything.
        void (*write)(TOStream&);
        const char* expected;
    };
    // With kInternal the fill goes after a double's sign or after a base prefix: 0xff at width 8
    // lacks four characters and becomes 0x0000ff. An integer's sign does not count as such a
    // prefix, so -42 is filled in front. Null text counts as empty and still gets its padding.
    const std::vector<Case> cases = {
        {"double right", {0, 6, 6, '*'}, [](TOStream& o) { o.writeDouble(-42); }, "***-42"},
        {"double internal", {kInternal, 6, 6, '*'}, [](TOStream& o) { o.writeDouble(-42); }, "-***42"},
        {"double left", {kLeft, 6, 6, '*'}, [](TOStream& o) { o.writeDouble(-42); }, "-42***"},
        {"int right", {0, 6, 6, '*'}, [](TOStream& o) { o.writeInt(-42); }, "***-42"},
        {"int internal keeps its sign in the text",
         {kInternal, 6, 6, '*'},
         [](TOStream& o) { o.writeInt(-42); },
         "***-42"},
        {"base prefix internal",
         {kHex | kBase | kInternal, 6, 8, '0'},
         [](TOStream& o) { o.writeInt(255); },
         "0x0000ff"},
        {"internal wins over left", {kLeft | kInternal, 6, 5, '.'}, [](TOStream& o) { o.writeInt(7); }, "....7"},
        {"text right", {0, 6, 5, ' '}, [](TOStream& o) { o.writeText("ab"); }, "   ab"},
        {"text left", {kLeft, 6, 5, ' '}, [](TOStream& o) { o.writeText("ab"); }, "ab   "},
        {"narrower width", {0, 6, 2, '*'}, [](TOStream& o) { o.writeText("abcd"); }, "abcd"},
        {"long fill", {0, 6, 70, '-'}, [](TOStream& o) { o.writeText("x"); }, nullptr},
        {"null text", {0, 6, 3, '_'}, [](TOStream& o) { o.writeText(static_cast<const char*>(nullptr)); }, "___"},
    };
    for (const Case& c : cases) {
        const std::string text = written(c.format, c.write);
        std::string expected(69, '-');
        expected += 'x';
        // Only the "long fill" row has a null expectation; it keeps the text built above, 69
        // dashes and an x, which makes up its width of 70.
        if (c.expected != nullptr) expected = c.expected;
        EXPECT_EQ(text, expected) << c.what;
    }
}

TEST(TOStreamTest, pointerIsZeroXAndAtLeastEightUpperCaseDigits) {
    struct Case {
        std::uintptr_t address;
        std::int32_t flags;
        const char* expected;
    };
    // The digits are upper case with or without kUpper, which changes only the x, and not even
    // that for a null pointer. Eight digits is a minimum: 0x7fff12345678 keeps all twelve.
    const std::vector<Case> cases = {
        {0, 0, "0x00000000"},          {0, kUpper, "0x00000000"},
        {0x1234abcd, 0, "0x1234ABCD"}, {0x1234abcd, kUpper, "0X1234ABCD"},
        {0xff, 0, "0x000000FF"},       {0x7fff12345678, 0, "0x7FFF12345678"},
    };
    for (const Case& c : cases) {
        const std::string text =
            written({c.flags}, [&](TOStream& out) { out.writePointer(reinterpret_cast<const void*>(c.address)); });
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TOStreamTest, widthAppliesToTheNextOutputOnly) {
    TOStringStream out;
    out.setWidth(5);
    // The 1 takes the whole width, four blanks and the digit; the 2, the '!' and the x follow
    // without padding.
    out.writeInt(1).writeInt(2).put('!').writeText("x");
    EXPECT_EQ(out.text(), "    12!x");
}

TEST(TOStreamTest, stringStreamLeavesTheCallersTextAlone) {
    const String original("abc");
    // The stream starts at the front of the given text and overwrites it, so XY replaces ab and
    // the c remains.
    TOStringStream out(original);
    out.writeText("XY");
    EXPECT_EQ(out.text(), "XYc");
    EXPECT_EQ(original, "abc");
}

TEST(TOStreamTest, failedStreamWritesNothingAndShortWritesSetFailAndBad) {
    TOStream none(false, nullptr);
    none.writeText("x");
    EXPECT_EQ(none.state(), Stream::kBad | Stream::kFail);

    char block[4] = {};
    auto file = makeRef<RamFile>();
    file->open(block, sizeof block);
    TOStream out(true, file.get());
    // Five characters meet a block of four: the first four are stored, and the short count sets
    // both state bits.
    out.writeText("hello");
    EXPECT_EQ(out.state(), Stream::kFail | Stream::kBad);
    EXPECT_EQ(std::string(block, 4), "hell");

    // Back at the start there is room again, so only the stream's failed state can stop the next
    // writes. Had they gone through, the block would read 9zql.
    file->seek(0);
    out.writeInt(9).put('z').write("q", 1);
    EXPECT_EQ(std::string(block, 4), "hell");
}

TEST(TOStreamTest, paddedWriteFailsWhenOnlyTheFillFits) {
    char block[3] = {};
    auto file = makeRef<RamFile>();
    file->open(block, sizeof block);
    TOStream out(true, file.get());
    // Width 5 leaves three fill characters before the two digits of 12. They use up the three-byte
    // block exactly, so it is the digits that fail.
    out.setWidth(5);
    out.writeInt(12);
    EXPECT_EQ(out.state(), Stream::kFail | Stream::kBad);
}
