// Over a window manager with no native window (a test's own), the screen
// driver hands the manager the same input its display window would: the key
// that types each character (Shift held where it is needed) with the
// character apart, and clicks at a control's place, which a control without
// room or under another window does not get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyState.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

// Keeps what the driver sends as two strings, so a test can check the keys and the characters
// apart. Both kinds arrive through onKeyPress, and a key of zero marks the ones that carry a
// character.
class WKeyRecorder : public WWindow {
public:
    explicit WKeyRecorder(WWindow* parent) : WWindow(parent, Rect(0, 0, 100, 20)) {}
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override {
        // Shift is reported as handled but not logged; otherwise its raw code would land in keys
        // as an unprintable byte. Its effect still shows through the modifiers of the key that
        // follows.
        if (key == 0x10) return true;  // Shift itself
        if (key == 0) {
            typed += static_cast<char>(character);
        } else {
            // The key code is cast straight to a character, so a typed c is logged as "C " and a
            // typed A as "^A ".
            keys += std::string((modifiers & keymod::kShift) != 0 ? "^" : "") + static_cast<char>(key) + " ";
        }
        return true;
    }
    std::string keys;
    std::string typed;
};

class ScreenDriverDirectTest : public testing::Test {
protected:
    ScreenDriverDirectTest() : manager(nullptr, nullptr) {
        eventManager().resetForTests();
        manager.setSize(Point(300, 300));
    }
    // The queue is drained here because the manager, a member, is still alive while this body
    // runs. The event manager is shared between tests, hence a reset at both ends.
    ~ScreenDriverDirectTest() override {
        flush();
        eventManager().resetForTests();
    }
    void flush() {
        while (eventManager()._flushEvents()) {
        }
    }

    WWindowManager manager;
};

TEST_F(ScreenDriverDirectTest, typesEachCharacterByItsKeyWithTheCharacterApart) {
    auto* recorder = new WKeyRecorder(&manager);
    recorder->focus();
    guidrive::ScreenDriver driver(manager);
    EXPECT_FALSE(driver.ready()) << "no native window";
    ASSERT_TRUE(driver.acts());
    driver.type("c:/Ab");
    flush();
    // The colon shows both halves: Shift with the semicolon key gives "^; " here, while the
    // character itself goes to typed.
    EXPECT_EQ(recorder->keys, "C ^; / ^A B ");
    EXPECT_EQ(recorder->typed, "c:/Ab");
}

TEST_F(ScreenDriverDirectTest, aClickReachesAControlWithRoomThatNoWindowCovers) {
    struct Case {
        const char* what;
        Rect button;
        bool covered;
        bool pressed;
    };
    // The second rectangle has equal left and right and equal top and bottom, so it has no area.
    // The cover, 200 by 200 from the corner, hides the whole button.
    const Case cases[] = {
        {"a plain button", Rect(20, 20, 80, 40), false, true},
        {"a button without room", Rect(20, 20, 20, 20), false, false},
        {"a button under another window", Rect(20, 20, 80, 40), true, false},
    };
    for (const Case& c : cases) {
        int presses = 0;
        // A local struct cannot use the function's own variables, so it reaches presses through a
        // pointer.
        struct Counter : EventHandler {
            int* count;
            void take(Event*) { ++*count; }
        } counter;
        counter.count = &presses;
        auto* button = new WButton(&manager, c.button, EventCallback(&counter, &Counter::take), String("Go"));
        WWindow* cover = c.covered ? new WWindow(&manager, Rect(0, 0, 200, 200)) : nullptr;
        guidrive::ScreenDriver driver(manager);
        EXPECT_EQ(driver.click(*button), c.pressed) << c.what;
        flush();
        EXPECT_EQ(presses, c.pressed ? 1 : 0) << c.what;
        // Both windows go before the next case, which reuses the same place, and before the
        // counter that the button's callback points to. Without a cover this deletes null, which
        // does nothing.
        delete cover;
        delete button;
    }
}

TEST_F(ScreenDriverDirectTest, aLabelsClickGoesToTheButtonItLiesOnAndAControlMissingThePointIsNotReached) {
    /// A control whose own shape leaves out the point under the pointer.
    class WHollow : public WWindow {
    public:
        using WWindow::WWindow;
        // False for every point, although the control is given a rectangle with room.
        bool contains(const Point&) const override { return false; }
    };
    int presses = 0;
    struct Counter : EventHandler {
        int* count;
        void take(Event*) { ++*count; }
    } counter;
    counter.count = &presses;
    auto* button = new WButton(&manager, Rect(20, 20, 120, 60), EventCallback(&counter, &Counter::take), String());
    auto* label = new WWindow(button, Rect(10, 10, 90, 30));
    // Lets the mouse pass through the label to its parent, the button, whose callback does the
    // counting.
    label->setAttribute(WWindow::kMouseTransparent, true);
    auto* hollow = new WHollow(&manager, Rect(150, 20, 250, 60));
    guidrive::ScreenDriver driver(manager);
    EXPECT_TRUE(driver.click(*label)) << "through the label";
    flush();
    EXPECT_EQ(presses, 1) << "the button under the label is pressed";
    EXPECT_FALSE(driver.click(*hollow)) << "the root takes a click the control's shape misses";
    delete hollow;
    delete button;
}

}  // namespace
