// The starter data holds every track the music asks for by name, in a form
// the player opens: the battle loops and their stings, and the title menu's
// and world map's alternating themes.
#include <gtest/gtest.h>

#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "game/world/MissionMusic.h"
#include "platform/os/Os.h"
#include "platform/sound/Sound.h"

namespace {

class StarterMusicTest : public testing::Test {
protected:
    void SetUp() override {
        platform::setTickSource([this] { return now; });
        resetClockForTests();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        soundCache().clear();
        platform::headlessSound().reset();
        manager.setStartsForTests(true);
        ASSERT_TRUE(manager.init());
        // A built-in track may start only after the engine clock's start.
        now += 16;
    }
    void TearDown() override {
        manager.uninit();
        soundCache().clear();
        platform::headlessSound().reset();
        fileManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    /// The open stream's length in seconds; 0 when nothing could be opened.
    double streamSeconds() {
        const auto stream = platform::headlessSound().stream();
        return stream.open ? stream.lengthMs / 1000.0 : 0.0;
    }
    void finishStream() {
        platform::headlessSound().advance(44100 * 120);
        manager.processEvents();
    }

    std::uint32_t now = 1000;
    SoundManager manager;
};

TEST_F(StarterMusicTest, everyThreatClassHasABattleLoopAndAnEndSting) {
    for (std::int32_t row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        manager.playMusic(String(battleMusicLoop(row)), 0, 0);
        ASSERT_TRUE(manager.isMusicPlaying()) << battleMusicLoop(row);
        EXPECT_GE(streamSeconds(), 3.0);
        EXPECT_EQ(platform::headlessSound().stream().loopCount, 0) << "battle music loops until the battle ends";
        manager.stopMusic(false);
        manager.processEvents();
        // The sting plays on a voice, but it is the same kind of file.
        manager.playMusic(String(battleMusicEndSting(row)), 1, 0);
        ASSERT_TRUE(manager.isMusicPlaying()) << battleMusicEndSting(row);
        EXPECT_GE(streamSeconds(), 1.0);
        manager.stopMusic(false);
        manager.processEvents();
    }
}

TEST_F(StarterMusicTest, theTitleMenuAndTheWorldMapPlayTheirThemesInTurn) {
    for (const bool menu : {true, false}) {
        SCOPED_TRACE(menu ? "title menu" : "world map");
        if (menu) {
            manager.setMenuMusic(true);
        } else {
            manager.setMenuMusic(false);
            manager.stopMusic(false);
            manager.processEvents();
            manager.setWorldMapMusic(true);
        }
        manager.processEvents();
        ASSERT_TRUE(manager.isMusicPlaying());
        const double first = streamSeconds();
        EXPECT_GE(first, 5.0);
        finishStream();
        now += 40001;
        manager.processEvents();
        ASSERT_TRUE(manager.isMusicPlaying()) << "the second theme follows";
        EXPECT_GE(streamSeconds(), 5.0);
        EXPECT_NE(streamSeconds(), first) << "the two themes differ";
        finishStream();
        if (!menu) manager.setWorldMapMusic(false);
    }
}

}  // namespace
