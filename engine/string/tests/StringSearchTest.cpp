// Comparison under the case-sensitivity counter, searches and splitting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/string/String.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// The counter is static state shared by all strings, so each test starts and ends with it at 1; a
// failed assertion that leaves a test early cannot pass a changed counter on to the next.
class StringCompareTest : public ::testing::Test {
protected:
    void SetUp() override { String::caseSensitivity = 1; }
    void TearDown() override { String::caseSensitivity = 1; }
};

TEST_F(StringCompareTest, caseCounterDecidesWhetherCaseMatters) {
    struct Case {
        const char* a;
        const char* b;
        int sensitive;
        int insensitive;
    };
    // Bytes compare as unsigned values: 'K' (75) is below 'k' (107), and 0xE9 (233) is above 'z'
    // (122). When the common part is equal, the shorter text is less. With the counter at 0, "ABC"
    // and "abd" first differ at 'c' and 'd', so the result stays negative.
    const Case cases[] = {
        {"Key", "kEY", -1, 0}, {"abc", "abcd", -1, -1}, {"abcd", "abc", 1, 1}, {"ABC", "abd", -1, -1},
        {"a_b", "A_B", 1, 0},  {"", "", 0, 0},          {"", "a", -1, -1},     {"\xE9", "z", 1, 1},
    };
    for (const Case& c : cases) {
        const String a(c.a), b(c.b);
        String::caseSensitivity = 1;
        EXPECT_EQ(sign(a.compare(b)), c.sensitive) << c.a << " vs " << c.b;
        String::caseSensitivity = 0;
        EXPECT_EQ(sign(a.compare(b)), c.insensitive) << c.a << " vs " << c.b;
    }
}

TEST_F(StringCompareTest, compareNoCaseLowersTheCounterOnlyForItsComparison) {
    const String key("Key");
    // compareNoCase has to put the counter back, or the == below would ignore case as well.
    EXPECT_EQ(key.compareNoCase("kEY"), 0);
    EXPECT_EQ(String::caseSensitivity, 1);
    EXPECT_FALSE(key == "kEY");

    // Nesting: a lowered counter stays lowered after an inner no-case comparison.
    --String::caseSensitivity;
    EXPECT_EQ(key.compareNoCase("KEY"), 0);
    EXPECT_TRUE(key == "kEY");
    ++String::caseSensitivity;
    EXPECT_FALSE(key == "kEY");
}

TEST_F(StringCompareTest, sameRepresentationAtTheSamePositionIsEqualWhateverTheCounts) {
    const String s("abcdef");
    const String copy(s);
    // Two ranges starting at the same place in one block give 0 without regard to their counts,
    // here 2 and 5.
    EXPECT_EQ(s.compare(0, 2, s, 0, 5), 0);
    EXPECT_EQ(s.compare(3, 1, copy, 3, String::npos), 0);
    EXPECT_LT(s.compare(0, 2, String("abcdef"), 0, 5), 0);
    EXPECT_NE(s.compare(1, 2, s, 2, 2), 0);
}

TEST_F(StringCompareTest, rangesAreClippedBeforeComparing) {
    const String s("hello world");
    EXPECT_EQ(s.compare(6, String::npos, String("world")), 0);
    EXPECT_EQ(s.compare(6, 99, String("xworld"), 1, 99), 0);
    EXPECT_EQ(s.compare(0, 5, String("hello there"), 0, 5), 0);
    EXPECT_GT(s.compare(0, 6, String("hello"), 0, 5), 0);
    EXPECT_LT(s.compare(50, 3, String("a")), 0);  // past the end: an empty range
}

TEST_F(StringCompareTest, equalityWithTextAndOrderingOperators) {
    const String s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_TRUE("abc" == s);
    EXPECT_TRUE(s != "abd");
    EXPECT_FALSE(s == "ab");
    EXPECT_TRUE(String() == nullptr);
    EXPECT_TRUE(String() == "");
    EXPECT_FALSE(s == nullptr);
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_FALSE(s < String(s));
    EXPECT_TRUE(s <= String(s));
    EXPECT_TRUE(String("b") > s);
}

/// Equality as the full comparison decides it, written out slowly: the common
/// part byte by byte (stopping at a NUL both share, A-Z folded while the
/// counter is 0 or below), then the lengths.
bool referenceEqual(const String& a, const String& b) {
    const std::uint32_t common = std::min(a.length(), b.length());
    for (std::uint32_t i = 0; i < common; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (String::caseSensitivity <= 0) {
            if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
            if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        }
        if (ca != cb) return false;
        // Bytes behind a NUL at the same index in both are not looked at: "ab\0c" and "ab\0d" stop
        // at index 2, both have length 4, and so are equal.
        if (ca == 0) break;
    }
    return a.length() == b.length();
}

String withNul(const char* head, const char* tail) {
    // The NUL is added by count because a constructor taking plain text ends at the first NUL;
    // withNul("ab", "c") has length 4.
    String s(head);
    s.append(1, '\0');
    s.append(String(tail));
    return s;
}

TEST_F(StringCompareTest, equalityWithALiteralAgreesWithEqualityWithAnyText) {
    // A literal's length is known where the call is compiled; a text in a
    // buffer is measured. Both must answer alike in either case mode, with
    // embedded NULs and with lengths that differ by one either way.
    const struct {
        String text;
        bool sameCase;
        bool folded;
    } cases[] = {
        {String("Driving"), true, true},    {String("driving"), false, true},       {String("Drivin"), false, false},
        {String("Drivingg"), false, false}, {withNul("Dri", "ving"), false, false}, {String(), false, false},
    };
    // The text with the embedded NUL is 8 bytes long and differs from the literal at index 3, so
    // it must be unequal even though its c_str() reads as "Dri".
    for (const auto& c : cases) {
        char buffer[16];
        std::strcpy(buffer, "Driving");
        const char* measured = buffer;
        EXPECT_EQ(c.text == "Driving", c.sameCase) << c.text.c_str();
        EXPECT_EQ(c.text == measured, c.sameCase) << c.text.c_str();
        --String::caseSensitivity;
        EXPECT_EQ(c.text == "Driving", c.folded) << c.text.c_str();
        EXPECT_EQ(c.text == measured, c.folded) << c.text.c_str();
        ++String::caseSensitivity;
    }
    EXPECT_TRUE(String() == "");
    EXPECT_FALSE(String("x") == "");
}

TEST_F(StringCompareTest, equalityAgreesWithTheFullComparisonInBothCaseModes) {
    const String shared("Walk");
    // The list holds equal texts in separate blocks and in one shared block, pairs differing in
    // case alone, and pairs that differ only behind a NUL.
    std::vector<String> texts = {String(),
                                 String(""),
                                 String("a"),
                                 String("A"),
                                 String("Walk"),
                                 String("walk"),
                                 String("WALK"),
                                 String("Walks"),
                                 String("Wal"),
                                 String("Run"),
                                 shared,
                                 String(shared),
                                 withNul("ab", ""),
                                 withNul("ab", "c"),
                                 withNul("ab", "d"),
                                 withNul("AB", "C"),
                                 withNul("", "x"),
                                 withNul("", "X"),
                                 String("ab"),
                                 String("abc")};
    // Random texts over a few letters, NUL among them, so that equal lengths are common.
    std::uint32_t seed = 12345;
    const char alphabet[] = {'a', 'A', 'b', 'B', '\0', '_'};
    for (int i = 0; i < 120; ++i) {
        // The unsigned product wraps modulo 2^32, which is well defined. Lengths and letters come
        // from the upper 16 bits, because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1103515245u + 12345u;
        String s;
        for (std::uint32_t n = (seed >> 16) % 5; n > 0; --n) {
            seed = seed * 1103515245u + 12345u;
            s.append(1, alphabet[(seed >> 16) % 6]);
        }
        texts.push_back(s);
    }
    // The values 2 and -1 check that what matters is whether the counter is above 0, not the exact
    // values 1 and 0.
    for (const std::int32_t counter : {1, 0, 2, -1}) {
        String::caseSensitivity = counter;
        for (const String& a : texts) {
            for (const String& b : texts) {
                const bool expected = referenceEqual(a, b);
                ASSERT_EQ(a == b, expected) << counter << ": " << a.c_str() << " / " << b.c_str();
                ASSERT_EQ(a == b, a.compare(b) == 0) << counter << ": " << a.c_str() << " / " << b.c_str();
                ASSERT_EQ(a != b, !expected);
                // The text form reads b up to its first NUL.
                const String cut(b.c_str());
                // For b = "ab\0c" the text form sees "ab", so an equal a has length 2; the
                // expected value is therefore taken against cut and not b.
                ASSERT_EQ(a == b.c_str(), referenceEqual(a, cut)) << counter << ": " << a.c_str() << " / " << b.c_str();
                ASSERT_EQ(b.c_str() == a, a.compare(cut) == 0);
            }
        }
    }
}

TEST_F(StringCompareTest, stringsWorkAsKeysOfOrderedAndHashedContainers) {
    std::map<String, int> ordered;
    ordered[String("beta")] = 2;
    ordered[String("alpha")] = 1;
    ordered[String("gamma")] = 3;
    ordered[String("alpha")] = 10;
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_STREQ(ordered.begin()->first.c_str(), "alpha");
    EXPECT_EQ(ordered.begin()->second, 10);

    std::unordered_map<String, int> hashed;
    hashed[String("Key")] = 1;
    hashed[String("other")] = 2;
    EXPECT_EQ(hashed.count(String("Key")), 1u);
    EXPECT_EQ(hashed.count(String("key")), 0u);
    // The hash ignores case, so lookups agree with a lowered counter too.
    --String::caseSensitivity;
    // With the counter at 0, "KEY" equals "Key", but it is found only if both hash alike; a
    // case-sensitive hash would usually lead to another bucket.
    EXPECT_EQ(hashed.count(String("KEY")), 1u);
    ++String::caseSensitivity;
    EXPECT_EQ(std::hash<String>()(String("Key")), std::hash<String>()(String("kEY")));
}

TEST(StringSearchTest, findReturnsTheFirstOccurrenceAtOrAfterThePosition) {
    struct Case {
        const char* text;
        const char* pattern;
        std::uint32_t position;
        std::int32_t expected;
    };
    // For "aaab" and "aab" the attempt at 0 fails on its third character, and the search must
    // resume at 1, not behind the characters already matched. An empty pattern gives -1 here,
    // whereas rfind gives a position for it.
    const Case cases[] = {
        {"hello world", "o", 0, 4},
        {"hello world", "o", 5, 7},
        {"hello world", "world", 0, 6},
        {"hello world", "worlds", 0, -1},
        {"hello world", "", 0, -1},
        {"hello world", "h", 1, -1},
        {"aaab", "aab", 0, 1},
        {"abc", "abcd", 0, -1},
        {"abc", "c", 3, -1},
        {"abc", "c", 99, -1},
        {"", "a", 0, -1},
        {"abcabc", "abc", 1, 3},
    };
    for (const Case& c : cases) {
        const String text(c.text);
        EXPECT_EQ(text.find(String(c.pattern), c.position), c.expected) << c.text << " / " << c.pattern;
        EXPECT_EQ(text.findText(c.pattern, c.position), c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(StringSearchTest, findNeverMatchesAPatternRunningPastTheEnd) {
    // "a\0b" compared with the terminator of "xa" would stop at the NULs.
    String pattern("a");
    // Built by appending because a text constructor would end at the NUL. In "xa" the 'a' at 1 and
    // the terminator at 2 equal the first two pattern bytes, though only the 'a' belongs to the
    // text.
    pattern.append(1, '\0');
    pattern.append(1, 'b');
    EXPECT_EQ(String("xa").find(pattern), -1);
}

TEST(StringSearchTest, rfindReturnsTheLastOccurrenceWhollyBeforeEnd) {
    struct Case {
        const char* text;
        const char* pattern;
        std::uint32_t end;
        std::int32_t expected;
    };
    // The end is exclusive and bounds the whole match: in "abcabc" the match at 3 ends at 6, so it
    // counts for end 6 but not for 5, where 0 is returned; with end 2 nothing fits. Overlapping
    // matches count too, so "aa" is last found at 2 in "aaaa".
    const Case cases[] = {
        {"abcabc", "abc", String::npos, 3},
        {"abcabc", "abc", 6, 3},
        {"abcabc", "abc", 5, 0},
        {"abcabc", "abc", 3, 0},
        {"abcabc", "abc", 2, -1},
        {"abcabc", "", 2, 0},
        {"", "", 0, 0},
        {"abcabc", "x", String::npos, -1},
        {"aaaa", "aa", String::npos, 2},
        {"abcabc", "c", String::npos, 5},
        {"abc", "abcd", String::npos, -1},
        {"a\xFF\x80z\xFF\x80", "\xFF\x80", 5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).rfind(String(c.pattern), c.end), c.expected)
            << c.text << " / " << c.pattern << " end " << c.end;
    }
}

TEST(StringSearchTest, rfindRollingHashNeverRejectsATrueMatch) {
    // Long windows of high bytes push the hash through the modulus many times.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::uint32_t length = 1 + next() % 200;
        // About one byte in three is 0x80 to 0x83 and the rest are 'a' to 'c', so near matches are
        // frequent. No byte is NUL, so the pattern passes through c_str below uncut.
        for (std::uint32_t i = 0; i < length; ++i)
            text += static_cast<char>((next() % 3 == 0) ? 0x80 + next() % 4 : 'a' + next() % 3);
        const std::uint32_t patternStart = next() % length;
        // The start is below the length, so length - patternStart is at least 1: the modulo never
        // divides by zero and the pattern is never empty.
        const std::uint32_t patternLength = 1 + next() % (length - patternStart);
        const std::string pattern = text.substr(patternStart, patternLength);
        const std::uint32_t end = next() % (length + 1);
        // std::string::rfind bounds the start of a match, not its end, so the pattern length is
        // subtracted. The check before it keeps the unsigned difference from wrapping, and npos
        // turns into -1 in the cast.
        const std::int32_t expected =
            end < patternLength ? -1 : static_cast<std::int32_t>(text.rfind(pattern, end - patternLength));
        const String s(text.c_str(), static_cast<std::uint32_t>(text.size()));
        ASSERT_EQ(s.rfind(String(pattern.c_str()), end), expected) << "round " << round;
    }
}

TEST(StringSearchTest, characterSetSearchesHonourPositionAndBounds) {
    // The text is 15 characters long: 'k' at 2, 'e' at 3 and 12, '=' at 6, and spaces at 0, 1, 5,
    // 7, 13 and 14.
    const String s("  key = value  ");
    const String space(" ");
    EXPECT_EQ(s.findFirstOf(String("=")), 6);
    EXPECT_EQ(s.findFirstOf(String("ye"), 3), 3);
    EXPECT_EQ(s.findFirstOf(String("#")), -1);
    EXPECT_EQ(s.findFirstOf(space, 15), -1);
    EXPECT_EQ(s.findFirstNotOf(space), 2);
    EXPECT_EQ(s.findFirstNotOf(space, 5), 6);
    EXPECT_EQ(s.findFirstNotOf(String(" keyvalu=")), -1);
    EXPECT_EQ(s.findLastOf(String("e")), 12);
    // Backward searches take the position as an upper limit: from 11 the 'e' at 12 is out of
    // reach, and a limit of 99 is cut to the text.
    EXPECT_EQ(s.findLastOf(String("e"), 11), 3);
    EXPECT_EQ(s.findLastOf(String("k"), 1), -1);
    EXPECT_EQ(s.findLastOf(String(" "), 99), 14);
    EXPECT_EQ(s.findLastNotOf(space), 12);
    EXPECT_EQ(s.findLastNotOf(space, 1), -1);
    EXPECT_EQ(String().findLastOf(space), -1);
    EXPECT_EQ(String().findFirstOf(space), -1);
    EXPECT_EQ(String("\xE9t\xE9").findFirstOf(String("\xE9"), 1), 2);
}

TEST(StringSearchTest, splitKeepsEmptyFieldsBetweenAndAfterSeparators) {
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> expected;
    };
    // Each character of separators splits on its own, and n separators in a text give n + 1
    // fields, empty ones included: "a,,b," has 3 commas and 4 fields. The exception is an empty
    // text, which gives none.
    const Case cases[] = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {",", ",", {"", ""}},
        {",a", ",", {"", "a"}},
        {"a b;c", " ;", {"a", "b", "c"}},
        {"a,b", "", {"a,b"}},
        {"x  y", " ", {"x", "", "y"}},
    };
    for (const Case& c : cases) {
        // The vector starts with an old entry to show that split replaces the contents and does
        // not append to them.
        std::vector<String> parts{String("stale")};
        const std::uint32_t n = String(c.text).split(String(c.separators), parts);
        ASSERT_EQ(n, c.expected.size()) << c.text;
        ASSERT_EQ(parts.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_STREQ(parts[i].c_str(), c.expected[i].c_str()) << c.text << " part " << i;
        }
    }

    // A text with no separator is shared, not copied.
    const String whole("whole");
    std::vector<String> parts;
    whole.split(String(","), parts);
    EXPECT_EQ(parts[0].c_str(), whole.c_str());
}

}  // namespace
