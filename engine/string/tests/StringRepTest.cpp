// Representation sharing: the empty representation, copy-on-write and capacities.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/string/String.h"
#include "engine/string/tests/StringRepProbe.h"

namespace {

// The static empty representation keeps a count of the strings using it, so a test compares the
// count before and after instead of expecting a fixed number.
std::int32_t emptyCount() { return String::emptyRep.rep.refCount; }

TEST(StringRepTest, emptyStringsShareTheStaticRepresentationAndCountIt) {
    // Read first because other empty strings alive in the process may also hold references; only
    // the difference is meaningful.
    const std::int32_t before = emptyCount();
    {
        const String byDefault;
        const String fromNull(nullptr);
        const String fromEmptyText("");
        // A count of zero gives an empty string although the text is not empty, and a null or
        // empty text stays empty whatever range is asked, so all six end up on the static
        // representation.
        const String withCountZero("abc", 0u);
        const String nullWithRange(nullptr, 1u, 2u);
        const String emptyWithRange("", 0u, 5u);
        for (const String* s :
             {&byDefault, &fromNull, &fromEmptyText, &withCountZero, &nullWithRange, &emptyWithRange}) {
            EXPECT_TRUE(stringtest::isSharedEmpty(*s));
            EXPECT_EQ(s->length(), 0u);
            EXPECT_EQ(s->capacity(), 0u);
            EXPECT_STREQ(s->c_str(), "");
        }
        EXPECT_EQ(emptyCount(), before + 6);
    }
    EXPECT_EQ(emptyCount(), before);
}

TEST(StringRepTest, constructionFromTextTakesExactlyTheCharactersAsked) {
    const String whole("hello");
    EXPECT_STREQ(whole.c_str(), "hello");
    EXPECT_EQ(whole.length(), 5u);
    EXPECT_EQ(whole.capacity(), 5u);
    EXPECT_EQ(whole.referenceCount(), 1);

    const String counted("hello", 3u);
    EXPECT_STREQ(counted.c_str(), "hel");
    EXPECT_EQ(counted.capacity(), 3u);

    // A counted buffer needs no terminator.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_STREQ(String(unterminated, 3u).c_str(), "xyz");
}

TEST(StringRepTest, rangeConstructorClipsPositionAndCount) {
    struct Case {
        const char* text;
        std::uint32_t position;
        std::uint32_t count;
        const char* expected;
    };
    // The count is cut to what remains after the position: for "abcdef" at 4 with count 10, 6 - 4
    // = 2 characters are left, giving "ef". A position at or past the length, such as 6 or 99,
    // gives an empty string rather than an error, and npos takes the rest.
    const Case cases[] = {
        {"abcdef", 2, 3, "cde"},
        {"abcdef", 2, String::npos, "cdef"},
        {"abcdef", 4, 10, "ef"},
        {"abcdef", 6, 1, ""},
        {"abcdef", 99, 1, ""},
        {"abcdef", 0, 0, ""},
        {"abcdef", 0, String::npos, "abcdef"},
    };
    for (const Case& c : cases) {
        const String s(c.text, c.position, c.count);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " at " << c.position << " count " << c.count;
        EXPECT_EQ(s.capacity(), std::strlen(c.expected));
    }
}

TEST(StringRepTest, copyingSharesAndChangingTheCopyLeavesTheOriginal) {
    const String original("hello");
    String copy(original);
    EXPECT_EQ(copy.c_str(), original.c_str());
    EXPECT_EQ(original.referenceCount(), 2);

    // Appending needs 6 characters while the shared block holds 5, so the copy moves to a block of
    // its own and drops its reference; both counts return to 1.
    copy.append("!");
    EXPECT_STREQ(original.c_str(), "hello");
    EXPECT_STREQ(copy.c_str(), "hello!");
    EXPECT_EQ(original.referenceCount(), 1);
    EXPECT_EQ(copy.referenceCount(), 1);
    // The copy had to grow past the old capacity, so it doubles.
    EXPECT_EQ(copy.capacity(), 10u);

    String longer(original);
    // Twice the old capacity would be 10, but 5 + 20 = 25 characters are needed, so the block is
    // sized to the need instead.
    longer.append("0123456789abcdefghij");
    EXPECT_EQ(longer.length(), 25u);
    EXPECT_EQ(longer.capacity(), 25u);
}

TEST(StringRepTest, writeAccessAndCaseConversionDetachFromASharedRepresentation) {
    const String original("Mixed Case");
    String written(original);
    // The mutable operator must detach before it hands out the reference, because it cannot see
    // the write that follows; otherwise the original would change too.
    written[0] = 'm';
    EXPECT_STREQ(original.c_str(), "Mixed Case");
    EXPECT_STREQ(written.c_str(), "mixed Case");
    EXPECT_EQ(written.capacity(), written.length());

    String lower(original);
    // toLower and toUpper change the string itself and return its text, so they detach first;
    // lowered leaves its object alone and returns a new string.
    EXPECT_STREQ(lower.toLower(), "mixed case");
    String upper(original);
    EXPECT_STREQ(upper.toUpper(), "MIXED CASE");
    EXPECT_STREQ(original.c_str(), "Mixed Case");
    EXPECT_STREQ(original.lowered().c_str(), "mixed case");
    EXPECT_STREQ(original.c_str(), "Mixed Case");
    EXPECT_TRUE(String().lowered().empty());

    // Only ASCII letters change.
    String bytes("\xC9t\xE9 1-Z");
    EXPECT_STREQ(bytes.toLower(), "\xC9t\xE9 1-z");

    // Neither writing past the text nor converting an empty string touches the shared empty representation.
    String none;
    // Index 0 equals the length here, so the access is allowed, yet the write must not land in the
    // static block that the empty strings share. The 'x' is not kept: reading the index again
    // gives NUL.
    none[0] = 'x';
    EXPECT_EQ(String::emptyRep.text[0], '\0');
    EXPECT_EQ(none[0], '\0');
    EXPECT_TRUE(stringtest::isSharedEmpty(none));
    EXPECT_THROW(none[1] = 'x', std::out_of_range);
    EXPECT_THROW(written[written.length() + 1] = 'x', std::out_of_range);
    String empty;
    EXPECT_STREQ(empty.toUpper(), "");
    EXPECT_TRUE(stringtest::isSharedEmpty(empty));
}

TEST(StringRepTest, mutableAccessReadsTheTerminator) {
    // Loops that stop at the NUL read s[s.length()] through the mutable operator too.
    String text("ab");
    EXPECT_EQ(text[text.length()], '\0');
    String empty;
    EXPECT_EQ(empty[0], '\0');
    EXPECT_TRUE(stringtest::isSharedEmpty(empty));
    std::uint32_t n = 0;
    while (text[n] != '\0') ++n;
    EXPECT_EQ(n, 2u);
    // A shared text is copied first, as for any mutable access.
    String shared(text);
    // Even reading the terminator goes through the mutable operator, so this line gives shared a
    // block of its own.
    EXPECT_EQ(shared[shared.length()], '\0');
    EXPECT_NE(shared.c_str(), text.c_str());
}

TEST(StringRepTest, readAccessDoesNotDetach) {
    const String original("abc");
    const String copy(original);
    EXPECT_EQ(copy[1], 'b');
    EXPECT_EQ(copy.c_str(), original.c_str());
}

TEST(StringRepTest, assignmentSharesAndSelfAssignmentIsSafe) {
    String a("first");
    const String b("second");
    a = b;
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(b.referenceCount(), 2);

    String self("self");
    const String& alias = self;
    // Releasing the old representation before taking the new one would free the text here, since
    // both are the same block with a count of 1.
    self = alias;
    EXPECT_STREQ(self.c_str(), "self");
    EXPECT_EQ(self.referenceCount(), 1);

    a.assignText("text");
    EXPECT_STREQ(a.c_str(), "text");
    EXPECT_EQ(b.referenceCount(), 1);
}

TEST(StringRepTest, assignRangeSharesTheWholeAndCopiesAPart) {
    const String source("abcdef");
    String whole;
    whole.assign(source, 0, String::npos);
    EXPECT_EQ(whole.c_str(), source.c_str());

    String part("xyz");
    part.assign(source, 2, 3);
    EXPECT_STREQ(part.c_str(), "cde");
    part.assign(source, 4, 100);
    EXPECT_STREQ(part.c_str(), "ef");

    // A part of itself: the source lies inside the target.
    String inner("abcdef");
    inner.assign(inner, 1, 3);
    EXPECT_STREQ(inner.c_str(), "bcd");
}

TEST(StringRepTest, fromSubstringSharesTheWholeAndCopiesExactlyAPart) {
    const String source("abcdef");
    EXPECT_EQ(String::fromSubstring(source, 0, String::npos).c_str(), source.c_str());
    EXPECT_EQ(String::fromSubstring(source, 0, 6).c_str(), source.c_str());

    const String part = String::fromSubstring(source, 1, 3);
    EXPECT_STREQ(part.c_str(), "bcd");
    EXPECT_EQ(part.capacity(), 3u);
    EXPECT_STREQ(String::fromSubstring(source, 4, 99).c_str(), "ef");
    EXPECT_TRUE(stringtest::isSharedEmpty(String::fromSubstring(source, 9, 2)));
}

TEST(StringRepTest, movingLeavesTheSourceEmpty) {
    String source("moved");
    // The pointer is kept from before the move to show that the block itself changes hands and no
    // characters are copied.
    const char* text = source.c_str();
    String target(std::move(source));
    EXPECT_EQ(target.c_str(), text);
    EXPECT_TRUE(stringtest::isSharedEmpty(source));

    String other("other");
    other = std::move(target);
    EXPECT_EQ(other.c_str(), text);
    EXPECT_TRUE(stringtest::isSharedEmpty(target));
}

TEST(StringRepTest, reserveMovesToAnExactPrivateCapacityOnlyWhenLarger) {
    String s("abc");
    s.reserve(2);
    EXPECT_EQ(s.capacity(), 3u);
    // Growth by reserve is exact, unlike append's doubling: 3 becomes 16 as asked.
    s.reserve(16);
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_STREQ(s.c_str(), "abc");

    const String shared(s);
    String copy(shared);
    // The capacity of 16 is carried over by sharing, so a request for 8 changes nothing, and
    // reserve alone does not make a string private.
    copy.reserve(8);
    EXPECT_EQ(copy.c_str(), shared.c_str());  // large enough: still shared

    String empty;
    empty.reserve(4);
    EXPECT_FALSE(stringtest::isSharedEmpty(empty));
    EXPECT_EQ(empty.capacity(), 4u);
    EXPECT_STREQ(empty.c_str(), "");
}

TEST(StringRepTest, detachMakesAPrivateCopyAsLongAsTheText) {
    String s("abc");
    s.reserve(10);
    const String other(s);
    s.detach();
    EXPECT_NE(s.c_str(), other.c_str());
    EXPECT_EQ(s.capacity(), 3u);
    EXPECT_EQ(other.referenceCount(), 1);
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(StringRepTest, growingInPlaceOrByCopyKeepsTheTextAndEveryEarlierCopy) {
    // A private block grows in place; a shared one is copied and the copies keep the old text.
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        // mt19937 yields the same sequence for a given seed everywhere, so the seed and step in a
        // failure message are enough to repeat it.
        std::mt19937 random(seed);
        String s;
        std::string plain;
        std::vector<std::pair<String, std::string>> copies;
        for (int step = 0; step < 300; ++step) {
            const auto n = static_cast<std::uint32_t>(random() % 40);
            const char c = static_cast<char>('a' + random() % 26);
            switch (random() % 4) {
                case 0:
                    s.reserve(s.capacity() + 1 + static_cast<std::uint32_t>(random() % 5000));
                    break;
                case 1:
                    // The copy shares the block of s, so a following append that adds characters
                    // must leave that block's text intact; the plain string records what the copy
                    // should hold.
                    copies.emplace_back(s, plain);
                    break;
                default:
                    break;
            }
            s.append(n, c);
            plain.append(n, c);
            ASSERT_EQ(std::string(s.c_str(), s.length()), plain) << "seed " << seed << " step " << step;
            ASSERT_GE(s.capacity(), s.length());
            ASSERT_EQ(s.c_str()[s.length()], '\0');
        }
        // Checked after all 300 steps, so a late append that wrote into a shared block would show
        // up in an early copy.
        for (const auto& [copy, text] : copies) EXPECT_EQ(std::string(copy.c_str(), copy.length()), text);
    }
}

}  // namespace
