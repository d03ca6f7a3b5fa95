// The character window in the game window: it takes the game's client,
// follows the first selected member to another one, goes with the other
// screens when nobody is selected, and the game's Return and Escape are its
// done and cancel.
#include <gtest/gtest.h>

#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/tests/GameMainFixture.h"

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

TEST_F(GameMainTest, theGameWindowsReturnAndEscapeAreTheCharacterWindowsDoneAndCancel) {
    select(true);
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle of, std::int32_t mode) -> WWindow* {
        return new WCharacter(parent, of, static_cast<CharacterWindowFlags>(mode));
    };
    const struct {
        const char* name;
        std::uint8_t key;
        std::int32_t result;
    } cases[] = {{"return", WCharacter::kReturnKey, WCharacter::kAcceptedResult},
                 {"escape", WCharacter::kEscapeKey, WCharacter::kCancelledResult}};
    for (const auto& c : cases) {
        main->openWindow(3);
        auto* window = dynamic_cast<WCharacter*>(main->character);
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_TRUE(main->onKeyPress(c.key, 0, 0)) << c.name;
        EXPECT_TRUE(window->hasState(WWindow::kDeletePending)) << c.name;
        EXPECT_EQ(window->result(), c.result) << c.name;
        EXPECT_EQ(main->currentWindowId(), 0) << c.name;
        manager.flushDeletes();
    }
}

}  // namespace
