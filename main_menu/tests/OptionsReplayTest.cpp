// A difficulty picked in the options window during a single-player mission
// reaches the World on a tick, with the single-player overrides, and the
// recorded game replays to the same checksums with the change at the same tick.
#include <gtest/gtest.h>

#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/MouseEvent.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WRadioButton.h"
#include "game/net/Client.h"
#include "game/net/Server.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"

namespace {

class OptionsReplayTest : public testing::Test {
protected:
    OptionsReplayTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        // The pages' pictures give them their size, and so their clicks.
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        registerEntityClasses();
        Options::resetForTests();
        windows.setSize(Point(800, 600));
    }
    ~OptionsReplayTest() override {
        while (WWindow* child = windows.firstChild()) delete child;
        Options::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// Opens the options window, turns the difficulty knob to "insane" with a
    /// click and presses Done, as the game main window would have it.
    void pickInsaneDifficulty(Client& client) {
        auto* window = new WOptionsWindow(&windows);
        window->sendGameSettings = [&client](const GameSettings& settings) {
            if (client.server != nullptr) client.server->queueGameSettings(settings);
        };
        EXPECT_NE(window->gamePage->image(), nullptr) << "the page catches clicks";
        // Label 3 of the knob at (25 + 50, 50) of the page at (0, 57).
        const Point insane(75 + 150, 57 + 50 + 75);
        MousePressEvent press(insane.x, insane.y, 1, 0, 0);
        windows.evtMousePress(&press);
        MouseReleaseEvent release(insane.x, insane.y, 1, 0, 0);
        windows.evtMouseRelease(&release);
        while (eventManager()._flushEvents()) {
        }
        EXPECT_EQ(window->gamePage->difficultyKnob->value, 3);
        window->onDone();
        // The run's stand-in of the game main window opens no game menu, which would close it.
        if (!window->hasState(WWindow::kDeletePending)) delete window;
        windows.flushDeletes();
    }

    WWindowManager windows{nullptr, nullptr};

private:
    Dictionary::FileOpener previousOpener_;
};

using menutest::RunWorld;

TEST_F(OptionsReplayTest, aDifficultyPickedInAMissionReachesItsTickAndTheReplay) {
    constexpr std::int32_t kPickedAt = 10, kTicks = 40;
    GameSettings expected = Options::instance().gameSettings;
    expected.difficulty = 3;
    expected.applySinglePlayerOverrides();

    std::int32_t liveChangeTick = -1;
    bool changedBeforeItsTick = false;
    HeadlessMissionResult live;
    {
        const RunWorld run;
        live = runHeadlessMission(String("missions/demo.mis"), kTicks, nullptr, nullptr, false, [&](Client& client) {
            World& world = *theWorld;
            if (world.gameSettings.difficulty == 3 && liveChangeTick < 0) liveChangeTick = world.tickCount;
            if (world.tickCount != kPickedAt || Options::instance().gameSettings.difficulty == 3) return;
            pickInsaneDifficulty(client);
            changedBeforeItsTick = world.gameSettings.difficulty == 3;
        });
        ASSERT_TRUE(live.loaded) << live.error.c_str();
        EXPECT_EQ(live.tick, kTicks) << "the window's pause ended with it";
        EXPECT_EQ(theWorld->gameSettings, expected);
    }
    EXPECT_FALSE(changedBeforeItsTick) << "the World takes it on a tick, not from the window";
    EXPECT_GT(liveChangeTick, kPickedAt);

    // Another process, whose own settings say otherwise.
    Options::resetForTests();
    std::int32_t replayChangeTick = -1;
    const RunWorld run;
    const HeadlessMissionResult replay = runHeadlessReplay(live.recording, live.tick, nullptr, [&](Client&) {
        if (theWorld->gameSettings.difficulty == 3 && replayChangeTick < 0) replayChangeTick = theWorld->tickCount;
    });
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    EXPECT_EQ(theWorld->gameSettings, expected);
    EXPECT_EQ(replayChangeTick, liveChangeTick);
    EXPECT_EQ(replay.checksumLines, live.checksumLines);
    EXPECT_EQ(replay.checksum, live.checksum);
    EXPECT_FALSE(replay.outOfSync);
}

}  // namespace
