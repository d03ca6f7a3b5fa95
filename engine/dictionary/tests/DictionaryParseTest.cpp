/*
 * Checks the dictionary's text grammar, its ordered table of entries and the lookups on top of it.
 * Parse cases feed a text through parseExact and compare the resulting table, the returned flag
 * and the captured warnings, so a change in tokenizing shows in at least one of the three. Later
 * tests fill tables directly to fix the order of equal keys, exact key comparison, seeded random
 * choice and substitution. The tokenize tests use the same token forms without building entries,
 * so there punctuation is returned as plain tokens.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the table in its own iteration order, which is key order with equal keys as added.
// Expected lists must follow that order rather than the order in the text: "k {=} j 1" is expected
// as j, then k.
Entries entriesOf(const Dictionary& d) {
    Entries out;
    for (const auto& [key, value] : d.entries()) out.emplace_back(key.c_str(), value.c_str());
    return out;
}

/// Parses from a buffer of exactly the text and its terminator, so that a read
/// past the end shows under the address sanitizer.
bool parseExact(Dictionary& d, const std::string& text, const char* path = "p") {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return d.parse(buffer.data(), String(path));
}

struct ParseCase {
    const char* name;
    std::string text;
    Entries expected;
};

TEST(DictionaryParseTest, readsEntriesInEveryLayout) {
    // These texts must parse with a true result and no warning. Escapes are written twice over,
    // once for C++ and once for the dictionary: the source "k a\\tb" is the text k a\tb, whose
    // value holds a real tab.
    const std::vector<ParseCase> cases = {
        {"equals optional", "a = 1 b=2 {c d} = {x y}", {{"a", "1"}, {"b", "2"}, {"c d", "x y"}}},
        {"line comment", "key value // note\nkey2 value2", {{"key", "value"}, {"key2", "value2"}}},
        {"block comments", "/* x */ a /* y\n */ 1 /* unclosed", {{"a", "1"}}},
        {"commas and semicolons separate", "a,1;b;;2", {{"a", "1"}, {"b", "2"}}},
        {"block over two lines", "k = {line one,\nline two}", {{"k", "line one,line two"}}},
        {"carriage return dropped in block", "k {a\r\nb}", {{"k", "ab"}}},
        {"quoted with escaped quote", "k \"a\\\"b\"", {{"k", "a\"b"}}},
        {"bare word escapes", "k a\\tb", {{"k", "a\tb"}}},
        {"quoted escapes", "k \"\\n\\r\\t\\\\\\q\"", {{"k", "\n\r\t\\q"}}},
        {"line break in quotes dropped", "k \"a\nb\"", {{"k", "ab"}}},
        {"quoted key with spaces", "\"my key\" = \"my value\"", {{"my key", "my value"}}},
        {"comment not recognised in quotes", "k \"a//b /*c\"", {{"k", "a//b /*c"}}},
        {"inner braces stay", "k {a {b} c}", {{"k", "a {b} c"}}},
        {"escaped brace does not count", "k {a \\} b}", {{"k", "a } b"}}},
        {"comment removed from block", "k {a // c\n b /* d */}", {{"k", "a  b "}}},
        {"line comment continues a word", "k ab//c\nd", {{"k", "abd"}}},
        {"block comment inside a word", "k ab/*c*/d", {{"k", "abd"}}},
        {"word ends at brace", "k{v}", {{"k", "v"}}},
        {"quoted equals is a value", "k = \"=\" j 1", {{"j", "1"}, {"k", "="}}},
        {"braced equals is a value", "k {=} j 1", {{"j", "1"}, {"k", "="}}},
        {"equals at the end gives an empty value", "k =", {{"k", ""}}},
        {"empty quoted value", "k \"\"", {{"k", ""}}},
        {"only the outer brace open ends the block", "k {abc", {{"k", "abc"}}},
        {"hash inside a word", "a#b 1", {{"a#b", "1"}}},
        // Only the bare '=' and '#' tokens are punctuation: the same texts quoted,
        // braced or escaped are keys like any other.
        {"quoted equals is a key", "\"=\" 1 j 2", {{"=", "1"}, {"j", "2"}}},
        {"braced equals is a key", "{=} = 1 j 2", {{"=", "1"}, {"j", "2"}}},
        {"escaped brace starts a key", "\\{x y j 2", {{"j", "2"}, {"{x", "y"}}},
        {"braced brace starts a key", "{\\{x\\}} = 1 j 2", {{"j", "2"}, {"{x}", "1"}}},
        {"quoted hash is a key", "\"#include\" x j 2", {{"#include", "x"}, {"j", "2"}}},
        {"braced hash is a key", "{#} = {#} j 2", {{"#", "#"}, {"j", "2"}}},
        {"escaped hash is a key", "\\#define x j 2", {{"#define", "x"}, {"j", "2"}}},
        {"trailing backslash escapes nothing", "k \\", {{"k", ""}}},
        {"empty text", "", {}},
        {"only space and comments", "  // c\n /* d */ ", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WarningCapture warnings;
        Dictionary d;
        EXPECT_TRUE(parseExact(d, c.text));
        EXPECT_EQ(entriesOf(d), c.expected);
        EXPECT_EQ(warnings.count(), 0u) << (warnings.count() ? warnings.lines()[0] : "");
    }
}

// A null warning means that none may be reported, which separates the silent failures from the
// reported ones. The kept entries are those completed before the error; nothing is rolled back.
struct ErrorCase {
    const char* name;
    std::string text;
    bool result;
    const char* warning;
    Entries kept;
};

TEST(DictionaryParseTest, reportsSyntaxErrorsAndKeepsWhatItRead) {
    // An empty token in key position is only warned about and skipped, so the parse goes on and
    // answers true. In "{}xa 1" the skip also takes the x, which leaves a as the key. An
    // unexpected "=", an unknown command or an unclosed quote ends the parse with false.
    const std::vector<ErrorCase> cases = {
        {"last key without value", "a 1\nb", false, nullptr, {{"a", "1"}}},
        {"missing closing quote", "a 1 b \"xy", false, "p:1:expected \"", {{"a", "1"}}},
        {"quote ends in backslash", "a \"x\\", false, "p:1:expected \"", {}},
        {"equals as key", "a 1 = 2", false, "p:1: expected token not =", {{"a", "1"}}},
        {"line of error after a comment", "a 1 // c\n= 2", false, "p:2: expected token not =", {{"a", "1"}}},
        {"invalid command", "a 1 #define x\nb 2", false, "p:1: invalid #command: define", {{"a", "1"}}},
        {"command at the end", "#", false, "p:1: invalid #command: ", {}},
        {"include without a name", "#include", false, nullptr, {}},
        {"stray brace is an empty token", "} a 1", true, "p:1: encountered empty token", {{"a", "1"}}},
        {"empty quoted key", "\"\" a 1", true, "p:1: encountered empty token", {{"a", "1"}}},
        {"empty quoted key at the very end", "a 1 \"\"", true, "p:1: encountered empty token", {{"a", "1"}}},
        {"empty block key skips one more character", "{}xa 1", true, "p:1: encountered empty token", {{"a", "1"}}},
        {"value quote unclosed after equals", "a = \"x", false, "p:1:expected \"", {}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WarningCapture warnings;
        Dictionary d;
        EXPECT_EQ(parseExact(d, c.text), c.result);
        if (c.warning != nullptr) {
            EXPECT_TRUE(warnings.contains(c.warning)) << (warnings.count() ? warnings.lines()[0] : "no warning");
        } else {
            EXPECT_EQ(warnings.count(), 0u);
        }
        EXPECT_EQ(entriesOf(d), c.kept);
    }
}

TEST(DictionaryParseTest, unclosedInnerBraceIsFatalWithBothLines) {
    // Turns the fatal report into an exception, so the test can read its text. The first number is
    // the line where the text ran out, the second the line where the outer block was opened.
    testsupport::FatalThrows fatal;
    Dictionary d;
    try {
        parseExact(d, "x 1\nk {a\n{b", "f.cfg");
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& e) {
        EXPECT_NE(e.line().find("f.cfg:3: missing closing brace for opening brace from line: 2"), std::string::npos)
            << e.line();
    }
    EXPECT_EQ(entriesOf(d), (Entries{{"x", "1"}}));
}

// Returning normally lets the caller of the fatal report carry on, which the next test needs to
// reach the parser's own failure path.
int answerFatal(const char*) { return 0; }

TEST(DictionaryParseTest, unclosedInnerBraceFailsTheParseWhenTheReporterReturns) {
    const auto previous = ErrorReporter::fatalReporter().setCallback(&answerFatal);
    Dictionary d;
    const bool result = parseExact(d, "x 1 k {a {b");
    // The callback belongs to a shared reporter, so it is put back before the checks and later
    // tests do not inherit it.
    ErrorReporter::fatalReporter().setCallback(previous);
    EXPECT_FALSE(result);
    EXPECT_EQ(entriesOf(d), (Entries{{"x", "1"}}));
}

TEST(DictionaryParseTest, equalKeysKeepInsertionOrderAndFindAnswersTheFirst) {
    Dictionary d;
    d.insert("x", "1");
    d.insert("a", "0");
    ASSERT_TRUE(parseExact(d, "x = 2 x 3"));
    d.insert("x", "4");

    EXPECT_EQ(entriesOf(d), (Entries{{"a", "0"}, {"x", "1"}, {"x", "2"}, {"x", "3"}, {"x", "4"}}));
    EXPECT_EQ(d.Find("x"), "1");
    std::vector<String> keys;
    keys.push_back("before");
    d.keys(keys);
    // keys appends to the caller's list without clearing it and repeats equal keys: one old
    // element plus one a and four x make six.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], "before");
    EXPECT_EQ(keys[1], "a");
    EXPECT_EQ(keys[5], "x");
}

TEST(DictionaryParseTest, keysCompareExactlyWhateverTheStringCaseSetting) {
    Dictionary d;
    // Added while String comparisons ignore case: still two different keys.
    --String::caseSensitivity;
    d.insert("key", "lower");
    d.insert("Key", "upper");
    // The checks made while the setting is lowered are EXPECT, not ASSERT: an early return here
    // would skip the matching increment and leave case ignored for later tests.
    EXPECT_EQ(d.Find("KEY"), "");
    EXPECT_EQ(d.Find("key"), "lower");
    ++String::caseSensitivity;

    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d.Find("Key"), "upper");
    EXPECT_EQ(d.Find("key"), "lower");
    EXPECT_EQ(d.Find("missing"), "");
    EXPECT_EQ(d.lookup("key"), "lower");
    // Byte order: upper-case letters first.
    EXPECT_EQ(d.entries().begin()->first, "Key");
}

TEST(DictionaryParseTest, findRandomAdvancesTheCallersSeed) {
    Dictionary d;
    d.insert("x", "1");
    d.insert("x", "2");
    d.insert("x", "3");

    // The seed is advanced first and the entry chosen from the new seed, by its index among the
    // equal keys in insertion order. Index 2 is therefore the value 3, and index 0 the value 1.
    std::uint32_t seed = 0;
    // 0 * 214013 + 2531011 = 2531011; (2531011 >> 16) & 32767 = 38; 38 mod 3 = 2.
    EXPECT_EQ(d.FindRandom("x", seed), "3");
    EXPECT_EQ(seed, 2531011u);
    // 2531011 * 214013 + 2531011 mod 2^32 = 505908858; >> 16 & 32767 = 7719; mod 3 = 0.
    EXPECT_EQ(d.FindRandom("x", seed), "1");
    EXPECT_EQ(seed, 505908858u);

    Dictionary two;
    two.insert("x", "1");
    two.insert("x", "2");
    seed = 0;
    EXPECT_EQ(two.FindRandom("x", seed), "1");  // index 38 mod 2 = 0

    // With no entry to choose from, the seed must stay as it was, so a failed lookup does not
    // shift the caller's random sequence.
    seed = 7;
    EXPECT_EQ(d.FindRandom("missing", seed), "");
    EXPECT_EQ(d.FindRandom("", seed), "");
    EXPECT_EQ(seed, 7u);
}

TEST(DictionaryParseTest, substitutionTableRewritesAnswers) {
    Dictionary names;
    names.insert("$n", "Bob");
    names.insert("$t", "$n's");
    Dictionary d;
    d.insert("greet", "hi $n, $t turn");
    d.insert("empty", "");

    EXPECT_EQ(d.Find("greet"), "hi $n, $t turn");
    // The first pass turns the text into "hi Bob, $t turn", the second into "hi Bob, $n's turn".
    // The $n brought in by $t stays, because the pass for that key is already over.
    d.setSubstitution(&names);
    // In the substitution table's key order: "$n" first, then "$t" (whose value is not rewritten again).
    EXPECT_EQ(d.Find("greet"), "hi Bob, $n's turn");
    std::uint32_t seed = 0;
    EXPECT_EQ(d.FindRandom("greet", seed), "hi Bob, $n's turn");
    EXPECT_EQ(d.Find("empty"), "");
    EXPECT_EQ(d.substitute("$t$t"), "$n's$n's");
}

TEST(DictionaryParseTest, tokenizeAnswersTheCountOnlyWhenTheTextEndsAtAToken) {
    std::vector<String> tokens;
    tokens.push_back("old");
    // The list is cleared first, so "old" is gone. "=" and "#" count as tokens like the others
    // here, with no key, value or command meaning.
    EXPECT_EQ(Dictionary::tokenize("a b {c d} \"e f\" = #", tokens), 6u);
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0], "a");
    EXPECT_EQ(tokens[2], "c d");
    EXPECT_EQ(tokens[3], "e f");
    EXPECT_EQ(tokens[4], "=");
    EXPECT_EQ(tokens[5], "#");

    // A trailing space or comment makes the answer 0 although both tokens were stored, so 0 does
    // not mean that the list is empty.
    EXPECT_EQ(Dictionary::tokenize("a b ", tokens), 0u);
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_EQ(Dictionary::tokenize("a b // c", tokens), 0u);
    EXPECT_EQ(Dictionary::tokenize("", tokens), 0u);
    EXPECT_TRUE(tokens.empty());

    // A stray brace is an empty token and is stepped over.
    EXPECT_EQ(Dictionary::tokenize("a } b", tokens), 3u);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1], "");
    EXPECT_EQ(Dictionary::tokenize("}}", tokens), 2u);
}

TEST(DictionaryParseTest, tokenizeReportsWithAnEmptyPathCountingLinesFromZero) {
    testsupport::WarningCapture warnings;
    std::vector<String> tokens;
    EXPECT_EQ(Dictionary::tokenize("a\nb \"c", tokens), 0u);
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(warnings.contains(":1:expected \"")) << (warnings.count() ? warnings.lines()[0] : "");
}

}  // namespace
