/*
 * Checks that typed configuration texts such as Integer3(1, 2, 3), points and names are read
 * strictly. The table-driven tests start each value from a known sentinel, call the reader, then
 * compare both its answer and the value left behind. The last test first sends the texts through
 * Dictionary::parse, because the dictionary's own separators decide how much of a value reaches
 * the reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dictionary/ConfigValues.h"
#include "engine/dictionary/Dictionary.h"

namespace {

std::string plain(const String& s) { return std::string(s.c_str(), s.length()); }

TEST(ConfigValuesTest, integer3NeedsTheTypeWordPunctuationAndThreeNumbers) {
    struct Case {
        const char* value;
        bool read;
        Integer3 result;
    };
    // Serves as both the starting value and the expected result of a failed read, so a reader that
    // stored the first numbers before failing on the third would be caught.
    const Integer3 untouched(-7, -7, -7);
    // Prefixes choose the base, so 0x10 reads as 16 and 010 as octal 8. Words after the closing
    // parenthesis do not matter, but a missing parenthesis or comma does.
    const Case cases[] = {
        {"Integer3(300, 20, 30)", true, {300, 20, 30}},
        {"  Integer3 ( -1 ,2,\t3 ) trailing words", true, {-1, 2, 3}},
        {"Integer3(0x10, 010, 3)", true, {16, 8, 3}},
        {"Integer3(1, 2)", false, untouched},
        {"Integer3(1 2 3)", false, untouched},
        {"integer3(1, 2, 3)", false, untouched},
        {"Integer3(1, 2, 3", false, untouched},
        {"Integer3(a, 2, 3)", false, untouched},
        {"Integer3", false, untouched},
        {"", false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Integer3 value = untouched;
        EXPECT_EQ(configvalues::readInteger3(String(c.value), value), c.read);
        EXPECT_EQ(value, c.result);
    }
}

TEST(ConfigValuesTest, pointNeedsTwoNumbers) {
    struct Case {
        const char* value;
        bool read;
        Point result;
    };
    const Case cases[] = {
        {"Point(5, -6)", true, {5, -6}},   {"Point (5,6)x", true, {5, 6}},       {"Point(5)", false, {9, 9}},
        {"Point(5, 6, 7)", false, {9, 9}}, {"Integer3(5, 6, 7)", false, {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Point value(9, 9);
        EXPECT_EQ(configvalues::readPoint(String(c.value), value), c.read);
        EXPECT_EQ(value, c.result);
    }
}

TEST(ConfigValuesTest, aNameIsOneWordOrAQuotedText) {
    String name("before");
    EXPECT_TRUE(configvalues::readName(String("  glass rest"), name));
    EXPECT_EQ(plain(name), "glass");
    EXPECT_TRUE(configvalues::readName(String("\"metal thin\""), name));
    EXPECT_EQ(plain(name), "metal thin");
    EXPECT_FALSE(configvalues::readName(String(""), name));
    EXPECT_FALSE(configvalues::readName(String("   "), name));
    // Both failed reads left the earlier answer in place.
    EXPECT_EQ(plain(name), "metal thin");
}

TEST(ConfigValuesTest, onlyBracedOrQuotedValuesSurviveTheDictionary) {
    Dictionary config;
    // The parse still succeeds with the unbraced value: c receives "Integer3(1", and the remaining
    // words "2" and "3)" form an entry of their own.
    ASSERT_TRUE(config.parse("a = {Integer3(300, 20, 30)}\nb = \"Point(1, 2)\"\nc = Integer3(1, 2, 3)\n", "cfg"));
    Integer3 box;
    Point foot;
    EXPECT_TRUE(configvalues::readInteger3(config.Find("a"), box));
    EXPECT_TRUE(configvalues::readPoint(config.Find("b"), foot));
    // Unbraced, the value is cut at its first comma.
    EXPECT_FALSE(configvalues::readInteger3(config.Find("c"), box));
    EXPECT_EQ(box, Integer3(300, 20, 30));
    EXPECT_EQ(foot, Point(1, 2));
}

}  // namespace
