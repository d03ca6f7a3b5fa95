// Edits: the core replace, its in-place and reallocating paths, and the edits built on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/string/String.h"
#include "engine/string/tests/StringRepProbe.h"
#include "tests/support/RandomText.h"

namespace {

using testsupport::slowReplaceAll;
using testsupport::TestRandom;

// These tests edit a String and compare the outcome with a literal, or with the plain scan of
// slowReplaceAll for generated texts. Beyond the characters they check where the text lives: an
// unchanged c_str() means the edit stayed in its block, the capacity shows how a new block was
// sized, and isSharedEmpty shows that an emptied string went back to the common empty
// representation. Copies share one block, so several tests hold a second String to force an edit
// out of it. The helper here reads length() characters, so it also sees what follows an embedded
// NUL, where EXPECT_STREQ stops.
std::string bytes(const String& s) { return std::string(s.c_str(), s.length()); }

TEST(StringEditTest, replaceCoversRemovalInsertionAndClipping) {
    struct Case {
        const char* text;
        std::uint32_t at;
        std::uint32_t removeCount;
        const char* source;
        std::uint32_t sourcePosition;
        std::uint32_t sourceCount;
        const char* expected;
    };
    // Positions and counts are clipped, not rejected. Removing 99 characters from position 1 of
    // "abcdef" takes the five that are there, and {2, 1, "0123456", 2, 3} takes out "c" and puts
    // in "234", three characters from source position 2.
    const Case cases[] = {
        {"abcdef", 2, 2, "XYZ", 0, String::npos, "abXYZef"},
        {"abcdef", 0, 0, "XY", 0, String::npos, "XYabcdef"},
        {"abcdef", 6, 0, "XY", 0, String::npos, "abcdefXY"},
        {"abcdef", 1, 99, "XY", 0, String::npos, "aXY"},
        {"abcdef", 1, 3, "", 0, String::npos, "aef"},
        {"abcdef", 2, 1, "0123456", 2, 3, "ab234def"},
        {"abcdef", 2, 1, "0123456", 5, 99, "ab56def"},
        {"abcdef", 2, 1, "0123", 9, 1, "abdef"},            // source position past its end inserts nothing
        {"abcdef", 9, 0, "X", 0, String::npos, "abcdefX"},  // a position past the end is the end
        {"", 0, 0, "new", 0, String::npos, "new"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        const char* at = s.replace(c.at, c.removeCount, String(c.source), c.sourcePosition, c.sourceCount);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " at " << c.at;
        EXPECT_EQ(s.length(), std::strlen(c.expected));
        // The answer points at the edit inside the current text, so it is compared with c_str() as
        // read after the edit, which may have moved the text. The position is clipped here as
        // well: 9 in "abcdef" answers c_str() + 6.
        EXPECT_EQ(at, s.c_str() + std::min<std::uint32_t>(c.at, std::strlen(c.text)));
    }
}

TEST(StringEditTest, privateStringWithRoomIsEditedInPlace) {
    String s("abc");
    s.reserve(10);
    // Taken after reserve, which may itself move the text. From here the length goes 6, 7, 6, so
    // the capacity of 10 is never passed and no edit has cause to leave the block.
    const char* before = s.c_str();
    s.append(String("def"));
    s.insert(0, String(">"));
    s.erase(1, 1);
    EXPECT_EQ(s.c_str(), before);
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_STREQ(s.c_str(), ">bcdef");
}

TEST(StringEditTest, appendInRoomTakesOnlyAPrivateTextWithRoom) {
    struct Case {
        const char* name;
        std::uint32_t reserve;
        bool shared;
        const char* added;
        bool taken;
    };
    // Capacity counts characters without the terminator: "abc" plus "def" fits a capacity of 6
    // exactly, and 5 is one short. Adding nothing succeeds even when the block is full.
    const Case cases[] = {
        {"room to spare", 10, false, "de", true},   {"exactly the room", 6, false, "def", true},
        {"one byte short", 5, false, "def", false}, {"shared", 10, true, "de", false},
        {"nothing added", 3, false, "", true},
    };
    for (const Case& c : cases) {
        String s("abc");
        s.reserve(c.reserve);
        // In the shared case this holds a second reference to the block of s, which alone must
        // make the call refuse, since there is room for "de". Otherwise it is an unrelated empty
        // string and s stays private.
        const String other = c.shared ? s : String();
        const char* before = s.c_str();
        const auto count = static_cast<std::uint32_t>(std::strlen(c.added));
        EXPECT_EQ(s.appendInRoom(c.added, count), c.taken) << c.name;
        // Holds for both answers: text that is taken goes into the same block, and a refusal
        // neither moves nor changes the string.
        EXPECT_EQ(s.c_str(), before) << c.name;
        EXPECT_EQ(bytes(s), c.taken ? std::string("abc") + c.added : std::string("abc")) << c.name;
        EXPECT_EQ(s.c_str()[s.length()], '\0') << c.name;
        if (c.shared) {
            EXPECT_EQ(bytes(other), "abc") << c.name;
        }
    }
    // An empty string rests on the shared empty representation, which must not be written, so even
    // one character is refused and the string stays where it was.
    String empty;
    EXPECT_FALSE(empty.appendInRoom("x", 1));
    EXPECT_TRUE(stringtest::isSharedEmpty(empty));
}

TEST(StringEditTest, appendingToAPrivateStringDoublesItsCapacity) {
    String s("a");
    // One entry for each append, for lengths 2 to 9. The capacity doubles only when the new length
    // passes it: length 3 turns 2 into 4, length 5 turns 4 into 8, and length 9 turns 8 into 16.
    const std::uint32_t expected[] = {2, 4, 4, 8, 8, 8, 8, 16};
    for (const std::uint32_t capacity : expected) {
        s.append(1, 'x');
        EXPECT_EQ(s.capacity(), capacity) << "length " << s.length();
    }
    EXPECT_STREQ(s.c_str(), "axxxxxxxx");
}

TEST(StringEditTest, aCopyForcedBySharingKeepsTheCapacityWhenTheTextFits) {
    // Copy, edit the copy, assign it back: the way an edit box handles each
    // key. Doubling on every sharing copy grew the block to 2 GiB in 30 rounds.
    String text("abcdefgh");
    text.reserve(16);
    for (int round = 0; round < 64; ++round) {
        String copy(text);
        // The copy shares the block of text, so this edit must allocate. One character replaces
        // one and round % 8 stays inside the text, so the length remains 8 and nothing calls for
        // more room.
        copy.replace(static_cast<std::uint32_t>(round % 8), 1, String("x"));
        // Hands the block chosen by the edit on to the next round, so any growth would add up from
        // round to round.
        text = copy;
        ASSERT_EQ(text.capacity(), 16u) << "round " << round;
    }
    // Growing past the capacity still doubles it, shared or not.
    String shared(text);
    // 8 + 10 = 18 characters pass the capacity of 16, so the new block gets 32.
    shared.append(String("0123456789"));
    EXPECT_EQ(shared.capacity(), 32u);
    EXPECT_EQ(text.length(), 8u);
}

TEST(StringEditTest, sourceInsideTheTargetIsCopiedBeforeTheEdit) {
    String doubled("abc");
    doubled.append(doubled);
    EXPECT_STREQ(doubled.c_str(), "abcabc");

    // Even with room to spare, a source inside the string forces a new block.
    String roomy("abcd");
    roomy.reserve(32);
    // Inserts "abc" after the first "a". The 7 characters would fit in 32, yet the capacity
    // becomes 64, because the new block is sized by doubling. Shifting the tail in place would
    // overwrite source characters before they were read.
    roomy.insert(1, roomy, 0, 3);
    EXPECT_STREQ(roomy.c_str(), "aabcbcd");
    EXPECT_EQ(roomy.capacity(), 64u);

    String replaced("0123456789");
    replaced.replace(0, 4, replaced, 6, 4);
    EXPECT_STREQ(replaced.c_str(), "6789456789");
}

TEST(StringEditTest, erasingEverythingGivesTheSharedEmptyRepresentation) {
    // Other empty strings may hold references to this representation, so the test compares the
    // change in the count and not its absolute value.
    const std::int32_t before = String::emptyRep.rep.refCount;
    String s("abc");
    s.erase(0);
    EXPECT_TRUE(stringtest::isSharedEmpty(s));
    EXPECT_EQ(String::emptyRep.rep.refCount, before + 1);

    String replaced("abc");
    replaced.replace(0, 3, String());
    EXPECT_TRUE(stringtest::isSharedEmpty(replaced));

    const String original("abc");
    String copy(original);
    copy.erase(0, 3);
    EXPECT_TRUE(stringtest::isSharedEmpty(copy));
    // The emptied copy has given up its share of the block, which leaves the original as its sole
    // owner.
    EXPECT_EQ(original.referenceCount(), 1);
}

TEST(StringEditTest, eraseAndResizeClipAndFill) {
    String s("abcdef");
    s.erase(4);
    EXPECT_STREQ(s.c_str(), "abcd");
    s.erase(1, 2);
    EXPECT_STREQ(s.c_str(), "ad");
    // Growing fills only the new places: "ad" gets three dots. Resizing to the present length
    // changes nothing, and resizing to 0 ends in the shared empty representation, as erasing does.
    s.resize(5, '.');
    EXPECT_STREQ(s.c_str(), "ad...");
    s.resize(1, '.');
    EXPECT_STREQ(s.c_str(), "a");
    s.resize(1, '.');
    EXPECT_STREQ(s.c_str(), "a");
    s.resize(0, '.');
    EXPECT_TRUE(stringtest::isSharedEmpty(s));
}

TEST(StringEditTest, replaceAllReplacesEveryOccurrenceWithoutRescanning) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    // Matches are taken from left to right and do not overlap, so "aaaa" holds "aa" at 0 and 2 and
    // gives "bb".
    const Case cases[] = {
        {"a.b.c", ".", "/", "a/b/c"},
        {"aaa", "a", "aa", "aaaaaa"},  // the replacement holds the pattern: no endless loop
        {"aaaa", "aa", "b", "bb"},
        {"abcabc", "abc", "", ""},
        {"path\\to\\file", "\\", "/", "path/to/file"},
        {"nothing here", "xyz", "!", "nothing here"},
        {"keep", "", "x", "keep"},  // an empty pattern does nothing
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        String s(c.text);
        s.replaceAll(String(c.pattern), String(c.replacement));
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " / " << c.pattern;
    }

    String self("abab");
    // The pattern is the very string being rewritten, so its characters must stay readable until
    // the search is over.
    self.replaceAll(self, String("x"));
    EXPECT_STREQ(self.c_str(), "x");
}

TEST(StringEditTest, replaceAllAgreesWithAPlainScanOnRandomTexts) {
    // A fixed seed makes a failing round repeatable. The small alphabets make matches frequent,
    // and a replacement can itself contain the pattern.
    TestRandom random(12345);
    for (int round = 0; round < 4000; ++round) {
        const std::string text = random.text(40, "aab.");
        const std::string pattern = random.text(3, "ab.");
        const std::string replacement = random.text(5, "abX");
        String s(text.c_str());
        const String shared(s);
        s.replaceAll(String(pattern.c_str()), String(replacement.c_str()));
        ASSERT_EQ(bytes(s), slowReplaceAll(text, pattern, replacement))
            << '"' << text << "\" / \"" << pattern << "\" / \"" << replacement << '"';
        EXPECT_EQ(bytes(shared), text);  // a copy sharing the text keeps it
        if (s.empty()) {
            EXPECT_TRUE(stringtest::isSharedEmpty(s));
        }
    }

    // Many occurrences in a long text: each one is replaced once, in one pass.
    std::string longText;
    // 262144 repeats make 786432 characters. Each "." becomes two characters, so the result has
    // 1048576.
    for (int i = 0; i < (1 << 18); ++i) longText += "ab.";
    String s(longText.c_str());
    s.replaceAll(String("."), String("<>"));
    EXPECT_EQ(bytes(s), slowReplaceAll(longText, ".", "<>"));
}

TEST(StringEditTest, replaceAllWithinLeavesTheTextWhenTheResultWouldPassTheLimit) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        std::uint32_t limit;
        bool fits;
        const char* expected;
    };
    // The limit applies to the length of the result. In "abab" two matches each grow by 2, so 4 +
    // 4 = 8 passes a limit of 8 and fails 7, which must leave the text untouched.
    const Case cases[] = {
        {"abab", "a", "xyz", 8, true, "xyzbxyzb"},  // exactly the limit
        {"abab", "a", "xyz", 7, false, "abab"},
        {"abab", "ab", "", 0, true, ""},
        {"aaaa", "a", "", 2, true, ""},       // shrinking below the limit from above it
        {"aaaa", "b", "", 2, false, "aaaa"},  // no occurrence: the text itself is over
        {"aaaa", "b", "", 4, true, "aaaa"},
        {"abc", "", "x", 3, true, "abc"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.replaceAllWithin(String(c.pattern), String(c.replacement), c.limit), c.fits) << c.text;
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
    }
}

TEST(StringEditTest, concatenationLeavesItsOperandsUnchanged) {
    const String left("left");
    const String right("right");
    EXPECT_STREQ(concatStrings(left, right).c_str(), "leftright");
    EXPECT_STREQ(concatCStringString("c-", right).c_str(), "c-right");
    EXPECT_STREQ(concatStringCString(left, "-c").c_str(), "left-c");
    EXPECT_STREQ((left + "/" + right).c_str(), "left/right");
    EXPECT_STREQ(left.c_str(), "left");
    // The results have their own blocks, so no reference to the text of left outlives them. A null
    // C string, tried next, counts as empty.
    EXPECT_EQ(left.referenceCount(), 1);
    EXPECT_STREQ(concatStringCString(left, nullptr).c_str(), "left");
}

TEST(StringEditTest, substrStopsAtAnEmbeddedNulWhileFromSubstringKeepsIt) {
    String s("ab");
    // A literal with a NUL inside would be cut there by the constructor, so the five characters
    // are put together by appending.
    s.append(1, '\0');
    s.append(String("cd"));
    ASSERT_EQ(s.length(), 5u);
    EXPECT_EQ(bytes(String::fromSubstring(s, 1, 3)), std::string("b\0c", 3));
    EXPECT_STREQ(s.substr(0).c_str(), "ab");
    EXPECT_EQ(s.substr(0).length(), 2u);
    EXPECT_STREQ(String("abcdef").substr(2, 2).c_str(), "cd");
    EXPECT_STREQ(String("abcdef").substr(3).c_str(), "def");
}

TEST(StringEditTest, copyWritesUpToCountCharactersAndNoTerminator) {
    const String s("abcdef");
    char buffer[8];
    // The filler shows which bytes were written: after three characters the fourth is still "#",
    // so no terminator was added.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(s.copy(buffer, 3, 2), 3u);
    EXPECT_EQ(std::string(buffer, 4), "cde#");
    EXPECT_EQ(s.copy(buffer, 10, 4), 2u);
    EXPECT_EQ(s.copy(buffer, 10, 6), 0u);
    EXPECT_EQ(s.copy(buffer, 10, 60), 0u);
}

TEST(StringEditTest, writingOneCopyThroughEditsNeverShowsInTheOthers) {
    const String original("shared text");
    // Five strings now share one block. Each edit must move its own string away first, and the
    // final reference count of 1 confirms that all four have left.
    String a(original), b(original), c(original), d(original);
    a.append(String("!"));
    b.insert(0, String(">"));
    c.erase(0, 7);
    d.replaceAll(String("t"), String("T"));
    EXPECT_STREQ(original.c_str(), "shared text");
    EXPECT_STREQ(a.c_str(), "shared text!");
    EXPECT_STREQ(b.c_str(), ">shared text");
    EXPECT_STREQ(c.c_str(), "text");
    EXPECT_STREQ(d.c_str(), "shared TexT");
    EXPECT_EQ(original.referenceCount(), 1);
}

}  // namespace
