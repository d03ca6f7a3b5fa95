// printf-style formatting with its cut-offs, and sscanf-style scanning.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "engine/string/String.h"
#include "tests/support/TempDir.h"

namespace {

// These tests check String's formatting and scanning against literal texts, and against the C
// library where the two should agree. Variadic helpers pack their arguments into a va_list to
// reach vformat and vscan, the entry points that take one. For the broad comparisons, formatted()
// gives the program's text and cLibrary() the reference, which widenedExponents() adapts where an
// exponent can appear. One test switches the numeric locale of the whole process for its duration,
// through an object that restores it.
int vformatThrough(String& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vformatThrough(String& out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The answer is kept in a variable because va_end must run before the function returns.
    const int produced = String::vformat(out, format, arguments);
    va_end(arguments);
    return produced;
}

// GCC accepts an attribute after the parameter list on a declaration but not on a definition,
// hence the separate declaration. The numbers say that the format is parameter 2 and the checked
// arguments start at 3.
int vscanThrough(const String& in, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int vscanThrough(const String& in, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int converted = String::vscan(in, format, arguments);
    va_end(arguments);
    return converted;
}

TEST(StringFormatTest, formatReplacesTheTextAndAnswersItsLength) {
    String s("old");
    EXPECT_EQ(s.format("%s=%d (%.2f) %x", "key", -42, 1.5, 255u), 17);
    EXPECT_STREQ(s.c_str(), "key=-42 (1.50) ff");
    EXPECT_EQ(s.length(), 17u);

    // An empty result is a success and answers 0, which keeps it apart from the -1 of a cut or
    // failed text.
    EXPECT_EQ(s.format("%s", ""), 0);
    EXPECT_TRUE(s.empty());

    // Formatting a string's own text into it is safe.
    String self("abc");
    // Both arguments point into the block of the string being assigned, so the whole text must be
    // built elsewhere before that block is released or overwritten.
    self.format("[%s|%s]", self.c_str(), self.c_str());
    EXPECT_STREQ(self.c_str(), "[abc|abc]");
}

TEST(StringFormatTest, sharedBufferFormatsCutAt4095AndAnswerMinusOne) {
    struct Case {
        int width;
        int answer;
        std::uint32_t length;
    };
    // A text of 4095 characters still fits and answers its length. One of 4096 keeps its first
    // 4095 characters and answers -1, so -1 does not mean that the string is empty.
    const Case cases[] = {{4094, 4094, 4094}, {4095, 4095, 4095}, {4096, -1, 4095}, {10000, -1, 4095}};
    for (const Case& c : cases) {
        String s;
        EXPECT_EQ(s.format("%*s", c.width, "x"), c.answer) << c.width;
        EXPECT_EQ(s.length(), c.length) << c.width;
        // The field is right-aligned, so "x" is its last character. It is present only when
        // nothing was cut; at width 4096 the last character kept is a space.
        EXPECT_EQ(s[c.length - 1], c.width == static_cast<int>(c.length) ? 'x' : ' ');

        // formatString gives no length or -1 to its caller, so here a cut shows only in the length
        // of the text.
        const String& shared = formatString("%*s", c.width, "x");
        EXPECT_EQ(shared.length(), c.length) << c.width;
    }
    // The two texts make 8000 characters, so the cut falls inside the second argument, after 95 of
    // its characters.
    const std::string tail(4000, 'y');
    String s;
    EXPECT_EQ(s.format("%s%s", tail.c_str(), tail.c_str()), -1);
    EXPECT_EQ(std::string(s.c_str()), (tail + tail).substr(0, 4095));
}

TEST(StringFormatTest, vformatCutsAt2047AndAnswersMinusOne) {
    String s;
    EXPECT_EQ(vformatThrough(s, "%d-%s", 7, "x"), 3);
    EXPECT_STREQ(s.c_str(), "7-x");
    // The limit on this path is 2047 characters, lower than the 4095 of format. The same String is
    // used throughout, so each call also has to replace the text of the one before.
    EXPECT_EQ(vformatThrough(s, "%*s", 2047, "x"), 2047);
    EXPECT_EQ(s.length(), 2047u);
    EXPECT_EQ(vformatThrough(s, "%*s", 2048, "x"), -1);
    EXPECT_EQ(s.length(), 2047u);
}

TEST(StringFormatTest, formatStringReturnsOneSharedResultOverwrittenByTheNextCall) {
    const String& first = formatString("first %d", 1);
    // A copy made before the next call keeps its text, while the reference follows the shared
    // result and reads "second 2" afterwards. Keep a String, not a reference, when the text must
    // outlive another formatString call.
    const String kept = first;
    const String& second = formatString("second %d", 2);
    EXPECT_EQ(&first, &second);
    EXPECT_STREQ(first.c_str(), "second 2");
    EXPECT_STREQ(kept.c_str(), "first 1");
}

TEST(StringFormatTest, unformattableTextGivesAnEmptyStringAndMinusOne) {
    // A wide character with no multibyte form in the "C" locale is an encoding error.
    const wchar_t wide[] = {static_cast<wchar_t>(0x263A), 0};
    // Starting from a text that is not empty shows that the failure clears the string. This -1
    // comes with an empty string, where that of a cut text comes with the part that fitted.
    String s("old");
    EXPECT_EQ(s.format("%ls", wide), -1);
    EXPECT_TRUE(s.empty());
}

TEST(StringFormatTest, scanConvertsFieldsAndAnswersMinusOneOnEmptyInput) {
    int a = 0, b = 0;
    float f = 0;
    char word[16] = {};
    EXPECT_EQ(String("12 34").scan("%d %d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    // The width 15 leaves the last of the 16 bytes of word for the terminator.
    EXPECT_EQ(String("2.5 name").scan("%f %15s", &f, word), 2);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_STREQ(word, "name");
    // Input that does not match answers 0. Input that ends before the first conversion, whether
    // empty or only blanks, answers -1.
    EXPECT_EQ(String("x1").scan("%d", &a), 0);
    EXPECT_EQ(String().scan("%d", &a), -1);
    EXPECT_EQ(String("   ").scan("%d", &a), -1);
    EXPECT_EQ(vscanThrough(String("7,8"), "%d,%d", &a, &b), 2);
    EXPECT_EQ(b, 8);

    // The input ends at the first NUL.
    String embedded("5");
    embedded.append(1, '\0');
    embedded.append(String("6"));
    // The first %d takes "5" and the second finds the end of the input, so the "6" behind the NUL
    // is never reached.
    EXPECT_EQ(embedded.scan("%d%d", &a, &b), 1);
}

/// Builds a locale whose decimal point is a comma in a temporary folder and
/// makes it the process's numeric locale; restores everything on destruction.
class CommaLocale {
public:
    CommaLocale() {
        // The value is copied because a later setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv("LOCPATH")) savedLocPath_ = old;
        // A null locale name only asks for the current setting. The answer is copied because the
        // next setlocale call may overwrite it.
        savedNumeric_ = std::setlocale(LC_NUMERIC, nullptr);
        folder_.write("comma.src",
                      "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        const std::string base = folder_.path().string();
        // localedef warns about the categories left out; the numeric one is all we need.
        const std::string command =
            "localedef -c -i '" + base + "/comma.src' -f UTF-8 '" + base + "/comma' >/dev/null 2>&1";
        // Only a failure to start a process ends the attempt here. The exit status of localedef is
        // not examined; whether the locale can be used is decided by setlocale below. Both saved
        // values are already set, so the destructor works after this early return too.
        if (std::system(command.c_str()) == -1) return;
        // Must come before setlocale, which searches this folder for a locale named "comma".
        setenv("LOCPATH", base.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CommaLocale() {
        // This body runs before the members are destroyed, so the process has left the temporary
        // locale while folder_ still exists.
        std::setlocale(LC_NUMERIC, savedNumeric_.c_str());
        if (savedLocPath_.empty()) {
            unsetenv("LOCPATH");
        } else {
            setenv("LOCPATH", savedLocPath_.c_str(), 1);
        }
    }
    bool active() const { return active_; }

private:
    testsupport::TempDir folder_;
    std::string savedLocPath_;
    std::string savedNumeric_;
    bool active_ = false;
};

TEST(StringFormatTest, numbersIgnoreTheProcessLocale) {
    // Must live to the end of the test: the comma applies only while this object exists. The
    // destructor also runs when the test is skipped or an assertion leaves it early.
    const CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "localedef could not build a locale with a decimal comma";
    char probe[16];
    // Proves that the comma is in force for the C library. Without this check the test could pass
    // simply because the locale had no effect.
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5");  // the C library itself now writes a comma

    String s;
    s.format("%.1f", 2.5);
    EXPECT_STREQ(s.c_str(), "2.5");
    EXPECT_STREQ(formatString("%.2f", 0.25).c_str(), "0.25");
    float f = 0;
    // Scanning must ignore the locale as well. With a decimal comma, the C library's own scan
    // would stop at the point and give 3.
    EXPECT_EQ(String("3.25").scan("%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 3.25f);
}

}  // namespace

namespace {

/// The C library's text with every exponent widened to at least three digits:
/// the program's form, built by an independent formatter.
std::string widenedExponents(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // An exponent mark must follow a digit or a point, so the "e" in an ordinary word is left
        // alone. The point is needed for the "#" flag, which can write "5.e+00".
        const bool marker = (text[i] == 'e' || text[i] == 'E') && i > 0 &&
                            ((text[i - 1] >= '0' && text[i - 1] <= '9') || text[i - 1] == '.');
        // A sign must follow as well, since printf writes one in each decimal exponent. This
        // leaves out an "e" that is a hexadecimal digit before a separator.
        if (!marker || i + 1 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-')) continue;
        out += text[++i];
        std::size_t end = i + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const std::size_t digits = end - (i + 1);
        // "1e+06" has two digits and gets one zero, giving "1e+006"; "1e+100" stays as it is. The
        // added zero also lengthens a padded field, which is why padded texts with two-digit
        // exponents are compared with literals in the test below.
        if (digits < 3) out.append(3 - digits, '0');
        out.append(text, i + 1, digits);
        // Stops on the last digit, because the loop's own increment then moves to the character
        // after the exponent.
        i = end - 1;
    }
    return out;
}

std::string cLibrary(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string cLibrary(const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // The return type makes a std::string from the array, so the text is copied before the array
    // goes out of scope.
    return buffer;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String s;
    // The text passes through vformat, so anything longer than 2047 characters would be cut here.
    // The answer is dropped, and callers compare the text alone.
    String::vformat(s, format, arguments);
    va_end(arguments);
    return s.c_str();
}

}  // namespace

TEST(StringFormatTest, exponentsHaveThreeDigitsAndPointersEightUpperCaseDigitsOnEveryPath) {
    // The address is made from a number and only printed, never read through. Its four digits show
    // the filling up to eight.
    const void* address = reinterpret_cast<const void*>(std::uintptr_t{0x12ab});
    const void* none = nullptr;
    String s;
    // In the rows that use s, the comma operator formats first and then passes on c_str(). The
    // pair's std::string copies that text at once, before the next row overwrites s. A pointer
    // kept instead would not preserve the earlier rows. The pointer text has 10 characters, so a
    // width of 12 adds two blanks.
    const std::pair<std::string, const char*> cases[] = {
        {(s.format("%g", 1e6), s.c_str()), "1e+006"},
        {(s.format("%g", 1e-5), s.c_str()), "1e-005"},
        {(s.format("%e", 1234.5), s.c_str()), "1.234500e+003"},
        {(s.format("%E", 2.0), s.c_str()), "2.000000E+000"},
        {(s.format("%.3G", 1.5e-300), s.c_str()), "1.5E-300"},
        {(s.format("%p", address), s.c_str()), "0x000012AB"},
        {(s.format("%p", none), s.c_str()), "0x00000000"},
        {(s.format("[%12p]", address), s.c_str()), "[  0x000012AB]"},
        {(s.format("[%-12p]", address), s.c_str()), "[0x000012AB  ]"},
        {formatString("%g|%p", 1234567.0, address).c_str(), "1.23457e+006|0x000012AB"},
        {formatted("%g|%p|%.2e", 1e100, address, -0.000123), "1e+100|0x000012AB|-1.23e-004"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Both sides of a pair must be given the same format and arguments, so edit them together. Some
// arguments are edge cases: a "*" width of -7 means left-aligned in 7, a negative "*" precision
// counts as none given, and 300 through %hhd prints 44 (300 - 256). In the row with a literal,
// "-1.0000e-003" has 12 characters, so a width of 15 adds three blanks; padding before the
// exponent was widened would add four.
TEST(StringFormatTest, everyOtherConversionWritesWhatTheCLibraryWrites) {
    // Integers, characters and texts with their flags, widths and precisions,
    // and floating-point forms compared after widening the library's exponents.
    const long long big = -9223372036854775807LL - 1;
    // %hhd and %hd are given ints wider than they print, on purpose; clang flags that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    const std::pair<std::string, std::string> cases[] = {
        {formatted("%d|%5d|%-5d|%05d|%+d|% d|%.3d|%.0d", -42, 42, 42, -42, 42, 42, 7, 0),
         cLibrary("%d|%5d|%-5d|%05d|%+d|% d|%.3d|%.0d", -42, 42, 42, -42, 42, 42, 7, 0)},
        {formatted("%u|%x|%X|%#x|%#X|%#o|%o|%#.0o|%#x", 4000000000u, 255u, 255u, 255u, 255u, 8u, 8u, 0u, 0u),
         cLibrary("%u|%x|%X|%#x|%#X|%#o|%o|%#.0o|%#x", 4000000000u, 255u, 255u, 255u, 255u, 8u, 8u, 0u, 0u)},
        {formatted("%hhd|%hd|%ld|%lld|%zu|%jd|%llx|%lld", 300, 70000, -5L, 1LL << 40, std::size_t{9}, std::intmax_t{-3},
                   ~0ULL, big),
         cLibrary("%hhd|%hd|%ld|%lld|%zu|%jd|%llx|%lld", 300, 70000, -5L, 1LL << 40, std::size_t{9}, std::intmax_t{-3},
                  ~0ULL, big)},
        {formatted("%*d|%-*d|%.*d|%*.*d|%.*d", 6, 1, 6, 2, 4, 3, -7, -2, 9, -1, 5),
         cLibrary("%*d|%-*d|%.*d|%*.*d|%.*d", 6, 1, 6, 2, 4, 3, -7, -2, 9, -1, 5)},
        {formatted("%c|%3c|%-3c|%s|%8s|%-8s|%.2s|%%|%s", 'a', 'b', 'c', "text", "r", "l", "cut", "end"),
         cLibrary("%c|%3c|%-3c|%s|%8s|%-8s|%.2s|%%|%s", 'a', 'b', 'c', "text", "r", "l", "cut", "end")},
        {formatted("%f|%.2f|%10.3f|%-10.1f|%+f|% f|%010.2f|%#.0f|%.0f|%F", 3.14159, -2.5, 1.0005, 7.25, 1.0, 1.0, -3.5,
                   2.0, 2.5, 1e20),
         cLibrary("%f|%.2f|%10.3f|%-10.1f|%+f|% f|%010.2f|%#.0f|%.0f|%F", 3.14159, -2.5, 1.0005, 7.25, 1.0, 1.0, -3.5,
                  2.0, 2.5, 1e20)},
        {formatted("%e|%.0e|%#.0e|%+.3E|%-15.2e|%015.3e|%e|%e", 0.0, 5.5, 5.0, 12345.678, 1e-300, 9.99999e99,
                   1.7976931348623157e308, 4.9e-324),
         widenedExponents(cLibrary("%e|%.0e|%#.0e|%+.3E|%-15.2e|%015.3e|%e|%e", 0.0, 5.5, 5.0, 12345.678, 1e-300,
                                   9.99999e99, 1.7976931348623157e308, 4.9e-324))},
        // A width counts the widened exponent.
        {formatted("%15.4e|%012g|%-9g|", -0.001, -1e-7, 1e6), "   -1.0000e-003|-000001e-007|1e+006   |"},
        {formatted("%g|%g|%g|%g|%.0g|%#g|%#.3g|%G|%.10g|%g|%g|%12g|%-12g|%012g", 0.0, 100000.0, 1e-4, 0.5, 2.5, 1.0,
                   1e-10, 1e-10, 1.0 / 3.0, -0.0, 123456789.0, 0.25, -0.25, -0.5),
         widenedExponents(cLibrary("%g|%g|%g|%g|%.0g|%#g|%#.3g|%G|%.10g|%g|%g|%12g|%-12g|%012g", 0.0, 100000.0, 1e-4,
                                   0.5, 2.5, 1.0, 1e-10, 1e-10, 1.0 / 3.0, -0.0, 123456789.0, 0.25, -0.25, -0.5))},
        {formatted("%Lg|%Lf|%.3Le", 1e6L, 0.5L, 2.0L), widenedExponents(cLibrary("%Lg|%Lf|%.3Le", 1e6L, 0.5L, 2.0L))},
        {formatted("%a|%A|%.2a|%a", 1.0, 0.5, 1.1, 0.0), cLibrary("%a|%A|%.2a|%a", 1.0, 0.5, 1.1, 0.0)},
    };
#pragma GCC diagnostic pop
    for (const auto& [ours, reference] : cases) EXPECT_EQ(ours, reference);
}

TEST(StringFormatTest, infinitiesAndNotANumberHaveNoDigits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The zero flag does not apply to these values: "%05g" of infinity is filled with blanks,
    // while the sign flag and left alignment work as usual.
    EXPECT_EQ(formatted("%g|%f|%e|%G|%+g|%5g|%-5g|%05g", inf, -inf, inf, inf, inf, inf, -inf, inf),
              "inf|-inf|inf|INF|+inf|  inf|-inf |  inf");
    EXPECT_EQ(formatted("%g|%F", nan, nan), "nan|NAN");
}

TEST(StringFormatTest, countConversionStoresTheCharactersSoFar) {
    int count = -1;
    short shortCount = -1;
    // %n writes no text and stores the length so far: 3 after "abc", then 9 after "abc|12345". The
    // "h" makes it store into a short, so the pointer type must match.
    EXPECT_EQ(formatted("abc%n|%d%hn", &count, 12345, &shortCount), "abc|12345");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(shortCount, 9);
}

TEST(StringFormatTest, aConversionItDoesNotKnowIsWrittenAsItStands) {
    // Not a valid format, so the compiler must not see it.
    const char* format = "a%yb%";
    String s;
    // Both the unknown "%y" and the lone "%" at the end are copied, which gives five characters.
    // No conversion uses the argument 0.
    EXPECT_EQ(s.format(format, 0), 5);
    EXPECT_STREQ(s.c_str(), "a%yb%");
}
