/*
 * Drives the music stream on the headless sound backend with a clock moved by hand, and checks
 * what is open, how loud it is and when it changes. Silent mp3 files of different lengths stand
 * for the tracks, so a test recognises the open one by its frame count. A call of processEvents
 * acts as one frame: it applies the end of a stream and moves fades, waits and queued tracks on.
 * Time passes for the manager only through the fixture's now, while the stream moves through
 * advance, so the two can be stepped apart.
 */
#include "engine/sound/tests/SoundManagerFixture.h"
#include "tests/support/ZipWriter.h"

namespace {

// An mp3 frame holds 1152 samples, about 26.12 ms at 44100 Hz.
constexpr double kFrameMs = 1152 * 1000.0 / 44100;

/// Music tests: tracks told apart by their length in mp3 frames.
class MusicTest : public SoundManagerTest {
protected:
    // The engine clock starts at 0, and a built-in track may start only after time 0.
    void SetUp() override {
        SoundManagerTest::SetUp();
        now += 16;
    }
    void writeTrack(const std::string& path, int frames) { data.write(path, testsupport::silentMp3(frames, false)); }
    /// The open stream's length in whole frames (0 without one).
    int streamFrames() {
        const auto stream = platform::headlessSound().stream();
        // Adding 0.5 rounds to the nearest frame, so a length cut to whole milliseconds still
        // counts right: 522 / 26.12 is 19.98 and gives 20.
        return stream.open ? static_cast<int>(stream.lengthMs / kFrameMs + 0.5) : 0;
    }
    /// Plays the stream to its end and applies the notice in a frame.
    void finishStream() {
        // A minute of samples at 44100 Hz; the longest track here, 40 frames, lasts about one
        // second.
        platform::headlessSound().advance(44100 * 60);
        manager.processEvents();
    }
};

TEST_F(MusicTest, theMenuModeAlternatesItsTracksFortySecondsApart) {
    writeTrack("music/gui/MX_ENV_MENU_MAIN2.mp3", 20);
    writeTrack("music/gui/MX_ENV_MENU_MAIN1.mp3", 30);
    manager.setMenuMusic(true);
    manager.processEvents();
    ASSERT_TRUE(manager.isMusicPlaying());
    EXPECT_EQ(streamFrames(), 20) << "the stem with 2 first";
    EXPECT_EQ(platform::headlessSound().stream().loopCount, 1);
    finishStream();
    EXPECT_FALSE(manager.isMusicPlaying());
    // Now the clock equals the restart time exactly, and musicSteps wants it to be later; one more
    // millisecond starts the track.
    now += 40000;
    manager.processEvents();
    EXPECT_FALSE(manager.isMusicPlaying()) << "not before forty seconds have passed";
    now += 1;
    manager.processEvents();
    ASSERT_TRUE(manager.isMusicPlaying());
    EXPECT_EQ(streamFrames(), 30);
    finishStream();
    now += 40001;
    manager.processEvents();
    EXPECT_EQ(streamFrames(), 20);

    // A track that cannot be opened gives up until asked again.
    std::filesystem::remove(data.path() / "music/gui/MX_ENV_MENU_MAIN1.mp3");
    // The order has been 2, 1, 2, so the missing 1 is due. The toggle moves on even after a failed
    // try, which is why 2 comes next.
    finishStream();
    now += 40001;
    manager.processEvents();
    EXPECT_FALSE(manager.isMusicPlaying());
    EXPECT_FALSE(manager.musicWanted());
    // The wait is long over here, so only the cleared musicWanted flag keeps the music silent.
    now += 100000;
    manager.processEvents();
    EXPECT_FALSE(manager.isMusicPlaying());
    manager.setMusicActive(true);
    manager.processEvents();
    EXPECT_TRUE(manager.isMusicPlaying()) << "the next track, 2, is there";
}

TEST_F(MusicTest, quickRequestsPlayOnlyTheLastAfterTheFadeOut) {
    for (const auto& [name, frames] : {std::pair{"a.mp3", 10}, {"b.mp3", 11}, {"c.mp3", 12}, {"d.mp3", 13}}) {
        writeTrack(std::string("music/") + name, frames);
    }
    manager.playMusic("a.mp3", 0, 0);
    ASSERT_TRUE(manager.isMusicPlaying());
    EXPECT_EQ(manager.musicLevel(), 100);
    // This request starts the fade-out; the next two only overwrite the queued track and its loop
    // count.
    manager.playMusic("b.mp3", 1, 0);
    manager.playMusic("c.mp3", 1, 0);
    manager.playMusic("d.mp3", 2, 500);
    EXPECT_EQ(streamFrames(), 10) << "the old track fades out first";
    int frames = 0;
    // The limit of 100 ends the loop if the track never changes.
    while (streamFrames() == 10 && frames < 100) {
        manager.processEvents();
        ++frames;
    }
    // The 50th call brings the level to 0, pauses the old track and opens the queued one, all in
    // the same frame.
    EXPECT_EQ(frames, 50) << "two steps a frame from 100";
    EXPECT_EQ(streamFrames(), 13);
    const auto stream = platform::headlessSound().stream();
    EXPECT_EQ(stream.loopCount, 2);
    EXPECT_EQ(stream.positionMs, 0) << "the start position is not kept";
    EXPECT_EQ(manager.musicLevel(), 3) << "from 1, and the fade-in step of the same frame";
    EXPECT_EQ(stream.volume, 3);
    manager.processEvents();
    EXPECT_EQ(manager.musicLevel(), 5);
}

TEST_F(MusicTest, randomMusicPicksByTheManagersGeneratorWithItsMp3Rule) {
    writeTrack("music/custom/a.txt", 10);
    writeTrack("music/custom/b.mp3", 11);
    writeTrack("music/custom/c.mp3", 12);
    writeTrack("other/x.txt", 14);
    writeTrack("other/z.wav", 15);
    manager.setRandomMp3(true);
    manager.setMp3Folder("music/absent");
    EXPECT_STREQ(manager.getMp3Folder().c_str(), "music/custom") << "an unlistable folder is not taken";
    // The pick of a seed: r % count with r the next fifteen bits.
    const auto pick = [](std::uint32_t seed, std::uint32_t count) {
        // Repeats the manager's generator step so that a seed can be chosen for a wanted index:
        // seed 1 gives 2745024, shifted right by 16 bits 41, and 41 % 3 is 2.
        return ((seed * 214013u + 2531011u) >> 16 & 0x7fffu) % count;
    };
    std::uint32_t seedOfIndex[3] = {};
    // Bit i of found is set once index i has a seed, so 7 means that the three indexes are
    // covered.
    for (std::uint32_t seed = 1, found = 0; found != 7; ++seed) {
        const std::uint32_t index = pick(seed, 3);
        if (!(found & (1u << index))) seedOfIndex[index] = seed;
        found |= 1u << index;
    }
    const int expected[3] = {11, 11, 12};  // a.txt is not an mp3: the first mp3 instead
    for (int index = 0; index < 3; ++index) {
        // Pauses at once; a stream still playing would make playMusic queue the request instead of
        // picking a track.
        manager.stopMusic(false);
        manager.setRandomSeedForTests(seedOfIndex[index]);
        manager.playMusic("ignored.mp3", 1, 0);
        EXPECT_EQ(streamFrames(), expected[index]) << index;
    }
    manager.setMp3Folder("other");
    manager.stopMusic(false);
    // No seed is needed: either pick fails the mp3 test and ends at the last file, z.wav.
    manager.playMusic("ignored.mp3", 1, 0);
    EXPECT_EQ(streamFrames(), 15) << "no mp3 at all: the last file";

    // At its end the next random track follows in the same frame.
    finishStream();
    EXPECT_TRUE(manager.isMusicPlaying());
}

TEST_F(MusicTest, volumeZeroPausesAndRaisingItResumes) {
    writeTrack("music/a.mp3", 40);
    manager.playMusic("a.mp3", 0, 0);
    // A tenth of a second at 44100 Hz, the 100 ms expected as the position at the end.
    platform::headlessSound().advance(4410);
    manager.setMusicVolume(0);
    EXPECT_EQ(platform::headlessSound().stream().status, platform::kSoundPaused);
    EXPECT_EQ(manager.musicLevel(), 0);
    // Unlike the return from a fade-out, a volume change reaches its level at once.
    manager.setMusicVolume(50);
    EXPECT_TRUE(manager.isMusicPlaying());
    EXPECT_EQ(manager.musicLevel(), 50);
    EXPECT_EQ(platform::headlessSound().stream().volume, 50);
    EXPECT_EQ(manager.getMusicPosition(), 100) << "the same stream, where it was";
}

// Two ways of silencing the manager must behave alike: fade to a pause, then resume the same
// stream at level 1 and fade in.
TEST_F(MusicTest, musicComesBackAfterItsFadeOutEnded) {
    struct Way {
        const char* name;
        void (*off)(SoundManager&);
        void (*on)(SoundManager&);
    };
    const Way ways[] = {
        {"master volume", [](SoundManager& m) { m.setMasterVolume(0); },
         [](SoundManager& m) { m.setMasterVolume(80); }},
        {"pause", [](SoundManager& m) { m.setPaused(true); }, [](SoundManager& m) { m.setPaused(false); }},
    };
    writeTrack("music/a.mp3", 40);
    for (const Way& way : ways) {
        manager.playMusic("a.mp3", 0, 0);
        ASSERT_TRUE(manager.isMusicPlaying()) << way.name;
        way.off(manager);
        // Ten frames more than the 50 a fade from 100 needs.
        for (int i = 0; i < 60; ++i) manager.processEvents();
        EXPECT_EQ(platform::headlessSound().stream().status, platform::kSoundPaused) << way.name;
        EXPECT_EQ(manager.musicLevel(), 0) << way.name;
        way.on(manager);
        EXPECT_TRUE(manager.isMusicPlaying()) << way.name;
        EXPECT_EQ(manager.musicLevel(), 1) << way.name << ": resumed quietly";
        // From 1 the fade-in reaches 101 at its 50th step, clamped to 100.
        for (int i = 0; i < 60; ++i) manager.processEvents();
        EXPECT_TRUE(manager.isMusicPlaying()) << way.name;
        EXPECT_EQ(manager.musicLevel(), 100) << way.name << ": and faded in";
        EXPECT_EQ(platform::headlessSound().stream().volume, 100) << way.name;
        // Leaves the stream paused, so playMusic in the next round opens a track directly instead
        // of queueing it.
        manager.stopMusic(false);
    }
}

TEST_F(MusicTest, aRandomTrackThatCannotBeOpenedIsNotTriedEveryFrame) {
    writeTrack("music/custom/a.mp3", 10);
    manager.setRandomMp3(true);
    manager.playMusic("ignored.mp3", 1, 0);
    ASSERT_TRUE(manager.isMusicPlaying());
    data.write("music/custom/a.mp3", "no sound in here");
    // The random follow-up is tried in this very frame and fails on the broken file, which starts
    // the forty-second wait.
    finishStream();
    EXPECT_FALSE(manager.isMusicPlaying());
    // Mended now: a try in any of the next frames would play it.
    writeTrack("music/custom/a.mp3", 10);
    // Ten frames move the clock by only 160 ms.
    for (int i = 0; i < 10; ++i) {
        now += 16;
        manager.processEvents();
    }
    EXPECT_FALSE(manager.isMusicPlaying()) << "no try before forty seconds";
    now += 40000;
    manager.processEvents();
    EXPECT_TRUE(manager.isMusicPlaying());
}

TEST_F(MusicTest, withMusicOffNothingStarts) {
    writeTrack("music/gui/MX_ENV_MENU_MAIN2.mp3", 20);
    manager.setMusicEnabled(false);
    manager.setMenuMusic(true);
    manager.processEvents();
    // Asks directly as well, since the menu mode and a plain request reach playMusic by different
    // ways.
    manager.playMusic("gui/MX_ENV_MENU_MAIN2.mp3", 1, 0);
    EXPECT_FALSE(manager.isMusicPlaying());
    EXPECT_FALSE(platform::headlessSound().stream().open);
}

TEST_F(MusicTest, tracksOpenFromArchives) {
    testsupport::ZipWriter zip;
    zip.deflated("music/gui/MX_ENV_MENU_MAIN2.mp3", testsupport::silentMp3(17, false));
    data.write("music.qel", zip.bytes());
    // Set again now that the archive lies in the folder; the fixture's first call came before it
    // was written.
    fileManager().setSearchPath(String(data.path().c_str()));
    manager.setMenuMusic(true);
    manager.processEvents();
    ASSERT_TRUE(manager.isMusicPlaying());
    // No loose file exists, so 17 frames can only come from the archive.
    EXPECT_EQ(streamFrames(), 17);
}

TEST_F(MusicTest, switchingModesFadesTheOtherModesTrackOut) {
    writeTrack("music/gui/MX_MENU_WORLDMAP2.mp3", 20);
    writeTrack("music/gui/MX_ENV_MENU_MAIN1.mp3", 30);
    writeTrack("music/gui/MX_ENV_MENU_MAIN2.mp3", 25);
    manager.setWorldMapMusic(true);
    manager.processEvents();
    ASSERT_EQ(streamFrames(), 20);
    manager.setMenuMusic(true);
    EXPECT_FALSE(manager.worldMapMusic());
    EXPECT_EQ(manager.musicFade(), 2);
    // The 50th call ends the fade, but musicSteps checks for a mode's track before it fades, so
    // the menu track starts one call later.
    for (int i = 0; i < 50; ++i) manager.processEvents();
    EXPECT_FALSE(manager.isMusicPlaying());
    manager.processEvents();
    EXPECT_TRUE(manager.isMusicPlaying());
    EXPECT_EQ(streamFrames(), 30) << "the toggle moved on with the world-map track";
}

}  // namespace
