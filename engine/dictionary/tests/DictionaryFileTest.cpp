/*
 * Checks how a Dictionary travels to and from files and how its typed readers choose between text
 * and default. The fixture replaces the process-wide file opener with an in-memory one, so loads,
 * includes and saves work on texts set by each test, and the list of opened files shows what was
 * requested. Include tests cover order, recursion, depth and a total budget. Save tests load the
 * written text again and compare entries, which ties the writer's escaping to the parser's rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/image/Color.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

// The constructor's initializer calls files.opener(), so files must stay declared before
// previous_: members are initialized in declaration order. The destructor body puts the old opener
// back before files is destroyed, so the installed opener does not outlive its storage.
class DictionaryFileTest : public testing::Test {
protected:
    DictionaryFileTest() : previous_(Dictionary::setFileOpener(files.opener())) {}
    ~DictionaryFileTest() override { Dictionary::setFileOpener(previous_); }

    testsupport::MemoryFiles files;

private:
    Dictionary::FileOpener previous_;
};

TEST_F(DictionaryFileTest, loadAddsAfterWhatIsThereAndReadsInMode1) {
    files.set("a.cfg", "x 1\ny = 2");
    files.set("b.cfg", "x 3");
    Dictionary d;
    d.insert("x", "0");
    EXPECT_TRUE(d.Load("a.cfg"));
    EXPECT_TRUE(d.Load("b.cfg"));
    EXPECT_EQ(d.Find("x"), "0");
    std::vector<std::string> xs;
    for (const auto& [key, value] : d.entries()) {
        if (key == "x") xs.emplace_back(value.c_str());
    }
    // The inserted 0 stays first and each load appends after it, which is why Find above still
    // answers 0 after two files defined x.
    EXPECT_EQ(xs, (std::vector<std::string>{"0", "1", "3"}));
    ASSERT_FALSE(files.opened().empty());
    EXPECT_EQ(files.opened()[0].second, Dictionary::kModeRead);
}

TEST_F(DictionaryFileTest, loadOfAMissingFileAnswersFalseAndAddsNothing) {
    Dictionary d;
    EXPECT_FALSE(d.Load("missing.cfg"));
    EXPECT_TRUE(d.empty());

    // Without an opener nothing opens.
    Dictionary::FileOpener held = Dictionary::setFileOpener(nullptr);
    // The file exists now, so the failed load can only come from the absent opener.
    files.set("a.cfg", "x 1");
    EXPECT_FALSE(d.Load("a.cfg"));
    Dictionary::setFileOpener(held);
}

TEST_F(DictionaryFileTest, loadStopsAtANulByte) {
    // The explicit length of 7 carries the zero byte and the "y 2" behind it into the file; built
    // from the literal alone, the string would end after "x 1".
    files.set("a.cfg", std::string("x 1\0y 2", 7));
    Dictionary d;
    EXPECT_TRUE(d.Load("a.cfg"));
    EXPECT_EQ(d.size(), 1u);
}

TEST_F(DictionaryFileTest, includeLoadsIntoTheSameTableAtItsPlace) {
    files.set("main.cfg", "a 1\n#include \"sub/inc.cfg\"\nb 3");
    files.set("sub/inc.cfg", "a 2 c 4");
    Dictionary d;
    EXPECT_TRUE(d.Load("main.cfg"));
    // Four entries: a from main.cfg, then a and c from the included file, then b. Both values of a
    // are kept, and Find answers 1 because the main file's line came before the include.
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(d.Find("a"), "1");
    EXPECT_EQ(d.Find("b"), "3");
    EXPECT_EQ(d.Find("c"), "4");
}

TEST_F(DictionaryFileTest, missingIncludeIsIgnored) {
    testsupport::WarningCapture warnings;
    Dictionary d;
    // Parsing resumes right after the include's name, even on the same line, so x is still read.
    EXPECT_TRUE(d.parse("#include nothing.cfg x 1", "p"));
    EXPECT_EQ(d.Find("x"), "1");
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(DictionaryFileTest, selfAndMutualIncludesAreRefused) {
    testsupport::WarningCapture warnings;
    files.set("self.cfg", "a 1 #include self.cfg b 2");
    Dictionary d;
    EXPECT_FALSE(d.Load("self.cfg"));
    EXPECT_TRUE(warnings.contains("self.cfg:1: recursive #include of self.cfg"));
    // Only a was stored. The refused include ends the parse of the file that contains it, so b is
    // never reached, and here that file is the top one, which makes Load itself answer false.
    EXPECT_EQ(d.size(), 1u);

    files.set("x.cfg", "x 1 #include y.cfg");
    files.set("y.cfg", "y 1 #include x.cfg");
    Dictionary m;
    EXPECT_TRUE(m.Load("x.cfg"));  // the refusal ends y.cfg's parse; x.cfg goes on
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(warnings.contains("y.cfg:1: recursive #include of x.cfg"));
}

TEST_F(DictionaryFileTest, includeDepthIsBounded) {
    testsupport::WarningCapture warnings;
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
        // Each file adds one key of its own and includes the next, so the entry count equals the
        // number of files parsed.
        files.set("f" + std::to_string(i), "k" + std::to_string(i) + " v #include f" + std::to_string(i + 1));
    }
    Dictionary d;
    EXPECT_TRUE(d.Load("f0"));
    // Files f0 to f15 contribute their keys and f15's include of f16 is refused. That ends only
    // the parse of f15, so the top load still succeeds.
    EXPECT_EQ(d.size(), static_cast<std::size_t>(Dictionary::kMaxIncludeDepth));
    EXPECT_TRUE(warnings.contains("f15:1: #include of f16 nested too deeply"));
}

// Fifty files that each include every later one: without a budget the loads
// fan out exponentially and never finish.
TEST_F(DictionaryFileTest, mutualIncludesFanOutNoFurtherThanTheBudget) {
    testsupport::WarningCapture warnings;
    constexpr int kFiles = 50;
    for (int i = 0; i < kFiles; ++i) {
        std::string text = "k" + std::to_string(i) + " v\n";
        for (int j = 0; j < kFiles; ++j) {
            if (j > i) text += "#include m" + std::to_string(j) + "\n";
        }
        text += "after" + std::to_string(i) + " 1\n";
        files.set("m" + std::to_string(i), text);
    }
    Dictionary d;
    EXPECT_TRUE(d.Load("m0"));
    // The extra one is the top file, which is opened but does not count as an included load.
    EXPECT_LE(files.opened().size(), static_cast<std::size_t>(Dictionary::kMaxIncludedLoads + 1));
    const auto budgetLines = std::count_if(warnings.lines().begin(), warnings.lines().end(), [](const std::string& l) {
        return l.find("skipped: more than 256 included loads") != std::string::npos;
    });
    EXPECT_EQ(budgetLines, 1) << "one warning per load";
    EXPECT_EQ(d.Find("after0"), "1") << "the top file's own keys after the skipped includes";
    EXPECT_EQ(d.Find("k49"), "v");

    // The next top-level load has a fresh budget.
    files.set("small", "#include m1");
    Dictionary e;
    EXPECT_TRUE(e.Load("small"));
    EXPECT_EQ(e.Find("k1"), "v");
}

TEST_F(DictionaryFileTest, saveWritesEveryEntryInTheExactForm) {
    Dictionary d;
    d.insert("b", "2");
    d.insert("a/b", "x//y");
    d.insert("b", "");
    EXPECT_TRUE(d.save("/c:/out.cfg"));
    // Entries come out in key order, equal keys as they were added. The backslash before the
    // slashes keeps // from starting a comment, which the parser would otherwise remove even
    // inside braces.
    EXPECT_EQ(files.get("/c:/out.cfg"), "{a/b} = {x\\//y}\r\n{b} = {2}\r\n{b} = {}\r\n");
    EXPECT_EQ(files.opened().back(), (std::pair<std::string, std::int32_t>{"/c:/out.cfg", Dictionary::kModeWrite}));

    Dictionary back;
    EXPECT_TRUE(back.Load("/c:/out.cfg"));
    EXPECT_EQ(back.Find("a/b"), "x//y");
    EXPECT_EQ(back.size(), 3u);
}

TEST_F(DictionaryFileTest, savedTextsReadBackUnchanged) {
    const std::vector<std::string> texts = {
        "plain",
        "back\\slash\\",
        "{braced} and } and {",
        "two\nlines\r\n",
        "comment // in /* it */",
        "///",
        "/*",
        "ends with /",
        "\"quoted\" = ; , # \t tab",
        "=",
        "#include x",
    };
    Dictionary d;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        d.insert(String(("key " + std::to_string(i)).c_str()), String(texts[i].c_str()));
    }
    d.insert("odd {key}/*", "v");
    // Keys that are punctuation, or begin with it, when written bare.
    for (const char* key : {"=", "{", "{x", "}", "#", "#include", "#include x", "\"", "//", "/*"}) d.insert(key, key);
    ASSERT_TRUE(d.save("out.cfg"));

    testsupport::WarningCapture warnings;
    Dictionary back;
    EXPECT_TRUE(back.Load("out.cfg")) << files.get("out.cfg");
    EXPECT_EQ(warnings.count(), 0u);
    // The sizes must match before the loop, since the second iterator advances without a check of
    // its own against the end.
    ASSERT_EQ(back.size(), d.size());
    auto it = back.entries().begin();
    for (const auto& [key, value] : d.entries()) {
        EXPECT_EQ(it->first, key);
        EXPECT_EQ(std::string(it->second.c_str()), std::string(value.c_str()));
        ++it;
    }
}

TEST_F(DictionaryFileTest, anEmptyKeyIsNotSavedSoEveryEntryAfterItReadsBack) {
    Dictionary d;
    // The empty key sorts first. Written as "{} = {nothing}" it would parse as an empty token that
    // also swallows the next character, and the "=" would then stand where a key is expected and
    // end the parse, losing a and b.
    d.insert("", "nothing");
    d.insert("a", "1");
    d.insert("b", "2");
    testsupport::WarningCapture warnings;
    ASSERT_TRUE(d.save("out.cfg"));
    EXPECT_TRUE(warnings.contains("out.cfg: an entry with an empty key is not saved"));
    EXPECT_EQ(files.get("out.cfg"), "{a} = {1}\r\n{b} = {2}\r\n");

    // Drops the warning from the save, so the count below belongs to the load alone.
    warnings.clear();
    Dictionary back;
    EXPECT_TRUE(back.Load("out.cfg"));
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back.Find("b"), "2");
}

TEST_F(DictionaryFileTest, saveFailsWhenTheFileCannotBeOpened) {
    files.refuseWrites(true);
    Dictionary d;
    d.insert("a", "1");
    EXPECT_FALSE(d.save("out.cfg"));
    EXPECT_FALSE(files.has("out.cfg"));
}

TEST(DictionaryReadTest, typedReadersFallBackOnMissingEmptyOrUnreadableValues) {
    Dictionary d;
    // The colour values are braced because a bare comma would end the value.
    ASSERT_TRUE(
        d.parse("s text  empty {}  b1 TRUE  b2 False  b3 yes  i1 42  i2 0x1F  i3 017  i4 -12  i5 abc "
                "i6 99999999999  f1 -2.5  f2 .5  f3 x  c1 {ColorVector( 0.5, 1, 0 )}  c2 {Color(255,0,510)} "
                "c3 {Colour(1,2,3)}",
                "p"));
    String s = "old";
    d.readString("s", s, "def");
    EXPECT_EQ(s, "text");
    d.readString("empty", s, "def");
    EXPECT_EQ(s, "def");
    d.readString("missing", s, "def2");
    EXPECT_EQ(s, "def2");

    bool b = false;
    d.readBool("b1", b, false);
    EXPECT_TRUE(b);
    d.readBool("b2", b, true);
    EXPECT_FALSE(b);
    // Field and default now differ, so the result shows which one was used: "yes" leaves the field
    // true, while the missing key below turns it to the default false.
    b = true;
    d.readBool("b3", b, false);  // another word keeps the field
    EXPECT_TRUE(b);
    b = true;
    d.readBool("missing", b, false);
    EXPECT_FALSE(b);

    struct IntCase {
        const char* key;
        std::int32_t expected;
    };
    for (const IntCase& c : {IntCase{"i1", 42}, IntCase{"i2", 31}, IntCase{"i3", 15}, IntCase{"i4", -12},
                             IntCase{"i5", 7}, IntCase{"i6", 7}, IntCase{"missing", 7}}) {
        // The start value 1 is neither a default nor an expected result, so a reader that left the
        // field alone would show. The 99999999999 of i6 does not fit 32 bits and gives the default
        // 7.
        std::int32_t i = 1;
        d.readInt(c.key, i, 7);
        EXPECT_EQ(i, c.expected) << c.key;
    }

    float f = 0;
    d.readFloat("f1", f, 9.0f);
    EXPECT_EQ(f, -2.5f);
    d.readFloat("f2", f, 9.0f);
    EXPECT_EQ(f, 0.5f);
    d.readFloat("f3", f, 9.0f);
    EXPECT_EQ(f, 9.0f);

    ColorVector c;
    const ColorVector fallback(0.2f, 0.2f, 1.0f);
    d.readColorVector("c1", c, fallback);
    EXPECT_EQ(c, ColorVector(0.5f, 1.0f, 0.0f));
    d.readColorVector("c2", c, fallback);
    // The Color form is scaled by 255 without clamping: 255 becomes 1 and 510 becomes 2.
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 2.0f);
    d.readColorVector("c3", c, fallback);
    EXPECT_EQ(c, fallback);
    d.readColorVector("missing", c, fallback);
    EXPECT_EQ(c, fallback);
}

}  // namespace
