/*
 * Covers positional playback: range checks, distance volume, panning, and which sounds keep a
 * sample when a class is full. Tests place sounds with play3D, move the listener, and read both
 * the voice record and the recorded sample. Moving the listener takes effect at once, while the
 * limit on ambient loops is checked after nextSecond has run a timed update.
 */
#include <cmath>

#include "engine/sound/tests/SoundManagerFixture.h"

namespace {

const float kStill[3] = {0, 0, 0};

TEST_F(SoundManagerTest, aFarSoundThatDoesNotLoopNeverReachesTheCache) {
    const float far[3] = {100, 0, 0};
    // The sound is 100 away with a maximum of 50. As it does not loop it could not be heard later,
    // so neither a voice nor a cache entry is made for it.
    manager.play3D(3, "sound/a.wav", far, kStill, 1, 50, false, 0);
    EXPECT_FALSE(soundCache().isLoaded("sound/a.wav"));
    EXPECT_EQ(manager.findVoice(3), nullptr);
}

TEST_F(SoundManagerTest, aFarLoopWaitsSilentAndStartsWhenTheListenerComesNear) {
    const float far[3] = {100, 0, 0};
    // Same distance, but looping: the voice is recorded at volume 0 and waits for the listener.
    manager.play3D(3, "sound/a.wav", far, kStill, 1, 50, true, 0);
    const Voice* voice = manager.findVoice(3);
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->playing);
    EXPECT_EQ(voice->volume, 0);
    nextSecond();
    EXPECT_FALSE(manager.isPlaying(3));
    // From x = 60 the sound at x = 100 is 40 away, inside the maximum of 50. The voice starts
    // within this call, with no frame in between.
    manager.setListenerPosition(60, 0, 0);
    ASSERT_TRUE(manager.isPlaying(3));
    EXPECT_EQ(manager.findVoice(3)->volume, 100) << "restarted at the base volume";
    const auto sample = sampleOf(3);
    EXPECT_EQ(sample.kind, platform::SoundChannelKind::Positional);
    EXPECT_FLOAT_EQ(sample.position[0], 100);
    EXPECT_TRUE(sample.autoUpdate);
    EXPECT_EQ(sample.loopCount, 0);
    manager.setListenerPosition(0, 0, 0);
    EXPECT_FALSE(manager.isPlaying(3)) << "out of range again";
    EXPECT_NE(manager.findVoice(3), nullptr);
}

TEST_F(SoundManagerTest, classesUseTheirDistancePresets) {
    const float position[3] = {10, 0, 0};
    // The 1 and 1000 passed here are overridden by the preset. At distance 10 the listener is
    // inside the minimum of 15, so the volume stays at 100.
    manager.play3D(3, "sound/a.wav", position, kStill, 1, 1000, false, 3);  // preset 15..50
    const Voice* voice = manager.findVoice(3);
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->minDistance, 15);
    EXPECT_FLOAT_EQ(voice->maxDistance, 50);
    EXPECT_EQ(voice->volume, 100);
    EXPECT_FLOAT_EQ(sampleOf(3).maxDistance, 50);
    EXPECT_FLOAT_EQ(sampleOf(3).minDistance, 15);
    manager.play3D(4, "sound/a.wav", position, kStill, 2, 1000, false, 0);  // the caller's distances
    // Past the minimum distance the volume falls as minimum over distance: 100 * 2 / 10 = 20.
    EXPECT_EQ(manager.findVoice(4)->volume, 20);
    EXPECT_FLOAT_EQ(manager.findVoice(4)->maxDistance, 1000);
}

TEST_F(SoundManagerTest, stereoPositionalSoundsPlayOnPlainSamplesPannedByTheUpdate) {
    const float position[3] = {10, 0, 0};
    manager.play3D(7, "sound/stereo.wav", position, kStill, 5, 100, false, 0);
    const Voice* voice = manager.findVoice(7);
    ASSERT_TRUE(voice->playing);
    EXPECT_TRUE(voice->forced2D);
    EXPECT_EQ(sampleOf(7).kind, platform::SoundChannelKind::Plain);
    // 100 * 5 / 10 = 50, and the scale just below a hundredth turns that into 49. The listener
    // update further down sets 50, without that scale.
    EXPECT_EQ(sampleOf(7).volume, 49);  // 50 from the distance, then the effects scale
    manager.setListenerPosition(0, 0, 0);
    // 64 + 32 (d . R) / |d| with R = (1, -1, -1) / sqrt(3), written out slowly.
    const double d[3] = {10, 0, 0};
    const double dot = (d[0] - d[1] - d[2]) / std::sqrt(3.0);
    const auto expectedPan = static_cast<int>(64.0 + 32.0 * dot / 10.0);
    // Traced: the dot product is 10 / 1.732 = 5.77, divided by the distance 0.577, times 32 is
    // 18.47, and 64 + 18.47 truncates to 82.
    EXPECT_EQ(expectedPan, 82);
    EXPECT_EQ(sampleOf(7).pan, expectedPan);
    EXPECT_EQ(sampleOf(7).volume, 50);
    // At distance zero there is no direction to divide by, so this case has to be handled apart
    // from the formula.
    manager.setListenerPosition(10, 0, 0);
    EXPECT_EQ(sampleOf(7).pan, 64) << "on the listener: centre";
    EXPECT_EQ(sampleOf(7).volume, 100) << "on the listener: full volume";
}

TEST_F(SoundManagerTest, withoutAProviderPositionalSoundsAreWorkedOutHere) {
    // Closing the provider leaves no positional samples, so even a mono sound must go to a plain
    // one, with volume and pan computed by the manager.
    manager.open3DProvider(0);
    const float position[3] = {0, 20, 0};
    manager.play3D(7, "sound/a.wav", position, kStill, 5, 100, true, 0);
    ASSERT_TRUE(manager.isPlaying(7));
    EXPECT_TRUE(manager.findVoice(7)->onSoftSample);
    EXPECT_EQ(sampleOf(7).kind, platform::SoundChannelKind::Plain);
    manager.setListenerPosition(0, 0, 0);
    // 100 * 5 / 20 = 25. The sound lies along positive y, where R is negative, so the pan falls
    // below the centre: 64 - 18.47 truncates to 45.
    EXPECT_EQ(sampleOf(7).volume, 25);
    EXPECT_EQ(sampleOf(7).pan, static_cast<int>(64.0 + 32.0 * (-20.0 / std::sqrt(3.0)) / 20.0));
}

TEST_F(SoundManagerTest, onlyTheThreeNearestAmbientLoopsKeepPlaying) {
    // Three mono ones on positional samples and a stereo one on a plain sample: four playing.
    for (int i = 0; i < 3; ++i) {
        const float position[3] = {static_cast<float>(i + 1), 0, 0};
        manager.play3D(11 + i, "sound/a.wav", position, kStill, 1, 100, true, 5);
    }
    const float farthest[3] = {4, 0, 0};
    manager.play3D(14, "sound/stereo.wav", farthest, kStill, 1, 100, true, 5);
    for (std::int32_t key = 11; key <= 14; ++key) ASSERT_TRUE(manager.isPlaying(key)) << key;
    // All four may start; the limit of three is applied by the update that this frame runs, and it
    // drops the one at distance 4.
    nextSecond();
    EXPECT_TRUE(manager.isPlaying(11));
    EXPECT_TRUE(manager.isPlaying(12));
    EXPECT_TRUE(manager.isPlaying(13));
    EXPECT_FALSE(manager.isPlaying(14));
    nextSecond();
    EXPECT_FALSE(manager.isPlaying(14)) << "three nearer ones still play";
    // The listener moves beside the stereo one: it is the nearest and comes back.
    manager.setListenerPosition(6, 0, 0);
    EXPECT_TRUE(manager.isPlaying(14));
    nextSecond();
    EXPECT_TRUE(manager.isPlaying(14));
    // From x = 6 the distances are 2 for key 14, then 3, 4 and 5 for keys 13, 12 and 11, so key 11
    // is the one over the limit.
    EXPECT_FALSE(manager.isPlaying(11)) << "now the farthest";
}

TEST_F(SoundManagerTest, aFourthPositionalSoundOfAClassTakesTheFarthest) {
    for (int i = 0; i < 3; ++i) {
        const float position[3] = {static_cast<float>(i + 1), 0, 0};
        manager.play3D(11 + i, "sound/a.wav", position, kStill, 1, 100, false, 2);
    }
    const float near[3] = {0.5f, 0, 0};
    // At 0.5 the new sound is nearer than those at 1, 2 and 3, and it takes the sample of key 13,
    // the farthest.
    manager.play3D(14, "sound/b.wav", near, kStill, 1, 100, false, 2);
    EXPECT_TRUE(manager.isPlaying(14));
    EXPECT_FALSE(manager.isPlaying(13));
    // Keys 14, 11 and 12 now play at 0.5, 1 and 2. This sound is nearer than key 12 and is still
    // refused, so being near does not win a sample for key 0.
    manager.play3D(0, "sound/b.wav", near, kStill, 1, 100, false, 2);
    EXPECT_TRUE(warnings.contains("Too many sounds playing and this one has a low priority"));
}

TEST_F(SoundManagerTest, theListenerGoesToTheLayerWithAFixedOrientation) {
    manager.setListenerPosition(1, 2, 3);
    const std::vector<float> listener = platform::headlessSound().listener();
    EXPECT_FLOAT_EQ(listener[0], 1);
    EXPECT_FLOAT_EQ(listener[2], 3);
    EXPECT_FLOAT_EQ(manager.listener()[1], 2);
}

}  // namespace
