/*
 * Checks that formatHelpText fills a format only when its conversions are plain ones that the
 * arguments match in order, and otherwise returns the whole text unchanged.
 */
#include <gtest/gtest.h>

#include "game/gui/HelpFormat.h"

namespace {

TEST(HelpFormatTest, fillsOnlyTheConversionsTheCallerSupplies) {
    struct Case {
        const char* format;
        const char* expected;
    } const cases[] = {
        {"%s: %d/%d HP, slot %d", "Ada: 7/20 HP, slot 3"},
        {"%s (%d%%)", "Ada (7%)"},
        {"%s only", "Ada only"},
        {"no conversion", "no conversion"},
        // Anything the caller did not supply shows the text as it stands.
        {"%d %s", "%d %s"},
        {"%s %d %d %d %s", "%s %d %d %d %s"},
        {"%n%s", "%n%s"},
        {"%x", "%x"},
        {"%5s", "%5s"},
        {"%-d", "%-d"},
        {"%.100s", "%.100s"},
        {"100%", "100%"},
        {"%", "%"},
        {"%s %p", "%s %p"},
    };
    // Each format gets the same four arguments, and spare ones are ignored: "%s only" uses the
    // first and leaves three.
    for (const Case& c : cases) {
        EXPECT_EQ(formatHelpText(String(c.format), {String("Ada"), 7, 20, 3}), String(c.expected)) << c.format;
    }
}

TEST(HelpFormatTest, aTextArgumentIsNeverReadAsAFormat) {
    EXPECT_EQ(formatHelpText(String("[%s]"), {String("%s%n%d")}), String("[%s%n%d]"));
    // The lowest int, written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(formatHelpText(String("%d"), {-2147483647 - 1}), String("-2147483648"));
}

}  // namespace
