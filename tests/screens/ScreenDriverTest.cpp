// The screen driver types as a person at a US keyboard does: each character
// comes from the key that types it, with Shift held where the key needs it,
// so a window that acts on a key (Space presses a focused control) sees only
// the keys a person would press; and it leaves a screen by the screen's own
// control, so a screen that cannot be left fails the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

/// Takes the keyboard focus and keeps each key press it is given.
class WKeyRecorder : public WWindow {
public:
    struct Press {
        std::uint8_t key;
        std::uint8_t character;
        bool shift;
    };

    explicit WKeyRecorder(WWindow* parent) : WWindow(parent, Rect(0, 0, 200, 40)) {}
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override {
        presses.push_back(Press{key, character, (modifiers & keymod::kShift) != 0});
        return true;
    }
    std::vector<Press> presses;
};

/// Takes the mouse on a press, as a thing dragged does, and keeps where the
/// press, the moves and the release came, on the screen.
class WDragRecorder : public WWindow {
public:
    explicit WDragRecorder(WWindow* parent) : WWindow(parent, Rect(50, 300, 110, 340)) {}
    bool onMousePress(const Point& point, std::uint8_t, std::uint16_t) override {
        pressedAt = onScreen(point);
        captureMouse();
        return true;
    }
    bool onMouseMove(const Point& point, std::uint16_t) override {
        if (hasWindowFlag(kCaptured)) ++movesHeld;
        movedTo = onScreen(point);
        return true;
    }
    bool onMouseRelease(const Point& point, std::uint8_t, std::uint16_t) override {
        releasedAt = onScreen(point);
        releaseMouse();
        return true;
    }
    Point onScreen(const Point& point) const { return Point(screenOrigin().x + point.x, screenOrigin().y + point.y); }

    Point pressedAt{-1, -1};
    Point movedTo{-1, -1};
    Point releasedAt{-1, -1};
    int movesHeld = 0;
};

class ScreenDriverTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.init());
        windows = app.windowManager();
        recorder = new WKeyRecorder(windows->root());
        recorder->focus();
    }
    void TearDown() override { app.uninit(); }

    /// Types the text through the driver and lets the frames deliver it.
    void typeAndDeliver(const std::string& text) {
        guidrive::ScreenDriver driver(*windows);
        ASSERT_TRUE(driver.ready());
        auto* script = new guidrive::ScriptWindow(windows->root());
        bool running = true;
        script->then([&] { driver.type(text); }).settle(4);
        script->onEnd = [&running] { running = false; };
        app.loop(running);
        script->close(0);
    }

    /// The keys the recorder was given, as the characters on their caps
    /// ("^" before a shifted one), and the characters typed, in order.
    std::string keysPressed() const {
        std::string keys;
        for (const auto& press : recorder->presses) {
            if (press.key == 0x10) continue;  // Shift itself
            if (press.character != 0) continue;
            if (press.shift) keys += "^";
            keys += press.key == 0x20 ? std::string("Space") : std::string(1, static_cast<char>(press.key));
            keys += " ";
        }
        return keys;
    }
    std::string charactersTyped() const {
        std::string typed;
        for (const auto& press : recorder->presses)
            if (press.key == 0 && press.character != 0) typed += static_cast<char>(press.character);
        return typed;
    }

    GameApplication app;
    WWindowManager* windows = nullptr;
    WKeyRecorder* recorder = nullptr;
};

TEST_F(ScreenDriverTest, typesEachCharacterWithTheKeyThatTypesItOnAUsKeyboard) {
    struct Case {
        const char* text;
        const char* keys;  // "^" marks a key held with Shift
    };
    const Case cases[] = {
        {"c:/maps", "C ^; / M A P S "},
        {"Run 2", "^R U N Space 2 "},
        {"a_b-c.d,e", "A ^- B - C . D , E "},
        {"?!\\'\"[]", "^/ ^1 \\ ' ^' [ ] "},
        {"=+`~{}|<>", "= ^= ` ^` ^[ ^] ^\\ ^, ^. "},
    };
    for (const Case& c : cases) {
        recorder->presses.clear();
        typeAndDeliver(c.text);
        EXPECT_EQ(keysPressed(), c.keys) << c.text;
        EXPECT_EQ(charactersTyped(), c.text) << "typed once each, as the layout gives them";
    }
}

TEST_F(ScreenDriverTest, aPathTypedPressesNoSpaceWhileAGapDoes) {
    typeAndDeliver("/c:/data/maps/outpost.map");
    EXPECT_EQ(keysPressed().find("Space"), std::string::npos) << keysPressed();
    typeAndDeliver("a b");
    EXPECT_NE(keysPressed().find("Space"), std::string::npos) << keysPressed();
}

TEST_F(ScreenDriverTest, aScreenIsLeftByItsOwnDoneAndOneWhoseDoneDoesNothingFailsTheScript) {
    struct Case {
        const char* what;
        bool doneCloses;
        const char* failure;
    };
    const Case cases[] = {
        {"a Done that closes", true, ""},
        {"a Done that does nothing", false, "the report to close by its own control"},
    };
    for (const Case& c : cases) {
        auto* screen = new WDialog(windows->root(), Rect(100, 100, 500, 400), String("Report"));
        new WButton(screen, Rect(150, 250, 250, 280),
                    c.doneCloses ? EventCallback(screen, &WWindow::closeOk) : EventCallback(), String("Done"));
        guidrive::ScreenDriver driver(*windows);
        auto* script = new guidrive::ScriptWindow(windows->root());
        script->settle(2);
        guidrive::leaveScreenByClick(*script, driver, *windows, "the report", "Done", 20);
        bool running = true;
        script->onEnd = [&running] { running = false; };
        app.loop(running);
        EXPECT_EQ(script->failure(), c.failure) << c.what;
        script->close(0);
        if (!c.doneCloses) screen->close(0);
    }
}

// A drag presses on the thing's centre, carries the pointer to the place with
// the button held and lets go there; a thing under another takes no drag.
TEST_F(ScreenDriverTest, aDragPressesOnTheThingAndLetsGoAtThePlace) {
    struct Case {
        const char* what;
        bool covered;
        bool dragged;
    };
    const Case cases[] = {{"in the open", false, true}, {"under a dialog", true, false}};
    for (const Case& c : cases) {
        auto* thing = new WDragRecorder(windows->root());
        WWindow* cover = c.covered ? new WDialog(windows->root(), Rect(0, 250, 300, 400), String("Cover")) : nullptr;
        guidrive::ScreenDriver driver(*windows);
        bool answered = !c.dragged;
        auto* script = new guidrive::ScriptWindow(windows->root());
        script->settle(2).then([&] { answered = driver.drag(*thing, Point(400, 120)); }).settle(4);
        bool running = true;
        script->onEnd = [&running] { running = false; };
        app.loop(running);
        EXPECT_EQ(answered, c.dragged) << c.what;
        if (c.dragged) {
            EXPECT_EQ(thing->pressedAt, Point(80, 320)) << c.what;
            EXPECT_GT(thing->movesHeld, 1) << c.what << ": the pointer travels with the button held";
            EXPECT_EQ(thing->movedTo, Point(400, 120)) << c.what;
            EXPECT_EQ(thing->releasedAt, Point(400, 120)) << c.what;
        } else {
            EXPECT_EQ(thing->pressedAt, Point(-1, -1)) << c.what << ": nothing pressed";
        }
        script->close(0);
        if (cover != nullptr) cover->close(0);
        thing->close(0);
    }
}

}  // namespace
