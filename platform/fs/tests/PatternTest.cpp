/*
 * Checks three string rules that need no files: matching names against wildcards, ordering names,
 * and splitting a drive path into letter and rest. Two tests walk a table of cases and print the
 * failing input; the third sorts a list and compares the whole order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fs/Fs.h"

namespace {

TEST(PatternTest, followsTheWindowsRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // A final ".*" may match nothing, so "readme" fits "readme.*" but "readmefile" does not. A
    // star must be able to try again: in "mississippi", "*sip*" first meets "sis" and fits only at
    // the later "sip".
    const Case cases[] = {
        {"a.txt", "*.*", true},
        {"noextension", "*.*", true},
        {".hidden", "*.*", true},
        {"a.b.c", "*.*", true},
        {"ABC.QEL", "*.qel", true},
        {"abc.qel", "*.QEL", true},
        {"x.qelx", "*.qel", false},
        {"a.qel.bak", "*.qel", false},
        {"qel", "*.qel", false},
        {"a", "?", true},
        {"ab", "?", false},
        {"", "?", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abd", "a*c", false},
        {"aXbXc", "a*b*c", true},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*x*", false},
        {"readme", "readme.*", true},
        {"README.TXT", "readme.*", true},
        {"readmefile", "readme.*", false},
        {"anything", "", true},
        {"same", "same", true},
        {"Same", "sAME", true},
        {"same", "sam", false},
        {"a*b", "a*b", true},
        {"tile_01.til", "tile_??.til", true},
        {"tile_1.til", "tile_??.til", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::matchesPattern(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
    }
}

TEST(PatternTest, namesSortAsUpperCaseThenByBytes) {
    std::vector<std::string> names = {"b", "_x", "a", "C", "A", "ab", "a_b", "B10", "b2"};
    // "A" and "a" are equal in upper case, so their bytes decide, 65 before 97. Without that
    // second step std::sort could leave them in either order.
    std::sort(names.begin(), names.end(), platform::lessByName);
    // '_' sorts after the letters, as it does among upper-case names.
    const std::vector<std::string> expected = {"A", "a", "ab", "a_b", "b", "B10", "b2", "C", "_x"};
    EXPECT_EQ(names, expected);
}

TEST(PatternTest, drivePathsSplitIntoLetterAndRest) {
    struct Case {
        const char* path;
        bool ok;
        char letter;
        const char* rest;
    };
    const Case cases[] = {
        {"/c:/qel.cfg", true, 'C', "qel.cfg"},
        {"c:/a/b", true, 'C', "a/b"},
        {"/D:", true, 'D', ""},
        {"e:", true, 'E', ""},
        {"/z://x", true, 'Z', "x"},
        {"c:x", true, 'C', "x"},
        {"x/c:/y", false, 0, ""},
        {"/1:/y", false, 0, ""},
        {"/", false, 0, ""},
        {"", false, 0, ""},
        {"core/x", false, 0, ""},
        {"//c:/x", false, 0, ""},
    };
    for (const Case& c : cases) {
        char letter = 0;
        std::string rest;
        EXPECT_EQ(platform::splitDrivePath(c.path, letter, rest), c.ok) << c.path;
        // Nothing is expected of the letter and the rest after a refusal.
        if (c.ok) {
            EXPECT_EQ(letter, c.letter) << c.path;
            EXPECT_EQ(rest, c.rest) << c.path;
        }
    }
}

}  // namespace
