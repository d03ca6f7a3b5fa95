// The pause window holds the game until the first key or click, which closes
// it and reaches nothing else.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "engine/gui/WText.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

/// "D" opens the wrist computer in the starter bindings.
constexpr std::uint8_t kWristComputerKey = 68;

class PauseWinTest : public gamemaintest::GameMainTest {
protected:
    PauseWinTest() {
        files.set("gui/back/pause.zar", controltest::zarImage(Point(300, 90)));
        Language::interfaceTexts.insert(String("paused"), String("PAUSED"));
        Language::interfaceTexts.insert(String("pressAnyKey"), String("Press any key"));
    }
    ~PauseWinTest() override { Language::interfaceTexts.clear(); }
    void pressKey(std::uint8_t code) {
        KeyPressEvent event(0, 0, code, 0);
        manager.evtKeyPress(&event);
        flush();
    }
};

TEST_F(PauseWinTest, thePictureShowsPausedAndPressAnyKeyOverTheGame) {
    main->openWindow(InGameWindow::kPause);
    ASSERT_NE(main->pauseWindow, nullptr);
    EXPECT_EQ(main->pauseWindow->width(), 300);
    EXPECT_EQ(main->pauseWindow->height(), 90);
    std::vector<std::string> texts;
    for (WWindow* child = main->pauseWindow->firstChild(); child != nullptr; child = child->next())
        if (dynamic_cast<WText*>(child) != nullptr) texts.emplace_back(child->text().c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"PAUSED", "Press any key"}));
    EXPECT_EQ(world->paused, 1);
}

TEST_F(PauseWinTest, aKeyOrAClickClosesItWithoutRunningAnythingElse) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "a key" : "a click");
        main->openWindow(InGameWindow::kPause);
        if (byKey) {
            pressKey(kWristComputerKey);
        } else {
            // On the game view, far from the pause picture: it reaches the picture all the same.
            click(Point(5, 5));
            flush();
        }
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "the key's binding did not run";
        EXPECT_EQ(main->pauseWindow, nullptr);
        EXPECT_EQ(world->paused, 0);
        manager.flushDeletes();
        EXPECT_EQ(manager.captureWindow(), nullptr) << "the mouse is given back";
    }
    pressKey(kWristComputerKey);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kWristComputer) << "keys reach the game again";
    main->openWindow(InGameWindow::kGameView);
}

}  // namespace
