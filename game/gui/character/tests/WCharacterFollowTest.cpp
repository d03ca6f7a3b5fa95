// The character window in the game window: it takes the game's client,
// follows the first selected member to another one, keeps the member it
// shows when nobody is selected, and the game's Return and Escape are its
// done and cancel.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

using gamemaintest::GameMainTest;

TEST_F(GameMainTest, theCharacterWindowFollowsTheSelectedMemberAndKeepsItWithNoneSelected) {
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
    EXPECT_FALSE(window->hasState(WWindow::kDeletePending)) << "nobody selected: the sheet keeps its member";
    EXPECT_EQ(window->entityHandle, second->getHandle());
    EXPECT_EQ(main->currentWindowId(), 3);
}

/// The game window with the bar's buttons as the game draws them, so a
/// click finds CHR at its place.
class StarterBarTest : public GameMainTest {
protected:
    StarterBarTest() : GameMainTest({"gui/btn/gbar_std_up.zar", "gui/btn/gbar_std_dn.zar"}) {}
};

// CHR on the bar and its key Z with nobody selected open the real sheet on the
// squad's first member, and it stays open frame after frame until closed.
TEST_F(StarterBarTest, characterKeyAndButtonWithNobodySelectedShowTheFirstMember) {
    select(false);
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle of, std::int32_t mode) -> WWindow* {
        return new WCharacter(parent, of, static_cast<CharacterWindowFlags>(mode));
    };
    const auto pressZ = [this] {
        const std::uint8_t code = keyCodeFromName(String("Z"));
        ASSERT_NE(code, 0);
        KeyPressEvent event(0, 0, code, 0);
        manager.evtKeyPress(&event);
        flush();
    };
    const auto clickCharacterButton = [this] {
        WWindow* button = main->gameBar->characterButton;
        const Point origin = button->screenOrigin();
        const Point at(origin.x + button->width() / 2, origin.y + button->height() / 2);
        click(at);
        flush();
    };
    const std::pair<const char*, std::function<void()>> ways[] = {{"Z", pressZ}, {"CHR", clickCharacterButton}};
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        open();
        for (int frame = 0; frame < 5; ++frame) {
            manager.tick();
            manager.flushDeletes();
        }
        auto* sheet = dynamic_cast<WCharacter*>(main->character);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kCharacter);
        EXPECT_FALSE(sheet->hasState(WWindow::kDeletePending));
        EXPECT_EQ(sheet->entityHandle, unit->getHandle());
        EXPECT_TRUE(sheet->isVisible());
        open();  // the same way closes it again
        manager.flushDeletes();
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    }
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
