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

}  // namespace
