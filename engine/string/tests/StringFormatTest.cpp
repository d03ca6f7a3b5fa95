// printf-style formatting with its cut-offs, and sscanf-style scanning.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/string/String.h"
#include "tests/support/TempDir.h"

namespace {

int vformatThrough(String& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vformatThrough(String& out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int produced = String::vformat(out, format, arguments);
    va_end(arguments);
    return produced;
}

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

    EXPECT_EQ(s.format("%s", ""), 0);
    EXPECT_TRUE(s.empty());

    // Formatting a string's own text into it is safe.
    String self("abc");
    self.format("[%s|%s]", self.c_str(), self.c_str());
    EXPECT_STREQ(self.c_str(), "[abc|abc]");
}

TEST(StringFormatTest, sharedBufferFormatsCutAt4095AndAnswerMinusOne) {
    struct Case {
        int width;
        int answer;
        std::uint32_t length;
    };
    const Case cases[] = {{4094, 4094, 4094}, {4095, 4095, 4095}, {4096, -1, 4095}, {10000, -1, 4095}};
    for (const Case& c : cases) {
        String s;
        EXPECT_EQ(s.format("%*s", c.width, "x"), c.answer) << c.width;
        EXPECT_EQ(s.length(), c.length) << c.width;
        EXPECT_EQ(s[c.length - 1], c.width == static_cast<int>(c.length) ? 'x' : ' ');

        const String& shared = formatString("%*s", c.width, "x");
        EXPECT_EQ(shared.length(), c.length) << c.width;
    }
    const std::string tail(4000, 'y');
    String s;
    EXPECT_EQ(s.format("%s%s", tail.c_str(), tail.c_str()), -1);
    EXPECT_EQ(std::string(s.c_str()), (tail + tail).substr(0, 4095));
}

TEST(StringFormatTest, vformatCutsAt2047AndAnswersMinusOne) {
    String s;
    EXPECT_EQ(vformatThrough(s, "%d-%s", 7, "x"), 3);
    EXPECT_STREQ(s.c_str(), "7-x");
    EXPECT_EQ(vformatThrough(s, "%*s", 2047, "x"), 2047);
    EXPECT_EQ(s.length(), 2047u);
    EXPECT_EQ(vformatThrough(s, "%*s", 2048, "x"), -1);
    EXPECT_EQ(s.length(), 2047u);
}

TEST(StringFormatTest, formatStringReturnsOneSharedResultOverwrittenByTheNextCall) {
    const String& first = formatString("first %d", 1);
    const String kept = first;
    const String& second = formatString("second %d", 2);
    EXPECT_EQ(&first, &second);
    EXPECT_STREQ(first.c_str(), "second 2");
    EXPECT_STREQ(kept.c_str(), "first 1");
}

TEST(StringFormatTest, unformattableTextGivesAnEmptyStringAndMinusOne) {
    // A wide character with no multibyte form in the "C" locale is an encoding error.
    const wchar_t wide[] = {static_cast<wchar_t>(0x263A), 0};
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
    EXPECT_EQ(String("2.5 name").scan("%f %15s", &f, word), 2);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_STREQ(word, "name");
    EXPECT_EQ(String("x1").scan("%d", &a), 0);
    EXPECT_EQ(String().scan("%d", &a), -1);
    EXPECT_EQ(String("   ").scan("%d", &a), -1);
    EXPECT_EQ(vscanThrough(String("7,8"), "%d,%d", &a, &b), 2);
    EXPECT_EQ(b, 8);

    // The input ends at the first NUL.
    String embedded("5");
    embedded.append(1, '\0');
    embedded.append(String("6"));
    EXPECT_EQ(embedded.scan("%d%d", &a, &b), 1);
}

/// Builds a locale whose decimal point is a comma in a temporary folder and
/// makes it the process's numeric locale; restores everything on destruction.
class CommaLocale {
public:
    CommaLocale() {
        if (const char* old = std::getenv("LOCPATH")) savedLocPath_ = old;
        savedNumeric_ = std::setlocale(LC_NUMERIC, nullptr);
        folder_.write("comma.src",
                      "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        const std::string base = folder_.path().string();
        // localedef warns about the categories left out; the numeric one is all we need.
        const std::string command =
            "localedef -c -i '" + base + "/comma.src' -f UTF-8 '" + base + "/comma' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1) return;
        setenv("LOCPATH", base.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CommaLocale() {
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
    const CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "localedef could not build a locale with a decimal comma";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5");  // the C library itself now writes a comma

    String s;
    s.format("%.1f", 2.5);
    EXPECT_STREQ(s.c_str(), "2.5");
    EXPECT_STREQ(formatString("%.2f", 0.25).c_str(), "0.25");
    float f = 0;
    EXPECT_EQ(String("3.25").scan("%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 3.25f);
}

}  // namespace
