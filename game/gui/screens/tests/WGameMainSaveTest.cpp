// The save and load screens from a running game: Ctrl+S opens the save screen
// with the new save's header built from the game view, Ctrl+L the load
// screen; neither opens in a network game.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "engine/image/FilterManager.h"
#include "engine/window/KeyEvent.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "tests/support/TempDrive.h"

namespace {

constexpr std::uint8_t kLetterS = 83;
constexpr std::uint8_t kLetterL = 76;
constexpr std::uint16_t kControl = 8;

class GameMainSaveTest : public gamemaintest::GameMainTest {
protected:
    GameMainSaveTest() {
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        FilterManager::resetForTests();
        FilterManager::create();
        Language::interfaceTexts.insert(String("saveLoad_newDescription"), String("New Saved Game"));
    }
    ~GameMainSaveTest() override {
        for (WWindow* child = manager.firstChild(); child != nullptr;) {
            WWindow* next = child->next();
            if (dynamic_cast<WSaveLoad*>(child) != nullptr) delete child;
            child = next;
        }
        Language::interfaceTexts.clear();
        FilterManager::resetForTests();
    }
    WSaveLoad* openScreen() const {
        for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next())
            if (auto* screen = dynamic_cast<WSaveLoad*>(child)) return screen;
        return nullptr;
    }

    testsupport::TempDrive drive;
};

TEST_F(GameMainSaveTest, ctrlSOpensTheSaveScreenWithTheGamesOwnHeaderAndCtrlLTheLoadScreen) {
    EXPECT_TRUE(main->onKeyPress(kLetterS, 19, kControl));
    WSaveLoad* save = openScreen();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->saveMode);
    ASSERT_FALSE(save->list->items().empty());
    const SaveHeader& shown = static_cast<WSaveGameItem*>(save->list->itemAt(0))->header;
    EXPECT_STREQ(shown.description.c_str(), "New Saved Game") << "named only when built from a game view";
    EXPECT_EQ(save->saveContext, &client);
    delete save;

    EXPECT_TRUE(main->onKeyPress(kLetterL, 12, kControl));
    WSaveLoad* load = openScreen();
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->saveMode);
}

TEST_F(GameMainSaveTest, neitherScreenOpensInANetworkGame) {
    world->multiplayer = 1;
    main->openSaveScreen();
    main->openLoadScreen();
    EXPECT_EQ(openScreen(), nullptr);
}

}  // namespace
