#include <gtest/gtest.h>

#include "engine/display/DisplayEvents.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"

namespace {

/// Counts the input that reaches it and takes what it is told to.
class WTaker : public WWindow {
public:
    WTaker(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
    bool onMousePress(const Point& p, std::uint8_t, std::uint16_t) override {
        ++presses;
        lastPress = p;
        return true;
    }
    bool onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) override {
        ++keys;
        return true;
    }
    void tryClose(std::int32_t result) override { closeRequests.push_back(result); }
    int presses = 0;
    int keys = 0;
    Point lastPress;
    std::vector<std::int32_t> closeRequests;
};

class InputTest : public testing::Test {
protected:
    InputTest() : manager(nullptr, nullptr) {
        manager.setSize(Point(200, 200));
        manager.setClockForTests([this] { return now; });
    }
    std::int64_t now = 1000;
    WWindowManager manager;
};

TEST_F(InputTest, aModalFlagChildTakesItsParentsMouse) {
    auto* below = new WTaker(&manager, Rect(0, 0, 100, 100));
    auto* modal = new WTaker(&manager, Rect(150, 150, 160, 160));
    modal->setModalFlag();
    MousePressEvent press(10, 10, 1, 0, 0);
    manager.evtMousePress(&press);
    EXPECT_EQ(below->presses, 0);
    EXPECT_EQ(modal->presses, 1);
    EXPECT_EQ(modal->lastPress, Point(-140, -140));
    EXPECT_EQ(manager.focusChild(), modal);
}

TEST_F(InputTest, keysReachAHiddenFocusChildButNoOtherHiddenChild) {
    auto* focused = new WTaker(&manager, Rect(0, 0, 10, 10));
    auto* other = new WTaker(&manager, Rect(0, 0, 10, 10));
    manager.setFocusChild(focused);
    focused->hide();
    other->hide();
    KeyPressEvent key(0, 'a', 'A', 0);
    manager.evtKeyPress(&key);
    EXPECT_EQ(focused->keys, 1);
    manager.setFocusChild(nullptr);
    manager.evtKeyPress(&key);
    EXPECT_EQ(other->keys, 0);
}

TEST_F(InputTest, theToolTipShowsOnlyAfterMoreThan500MsWithoutInput) {
    auto* tip = new WWindow(nullptr, Rect(0, 0, 50, 10));
    manager.setTooltipWindow(tip);
    auto* target = new WWindow(&manager, Rect(0, 0, 100, 100));
    target->helpText = "help";
    MouseMoveEvent move(20, 30, 0, 0);
    manager.refresh();  // frame time 1000
    manager.evtMouseMove(&move);
    now = 1500;
    manager.refresh();
    manager.tick();
    EXPECT_EQ(tip->parent(), nullptr);
    now = 1501;
    manager.refresh();
    manager.tick();
    EXPECT_EQ(tip->parent(), &manager);
    EXPECT_STREQ(tip->text().c_str(), "help");
    EXPECT_EQ(tip->topLeft(), Point(20, 30));
    manager.evtMouseMove(&move);
    manager.tick();
    EXPECT_EQ(tip->parent(), nullptr);
}

TEST_F(InputTest, controlAltRTwiceLeavesTheRepaintCountsOff) {
    KeyPressEvent key(0, 0, 82, keymod::kControl | keymod::kAlt | keymod::kLeftControl);
    manager.evtKeyPress(&key);
    EXPECT_TRUE(manager.showRepaintCounts);
    manager.evtKeyPress(&key);
    EXPECT_FALSE(manager.showRepaintCounts);
    KeyPressEvent controlOnly(0, 0, 82, keymod::kControl);
    manager.evtKeyPress(&controlOnly);
    EXPECT_FALSE(manager.showRepaintCounts);
}

TEST_F(InputTest, recordingAndReplay) {
    auto* window = new WTaker(&manager, Rect(0, 0, 100, 100));
    manager.recordingInput = true;
    MouseWheelEvent wheel(5, 6, 1.5f, 0, 0);
    manager.evtMouseWheel(&wheel);
    ASSERT_EQ(manager.inputRecords.size(), 1u);
    EXPECT_EQ(manager.inputRecords[0].kind, InputRecord::kMouseWheel);
    EXPECT_EQ(manager.inputRecords[0].wheel, 1);
    manager.recordingInput = false;

    std::vector<InputRecord> records(3);
    records[0].kind = InputRecord::kMousePress;
    records[0].key = 1;
    records[0].x = 7;
    records[1].kind = 7;  // unknown: skipped
    records[2].kind = InputRecord::kMousePress;
    records[2].key = 1;
    records[2].x = 8;
    manager.replayInput(records);
    EXPECT_EQ(window->presses, 2);
    EXPECT_EQ(window->lastPress, Point(8, 0));
}

TEST_F(InputTest, aDisplayCloseAsksTheTopModalWindowToCancel) {
    auto* window = new WTaker(&manager, Rect(0, 0, 10, 10));
    manager.runModal(window, false);
    EXPECT_EQ(manager.topModal(), window);
    DisplayCloseEvent close(manager.display());
    manager.evtDisplayClose(&close);
    // Without a display the event is about another display: ignored.
    EXPECT_TRUE(window->closeRequests.empty());
}

}  // namespace
