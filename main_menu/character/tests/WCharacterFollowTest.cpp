// The character window in the game window with followSelection: it takes
// the game's client, follows the first selected member to another one, and
// goes with the other screens when nobody is selected.
#include <gtest/gtest.h>

#include "game/gui/screens/tests/GameMainFixture.h"
#include "main_menu/character/WCharacter.h"

namespace {

using gamemaintest::GameMainTest;

TEST_F(GameMainTest, theCharacterWindowFollowsTheSelectedMemberAndClosesWithNoneSelected) {
    auto* second = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 20.0f));
    ASSERT_NE(second, nullptr);
    worldtest::give(*world, second, 1);
    select(true);
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle of, std::int32_t mode) -> WWindow* {
        return new WCharacter(parent, of, static_cast<CharacterWindowFlags>(mode));
    };
    main->openWindow(3);
    auto* window = dynamic_cast<WCharacter*>(main->character);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->gameClient, &client) << "its write-back goes through the game's client";
    EXPECT_TRUE(window->followSelection);
    EXPECT_NE(window->portraitStrip, nullptr) << "the portrait strip in a game";
    EXPECT_EQ(window->entityHandle, unit->getHandle());

    select(false);
    second->mapFlags |= MapObject::kMarked;
    window->tick();
    EXPECT_EQ(window->entityHandle, second->getHandle()) << "shows the member selected now";
    EXPECT_EQ(main->currentWindowId(), 3);

    second->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    window->tick();
    EXPECT_TRUE(window->hasState(WWindow::kDeletePending)) << "nobody selected: the screens close";
    EXPECT_EQ(main->currentWindowId(), 0);
    manager.flushDeletes();
}

}  // namespace
