/*
 * Covers the manager's plain voices: start-up, volume scaling, replacing and displacing sounds,
 * and how a voice ends. A play call loads the file, picks a sample and records a voice under its
 * key, and the tests compare that voice with the recorded sample. The end of a sound takes two
 * steps: the backend's advance raises a notice, and processEvents applies it on the next frame.
 * Tests must therefore call both before they expect a voice to be finished.
 */
#include <thread>

#include "engine/sound/tests/SoundManagerFixture.h"

namespace {

const float kOrigin[3] = {0, 0, 0};

TEST_F(SoundManagerTest, startsWithPlainSamplesAndTheSoftwareProvider) {
    EXPECT_EQ(manager.samples2D().size(), 15u);
    EXPECT_EQ(manager.samples3D().size(), 15u);
    const std::vector<String> names = manager.getProviderNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "No 3D Sound");
    EXPECT_STREQ(names[1].c_str(), platform::kSoftwareProviderName);
    EXPECT_EQ(manager.find3DProvider("MILES FAST 2D POSITIONAL AUDIO"), 1);
    EXPECT_EQ(manager.find3DProvider("No 3D Sound"), 0);
    EXPECT_EQ(manager.find3DProvider("other"), -1);
    EXPECT_EQ(manager.getOpenProviderIndex(), 1);
    // Index 0 stands for no provider, so the call returns false although it did its work: the
    // positional samples are gone and 0 is the open index.
    EXPECT_FALSE(manager.open3DProvider(0));
    EXPECT_TRUE(manager.samples3D().empty());
    EXPECT_EQ(manager.getOpenProviderIndex(), 0);
}

TEST(SoundManagerOffTest, withoutABackendInitFailsAndEveryCallIsHarmless) {
    platform::headlessSound().reset();
    testsupport::WarningCapture warnings;
    // Unlike the fixture, this manager is not given setStartsForTests(true), and its init returns
    // false. The calls that follow must cope with a manager that never started.
    SoundManager manager;
    EXPECT_FALSE(manager.init());
    EXPECT_TRUE(warnings.contains("Sound Init Failed"));
    manager.play(-1, "sound/a.wav", false, 0);
    manager.play3D(3, "sound/a.wav", kOrigin, kOrigin, 1, 10, true, 2);
    EXPECT_FALSE(manager.isPlaying(-1));
    EXPECT_TRUE(manager.voices().empty());
    manager.processEvents();
    manager.uninit();
}

// One row of the volume table. The number in sfx is set as both the effects and the speech volume,
// and an expected value of 0 means the sound must not start at all.
struct VolumeCase {
    const char* name;
    std::int32_t sfx;
    std::int32_t soundClass;
    std::int32_t expected;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class SoundVolumeTest : public SoundManagerTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(SoundVolumeTest, aPlainPlayScalesByTheClassVolumeJustBelowAHundredth) {
    const VolumeCase& c = GetParam();
    manager.setSfxVolume(c.sfx);
    manager.setSpeechVolume(c.sfx);
    manager.play(-1, "sound/a.wav", false, c.soundClass);
    if (c.expected == 0) {
        EXPECT_FALSE(manager.isPlaying(-1));
        // Checks the start counts rather than the volume: a sound scaled down to nothing should
        // not occupy a sample silently.
        for (const auto& sample : platform::headlessSound().samples()) EXPECT_EQ(sample.starts, 0);
        return;
    }
    ASSERT_TRUE(manager.isPlaying(-1));
    // The class volume counts twice, as the sound's own volume and as its scale: 50 * 50 * just
    // under 0.01 truncates to 24, and 100 * 100 gives 99.
    EXPECT_EQ(sampleOf(-1).volume, c.expected);
}

// With a class volume of 1 the product is about 0.01, which truncates to 0, so that case is as
// silent as a volume of zero. The case names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Volumes, SoundVolumeTest,
                         testing::Values(VolumeCase{"allFull", 100, 0, 99}, VolumeCase{"speechFull", 100, 1, 99},
                                         VolumeCase{"effectsHalf", 50, 0, 24}, VolumeCase{"speechHalf", 50, 1, 24},
                                         VolumeCase{"classVolumeOne", 1, 0, 0}, VolumeCase{"silent", 0, 4, 0}),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

TEST_F(SoundManagerTest, setVolumeIsAPercentOfTheClassVolume) {
    manager.setSfxVolume(50);
    manager.play(-1, "sound/a.wav", false, 0);
    manager.setVolume(-1, 80);
    // 80 * 50 * just under 0.01 is a little less than 40 and truncates to 39.
    EXPECT_EQ(sampleOf(-1).volume, 39);
    EXPECT_EQ(manager.findVoice(-1)->volume, 39);
}

TEST_F(SoundManagerTest, aNewSoundForAKeyReplacesTheOld) {
    manager.play(-1, "sound/a.wav", false, 0);
    const Voice* first = manager.findVoice(-1);
    ASSERT_NE(first, nullptr);
    // The handle is copied out now because the next play replaces the voice that first points to.
    const int firstHandle = first->sample->handle();
    manager.play(-1, "sound/b.wav", false, 0);
    EXPECT_EQ(manager.voices().size(), 1u);
    EXPECT_STREQ(manager.findVoice(-1)->fileName.c_str(), "sound/b.wav");
    EXPECT_TRUE(manager.isPlaying(-1));
    // The old one's sample was stopped before the new one took the first free one.
    EXPECT_EQ(manager.findVoice(-1)->sample->handle(), firstHandle);
    EXPECT_EQ(platform::headlessSound().sample(firstHandle).starts, 2);
}

TEST_F(SoundManagerTest, keyZeroIsNobody) {
    manager.play(0, "sound/a.wav", true, 0);
    EXPECT_FALSE(manager.isPlaying(0));
    EXPECT_EQ(manager.findVoice(0), nullptr);
    int playing = 0;
    // Key 0 leaves no voice to look up, so every sample is scanned to find the one that was
    // started.
    for (const auto& sample : platform::headlessSound().samples()) {
        if (sample.status != platform::kSoundPlaying) continue;
        ++playing;
        EXPECT_EQ(sample.loopCount, 1) << "key 0 never loops";
    }
    EXPECT_EQ(playing, 1);
    manager.stop(0);
    manager.freeVoice(0);
    EXPECT_EQ(playing, 1);
}

TEST_F(SoundManagerTest, aMissingFileKeepsTheOldVoiceAndWarnsOnlyWhenAsked) {
    manager.play(5, "sound/a.wav", true, 0);
    // The load fails before the old voice is touched, so key 5 goes on playing its loop.
    manager.play(5, "sound/none.wav", false, 0);
    EXPECT_TRUE(manager.isPlaying(5));
    EXPECT_STREQ(manager.findVoice(5)->fileName.c_str(), "sound/a.wav");
    EXPECT_EQ(warnings.count(), 0u);
    manager.setSoundWarnings(true);
    manager.play(5, "sound/none.wav", false, 0);
    EXPECT_TRUE(warnings.contains("File not found: sound/none.wav"));
    EXPECT_TRUE(manager.isPlaying(5));
}

TEST_F(SoundManagerTest, aFourthSoundOfAClassTakesTheQuietestOrIsRefused) {
    for (std::int32_t key = 1; key <= 3; ++key) manager.play(key, "sound/a.wav", false, 3);
    // The three play at 99 on samples 0, 1 and 2. This brings key 2 down to 49 and makes its
    // sample the one to take.
    manager.setVolume(2, 50);  // slot 1 is now the quietest
    manager.play(4, "sound/b.wav", false, 3);
    EXPECT_TRUE(manager.isPlaying(4));
    EXPECT_FALSE(manager.isPlaying(2)) << "displaced from its slot";
    EXPECT_EQ(manager.findVoice(4)->sampleIndex, 1);
    // The displaced voice keeps its record but no longer points at a sample. Leaving the old index
    // there would make later calls for key 2 act on key 4's sound.
    EXPECT_EQ(manager.findVoice(2)->sampleIndex, -1);

    // 60 * 60 * just under 0.01 truncates to 35.
    manager.setSfxVolume(60);  // 35 after the scale: quieter than every 99 playing
    manager.play(5, "sound/c.wav", false, 3);
    EXPECT_FALSE(manager.isPlaying(5));
    EXPECT_TRUE(warnings.contains("Too many sounds playing and this one has a low priority"));
    EXPECT_TRUE(manager.isPlaying(1));
    EXPECT_TRUE(manager.isPlaying(3));
    EXPECT_TRUE(manager.isPlaying(4));
}

TEST_F(SoundManagerTest, aFourthAmbientSoundIsDroppedSilently) {
    for (std::int32_t key = 1; key <= 3; ++key) manager.play(key, "sound/a.wav", true, 5);
    // Class 5 differs from the class 3 case above: the newcomer is refused without a warning,
    // whatever its volume.
    manager.play(4, "sound/b.wav", true, 5);
    EXPECT_FALSE(manager.isPlaying(4));
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(SoundManagerTest, aFreeSampleBeforeTheThirdOfAClassIsTaken) {
    for (std::int32_t key = 1; key <= 3; ++key) manager.play(key, "sound/a.wav", false, 3);
    // Frees sample 1 between two that still play. Only two of the class are left, so the new sound
    // takes the gap and displaces nobody.
    manager.stop(2);
    manager.play(4, "sound/b.wav", false, 3);
    EXPECT_EQ(manager.findVoice(4)->sampleIndex, 1);
    EXPECT_TRUE(manager.isPlaying(1));
    EXPECT_TRUE(manager.isPlaying(3));
}

TEST_F(SoundManagerTest, endNoticesFinishVoicesAndStaleOnesAreIgnored) {
    manager.play(1, "sound/a.wav", false, 0);
    const std::int32_t slot = manager.findVoice(1)->sampleIndex;
    platform::headlessSound().advance(22050);  // half a second: the end
    EXPECT_TRUE(manager.isPlaying(1)) << "not applied before the frame";
    // The ended sample is taken by a new voice before the old notice is applied.
    manager.play(2, "sound/b.wav", false, 0);
    // Key 2 now sits on the sample whose end notice for key 1 is still waiting. If the notice were
    // matched by sample alone, the next frame would finish key 2 as well.
    EXPECT_EQ(manager.findVoice(2)->sampleIndex, slot);
    EXPECT_FALSE(manager.isPlaying(1));
    manager.processEvents();
    EXPECT_TRUE(manager.isPlaying(2));
    platform::headlessSound().advance(22050);
    manager.processEvents();
    EXPECT_FALSE(manager.isPlaying(2));
    // A class of -1 is what a fresh slot reports, so the sample counts as free again.
    EXPECT_EQ(manager.samples2D()[static_cast<std::size_t>(slot)]->soundClass(), -1);
    nextSecond();
    EXPECT_TRUE(manager.voices().empty()) << "finished voices that do not loop are dropped";
}

TEST_F(SoundManagerTest, stopKeepsTheRecordAndFreeVoiceDropsIt) {
    manager.play(1, "sound/a.wav", true, 0);
    manager.stop(1);
    EXPECT_FALSE(manager.isPlaying(1));
    ASSERT_NE(manager.findVoice(1), nullptr);
    // No file name is passed: the record that stop left behind holds what is needed to play the
    // sound again.
    manager.restartVoice(1);
    EXPECT_TRUE(manager.isPlaying(1));
    manager.freeVoice(1);
    EXPECT_EQ(manager.findVoice(1), nullptr);
    for (const auto& sample : platform::headlessSound().samples()) EXPECT_NE(sample.status, platform::kSoundPlaying);
}

TEST_F(SoundManagerTest, masterVolumeZeroStopsEverything) {
    manager.play(1, "sound/a.wav", true, 0);
    const float position[3] = {3, 0, 0};
    // One plain and one positional loop, so that both kinds of sample have to be silenced.
    manager.play3D(2, "sound/b.wav", position, kOrigin, 1, 50, true, 0);
    manager.setMasterVolume(0);
    // Volume zero drops the voice records too, where stop on a single key would have kept them.
    EXPECT_TRUE(manager.voices().empty());
    for (const auto& sample : platform::headlessSound().samples()) EXPECT_NE(sample.status, platform::kSoundPlaying);
    EXPECT_EQ(platform::headlessSound().masterVolume(), 0);
    manager.setMasterVolume(70);
    EXPECT_EQ(platform::headlessSound().masterVolume(), 70);
    EXPECT_EQ(manager.getMasterVolume(), 70);
}

// Runs the backend's mixing on a second thread, so end notices arrive while the main thread
// starts, replaces and displaces voices. The keys repeat quickly (1 to 7 plain, 20 to 24
// positional), which makes samples change hands while notices about them are pending.
TEST_F(SoundManagerTest, endNoticesFromAnotherThreadDuringPlaysStayClean) {
    std::atomic<bool> done{false};
    std::thread library([&] {
        // Ends at the flag or after 4000 blocks, whichever comes first, so the join below cannot
        // wait forever.
        for (int i = 0; i < 4000 && !done; ++i) platform::headlessSound().advance(512);
    });
    for (int i = 0; i < 400; ++i) {
        manager.play(1 + i % 7, i % 2 ? "sound/a.wav" : "sound/b.wav", i % 5 == 0, i % 4);
        const float position[3] = {static_cast<float>(i % 13), 0, 0};
        manager.play3D(20 + i % 5, "sound/c.wav", position, kOrigin, 1, 30, i % 3 == 0, 5);
        // Every tenth round moves the clock past a second, so timed updates are mixed in with
        // ordinary frames.
        if (i % 10 == 0) now += 1001;
        manager.processEvents();
    }
    done = true;
    // From here a single thread drives the backend, which makes the closing checks repeatable.
    library.join();
    manager.stopAllVoices();
    // 1048576 frames is far longer than the half-second tones, so anything left running would
    // reach its end here.
    platform::headlessSound().advance(1 << 20);
    manager.processEvents();
    EXPECT_TRUE(manager.voices().empty());
}

}  // namespace
