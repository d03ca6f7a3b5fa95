// The starter data holds every track the music asks for by name, in a form
// the player opens: the battle loops and their stings, and the title menu's
// and world map's alternating themes.
#include <gtest/gtest.h>

#include "engine/sound/tests/SoundManagerFixture.h"
#include "game/world/MissionMusic.h"

namespace {

/// The voice the mission music plays its stings on.
constexpr std::int32_t kStingVoice = -2;

/// The sound manager of the tests over the starter data instead of their tones.
class StarterMusicTest : public SoundManagerTest {
protected:
    void SetUp() override {
        SoundManagerTest::SetUp();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        // A built-in track may start only after the engine clock's start.
        now += 16;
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
        // The sting plays on a voice of its own, as the mission music plays it.
        const String sting = String("music/") + battleMusicEndSting(row);
        manager.play(kStingVoice, sting, false, 0);
        ASSERT_TRUE(manager.isPlaying(kStingVoice)) << sting.c_str();
        EXPECT_GE(sampleOf(kStingVoice).lengthFrames, 22050.0) << "a second and more";
        manager.stop(kStingVoice);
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
