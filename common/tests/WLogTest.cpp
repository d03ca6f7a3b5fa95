/*
 * Checks that a log window opens with what the message log already holds, and that the window
 * opened last takes each message the log accepts afterwards. The log is global and outlives the
 * windows, so the fixture empties it around each test. The tests post through addLogMessage and
 * compare the text box's lines, read back as strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WLog.h"
#include "common/WTextBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/log/MessageLog.h"

namespace {

class LogWindowTest : public controltest::ControlTest {
protected:
    LogWindowTest() {
        resetMessageLogForTests();
        manager.setSize(Point(1000, 800));
    }
    // Deletes the windows a test left open; the first child is asked for anew each round because
    // the deleted one has left the list.
    ~LogWindowTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        resetMessageLogForTests();
    }

    static std::vector<std::string> linesOf(const WLog* log) {
        std::vector<std::string> lines;
        // Every line, blank ones too: a blank after each message is a fault.
        for (const String& line : log->textBox()->lines()) lines.emplace_back(line.c_str());
        return lines;
    }
};

TEST_F(LogWindowTest, aSecondWindowClosesTheFirstAndAloneReceivesMessages) {
    addLogMessage(String("first"));
    auto* one = new WLog(&manager);
    EXPECT_EQ(linesOf(one), std::vector<std::string>{"first"});
    EXPECT_EQ(one->rect(), Rect(0, 0, 800, 200));
    EXPECT_EQ(one->textBox()->rect(), Rect(5, 30, 795, 195));
    auto* two = new WLog(&manager);
    EXPECT_EQ(one->parent(), nullptr) << "closed";
    EXPECT_EQ(one->result(), 16);
    EXPECT_EQ(logWindow(), two);
    addLogMessage(String("second"));
    EXPECT_EQ(linesOf(two), (std::vector<std::string>{"first", "second"}));
    // The closed window can still be read here because flushDeletes has not run yet; after the
    // next line it must not be touched.
    EXPECT_EQ(linesOf(one), std::vector<std::string>{"first"});
    manager.flushDeletes();
    delete two;
    EXPECT_EQ(logWindow(), nullptr);
}

TEST_F(LogWindowTest, repeatsTheLogRefusesDoNotShowAndReopeningShowsEverything) {
    auto* log = new WLog(&manager);
    addLogMessage(String("same"));
    addLogMessage(String("same"));
    EXPECT_EQ(linesOf(log), std::vector<std::string>{"same"});
    for (const char* other : {"a", "b", "c", "d", "e"}) addLogMessage(String(other));
    addLogMessage(String("same"));
    // One "same", the five letters and "same" again make seven: the immediate repeat was refused,
    // the later one taken.
    EXPECT_EQ(linesOf(log).size(), 7u);
    EXPECT_EQ(linesOf(log).back(), "same");
    addLogMessage(String("<Cr>tag"));
    EXPECT_EQ(linesOf(log).back(), "<Cr>tag") << "shown as written";

    log->close(4);
    manager.flushDeletes();
    EXPECT_EQ(logWindow(), nullptr);
    addLogMessage(String("while closed"));
    auto* again = new WLog(&manager);
    const std::vector<std::string> lines = linesOf(again);
    ASSERT_EQ(lines.size(), messageLog().size());
    EXPECT_EQ(lines.back(), "while closed");

    addLogMessage(String("two\nlines\n"));
    const std::vector<std::string> all = linesOf(again);
    // The trailing newline adds no third line, so the last three are the earlier message and the
    // two new lines.
    const std::vector<std::string> tail(all.end() - 3, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"while closed", "two", "lines"})) << "no blank line after a message";
}

}  // namespace
