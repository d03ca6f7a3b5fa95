/*
 * Drives the log through addLogMessage and checks what was stored, what an open window received
 * and which bytes the log turns into. The log and the window pointer are shared by the whole
 * process, so the fixture resets both around each test. The conversion tests do without the
 * fixture, and the one that stores texts resets the log itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/MessageLog.h"

namespace {

class RecordingWindow : public LogSink {
public:
    void addLine(const String& text) override { lines.emplace_back(text.c_str()); }
    std::vector<std::string> lines;
};

class MessageLogTest : public testing::Test {
protected:
    void SetUp() override { resetMessageLogForTests(); }
    void TearDown() override { resetMessageLogForTests(); }

    static void store(std::initializer_list<const char*> texts) {
        for (const char* text : texts) addLogMessage(String(text));
    }
    // Copies into std::string so that the comparisons in the tests are exact and do not depend on
    // String::caseSensitivity.
    static std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (const String& text : messageLog()) out.emplace_back(text.c_str());
        return out;
    }
};

TEST_F(MessageLogTest, textRepeatingOneOfTheLastFiveIsDropped) {
    store({"A", "B", "C", "D", "E"});
    // "A" is fifth from the end and "E" is the newest, so both edges of the window are tried; a
    // dropped text does not move the window.
    EXPECT_FALSE(addLogMessage(String("A")));
    EXPECT_FALSE(addLogMessage(String("E")));
    EXPECT_EQ(stored(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST_F(MessageLogTest, textSixthFromTheEndIsStoredAgain) {
    store({"A", "B", "C", "D", "E", "F"});
    // "F" has pushed "A" out of the window, which now holds "B" to "F".
    EXPECT_TRUE(addLogMessage(String("A")));
    EXPECT_EQ(stored(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "A"}));
}

TEST_F(MessageLogTest, comparisonIsExactAndCaseSensitiveEvenWhenCaseIsSwitchedOff) {
    store({"warning"});
    --String::caseSensitivity;
    // The answer is held in a variable so that the static counter is back at its old value before
    // anything is checked.
    const bool stored = addLogMessage(String("WARNING"));
    ++String::caseSensitivity;
    EXPECT_TRUE(stored);
    EXPECT_TRUE(addLogMessage(String("warning\n")));
    // A text sharing its representation with a stored one is a repeat.
    const String same = messageLog().back();
    EXPECT_FALSE(addLogMessage(same));
    // The three are "warning", "WARNING" and "warning\n": a trailing newline is enough to make a
    // text different.
    EXPECT_EQ(messageLog().size(), 3u);
}

TEST_F(MessageLogTest, emptyTextIsStoredOnceLikeAnyOther) {
    EXPECT_TRUE(addLogMessage(String()));
    EXPECT_FALSE(addLogMessage(String("")));
    EXPECT_EQ(messageLog().size(), 1u);
}

TEST_F(MessageLogTest, openLogWindowReceivesOnlyStoredTexts) {
    RecordingWindow window;
    setLogWindow(&window);
    store({"one\n", "two\n", "one\n"});
    // Unregistered while the window still exists; "three\n" is then stored without reaching it, so
    // the log holds three texts and the window two.
    setLogWindow(nullptr);
    store({"three\n"});
    EXPECT_EQ(window.lines, (std::vector<std::string>{"one\n", "two\n"}));
    EXPECT_EQ(messageLog().size(), 3u);
}

TEST(MessageLogFileTest, textsBecomeCrLfLinesAndEmptyTextsAreSkipped) {
    struct Case {
        std::vector<const char*> texts;
        std::string bytes;
    };
    const Case cases[] = {
        {{"plain"}, "plain\r\n"},
        {{"ends in lf\n"}, "ends in lf\r\n"},
        {{"ends in crlf\r\n"}, "ends in crlf\r\r\n"},
        {{"two lf\n\n"}, "two lf\n\r\n"},
        {{"", "a\n", "", "b"}, "a\r\nb\r\n"},
        {{"\n"}, "\r\n"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<String> texts;
        for (const char* text : c.texts) texts.emplace_back(text);
        // The expected bytes are streamed out so that a failure shows which row it came from.
        EXPECT_EQ(messageLogFileBytes(texts), c.bytes) << c.bytes;
    }
}

TEST(MessageLogFileTest, storedEmptyTextsAreNotWritten) {
    resetMessageLogForTests();
    addLogMessage(String("first\n"));
    addLogMessage(String());
    addLogMessage(String("second\n"));
    EXPECT_EQ(messageLog().size(), 3u);
    EXPECT_EQ(messageLogFileBytes(messageLog()), "first\r\nsecond\r\n");
    resetMessageLogForTests();
}

}  // namespace
