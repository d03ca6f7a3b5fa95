// The options window as in-game window 9 of a running single-player mission:
// Done and Cancel bring back the game menu, and the own-music box hands the
// music over there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Options.h"
#include "common/WQELControls.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WSoundOptions.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

class GameMainOptionsTest : public gamemaintest::GameMainTest {
protected:
    GameMainOptionsTest() {
        Options::resetForTests();
        soundManager().resetForTests();
    }
    ~GameMainOptionsTest() override {
        soundManager().resetForTests();
        Options::resetForTests();
    }
};

TEST_F(GameMainOptionsTest, doneAndCancelInAMissionCloseTheWindowForTheGameMenu) {
    const std::int32_t pausesBefore = world->pauseCount;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Done");
        main->openWindow(InGameWindow::kOptions);
        WOptionsWindow* options = main->options;
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(world->pauseCount, pausesBefore + 1);
        if (cancel)
            options->onCancel();
        else
            options->onDone();
        EXPECT_EQ(main->windowId, InGameWindow::kGameMenu);
        EXPECT_EQ(openScreens(), std::vector<std::string>{"WGameMenu"}) << "not the game view";
        EXPECT_TRUE(options->hasState(WWindow::kDeletePending));
        EXPECT_EQ(options->result(), 16);
        // The game menu holds a pause of its own; leaving it shows the options window's gone too.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        EXPECT_EQ(world->pauseCount, pausesBefore);
    }
}

TEST_F(GameMainOptionsTest, ownMusicInASinglePlayerMissionFadesTheGameMusicAndTakesTheFrontEndMusic) {
    main->openWindow(InGameWindow::kOptions);
    WSoundOptions* page = main->options->soundPage;
    ASSERT_NE(page, nullptr);
    SoundManager& sound = soundManager();

    page->userMusicBox->setChecked(true, true);
    flush();
    EXPECT_TRUE(Options::instance().randomMp3);
    EXPECT_TRUE(sound.randomMp3());
    EXPECT_EQ(sound.musicFade(), 2) << "fading out";
    EXPECT_TRUE(sound.menuMusic());

    // Off in the mission: only the fade; the game chooses its music again.
    sound.resetForTests();
    page->userMusicBox->setChecked(false, true);
    flush();
    EXPECT_FALSE(sound.randomMp3());
    EXPECT_EQ(sound.musicFade(), 2);
    EXPECT_FALSE(sound.menuMusic());
}

}  // namespace
