// Substitution tables: the answers of Find pass through them, and no table can
// make an answer grow past the cap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "tests/support/RandomText.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::slowReplaceAll;
using testsupport::TestRandom;

using Entry = std::pair<std::string, std::string>;

/// Every entry in key order (byte order, equal keys as added), each replacing
/// all of its key's occurrences in what the entries before it left.
std::string slowSubstitute(std::string text, std::vector<Entry> table) {
    std::stable_sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    for (const auto& [key, value] : table) text = slowReplaceAll(text, key, value);
    return text;
}

std::string chars(const String& s) { return std::string(s.c_str(), s.length()); }

/// Lowers the substitution cap for one test.
class CapScope {
public:
    explicit CapScope(std::uint32_t cap) : previous_(Dictionary::setSubstitutionCap(cap)) {}
    ~CapScope() { Dictionary::setSubstitutionCap(previous_); }
    CapScope(const CapScope&) = delete;
    CapScope& operator=(const CapScope&) = delete;

private:
    std::uint32_t previous_;
};

TEST(DictionarySubstituteTest, answersWhatPlainReplacementInKeyOrderGives) {
    TestRandom random(2024);
    for (int round = 0; round < 1500; ++round) {
        std::vector<Entry> table;
        Dictionary words;
        const std::uint32_t count = random.below(7);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Keys of at least one character: an empty key is never replaced.
            const std::string key = "a" + random.text(2, "ab");
            const std::string value = random.text(4, "abc");
            table.emplace_back(key, value);
            words.insert(String(key.c_str()), String(value.c_str()));
        }
        const std::string text = random.text(24, "abcd");
        Dictionary texts;
        texts.insert("k", String(text.c_str()));
        texts.setSubstitution(&words);

        testsupport::WarningCapture warnings;
        const std::string expected = slowSubstitute(text, table);
        ASSERT_LE(expected.size(), Dictionary::kMaxSubstitutedLength);
        ASSERT_EQ(chars(texts.Find("k")), expected) << "text \"" << text << '"';
        EXPECT_EQ(warnings.count(), 0u);
    }
}

TEST(DictionarySubstituteTest, underASmallCapEntriesThatWouldPassItAreLeftOut) {
    constexpr std::uint32_t cap = 48;
    const CapScope scope(cap);
    TestRandom random(77);
    int roundsCapped = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<Entry> table;
        Dictionary words;
        const std::uint32_t count = random.below(8);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string key = "a" + random.text(1, "ab");
            const std::string value = random.text(6, "ab");
            table.emplace_back(key, value);
            words.insert(String(key.c_str()), String(value.c_str()));
        }
        const std::string text = random.text(60, "ab");

        // Plain replacement in key order, keeping an entry's result only when it fits.
        std::stable_sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
        const std::size_t limit = std::max<std::size_t>(cap, text.size());
        std::string expected = text;
        bool leftOut = false;
        for (const auto& [key, value] : table) {
            std::string replaced = slowReplaceAll(expected, key, value);
            if (replaced.size() <= limit) {
                expected = std::move(replaced);
            } else {
                leftOut = true;
            }
        }
        roundsCapped += leftOut ? 1 : 0;

        Dictionary texts;
        texts.insert("k", String(text.c_str()));
        texts.setSubstitution(&words);
        testsupport::WarningCapture warnings;
        ASSERT_EQ(chars(texts.Find("k")), expected) << "text \"" << text << '"';
        EXPECT_EQ(warnings.count(), leftOut ? 1u : 0u);
    }
    EXPECT_GT(roundsCapped, 100);  // the cap's path was taken often
}

TEST(DictionarySubstituteTest, aDoublingChainStopsAtTheCapWithOneWarning) {
    struct Case {
        const char* name;
        std::vector<Entry> extra;  // entries after the chain's key in key order
        char expectedChar;
        std::uint32_t expectedLength;
    };
    const std::uint32_t cap = Dictionary::kMaxSubstitutedLength;
    const std::vector<Case> cases = {
        // Twenty doublings of one character reach the cap exactly; the other twenty are left out.
        {"chain alone", {}, 'a', cap},
        // Entries after the ones left out still apply when they fit.
        {"then a shrinking entry", {{"aa", "b"}}, 'b', cap / 2},
        {"then a growing entry", {{"aa", "bbb"}}, 'a', cap},
    };
    for (const Case& c : cases) {
        Dictionary words;
        for (int i = 0; i < 40; ++i) words.insert("a", "aa");
        for (const auto& [key, value] : c.extra) words.insert(String(key.c_str()), String(value.c_str()));
        Dictionary texts;
        texts.insert("title", "a");
        texts.setSubstitution(&words);

        testsupport::WarningCapture warnings;
        const String answer = texts.Find("title");
        EXPECT_EQ(answer.length(), c.expectedLength) << c.name;
        EXPECT_EQ(chars(answer), std::string(c.expectedLength, c.expectedChar)) << c.name;
        ASSERT_EQ(warnings.count(), 1u) << c.name;
        EXPECT_TRUE(warnings.contains("longer than 1048576 characters")) << warnings.lines()[0];

        std::uint32_t seed = 0;
        EXPECT_EQ(texts.FindRandom("title", seed).length(), c.expectedLength) << c.name;
        EXPECT_EQ(warnings.count(), 2u) << c.name;
    }
}

TEST(DictionarySubstituteTest, aTextFoundLongerThanTheCapIsStillFilteredWithoutGrowing) {
    Dictionary words;
    words.insert("x", "y");
    words.insert("z", "zz");
    Dictionary texts;
    std::string longText(Dictionary::kMaxSubstitutedLength + 10, 'x');
    longText.back() = 'z';
    texts.insert("long", String(longText.c_str()));
    texts.setSubstitution(&words);

    testsupport::WarningCapture warnings;
    std::string expected(longText.size(), 'y');
    expected.back() = 'z';
    EXPECT_EQ(chars(texts.Find("long")), expected);
    EXPECT_EQ(warnings.count(), 1u);
}

}  // namespace

TEST(DictionarySubstituteTest, applyEntriesReplacesThroughTheTablesOwnKeys) {
    struct Case {
        const char* name;
        std::vector<Entry> table;
        const char* text;
        const char* expected;
        std::uint32_t warnings;
    };
    const std::uint32_t cap = 24;
    const CapScope scope(cap);
    const std::vector<Case> cases = {
        {"no entries", {}, "a darn text", "a darn text", 0},
        {"a key inside a word", {{"darn", "****"}}, "undarnable", "un****able", 0},
        // "darn" sorts before "darned": the shorter key goes first and the longer no longer matches.
        {"one key contains the other", {{"darned", "blessed"}, {"darn", "dang"}}, "darned", "danged", 0},
        {"the contained key second", {{"ab", "X"}, {"abc", "Y"}}, "abc", "Xc", 0},
        // Growing past the cap leaves that entry out, the next one still applies.
        {"growth past the cap", {{"a", "aaaaaaaaaa"}, {"b", "c"}}, "aaab", "aaac", 1},
    };
    for (const Case& c : cases) {
        Dictionary filter;
        for (const auto& [key, value] : c.table) filter.insert(String(key.c_str()), String(value.c_str()));
        testsupport::WarningCapture warnings;
        EXPECT_EQ(chars(filter.applyEntries(String(c.text))), c.expected) << c.name;
        EXPECT_EQ(warnings.count(), c.warnings) << c.name;
        // A table that filters through this one answers the same.
        Dictionary texts;
        texts.setSubstitution(&filter);
        EXPECT_EQ(chars(texts.substitute(String(c.text))), c.expected) << c.name;
    }
}
