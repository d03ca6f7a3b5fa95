/*
 * Drives the headless sound driver, whose time moves when a test calls advance() with a number of
 * output frames at 44100 Hz. Tests load data into a sample or the stream, start it, advance to one
 * frame short of the expected end, then advance one more, which pins the ending exactly. Results
 * are read from the status calls and from the end notices the driver queues. The driver under test
 * and the controls returned by headlessSound() share state, so what one does shows in the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sound/Sound.h"
#include "tests/support/HeadlessSoundDriver.h"
#include "tests/support/SoundFiles.h"

namespace {

using platform::headlessSound;
using platform::SoundChannelKind;
using platform::SoundEndNotice;

class HeadlessSoundTest : public testsupport::HeadlessSoundDriverTest {
protected:
    // Drains the driver's queue: a notice is handed over once, so a second call straight after
    // returns nothing.
    std::vector<SoundEndNotice> notices() {
        std::vector<SoundEndNotice> out;
        driver->takeEndNotices(out);
        return out;
    }

    // A tenth of a second at 22050 Hz: 4410 output frames at 44100.
    const std::string tone = testsupport::pcmWav(1, 22050, 2205);
};

TEST(HeadlessSoundOffTest, driverOpensOnlyWhenMadeAvailable) {
    // The headless state is shared by the whole process, so it is reset here rather than relying
    // on what an earlier test left.
    headlessSound().reset();
    EXPECT_FALSE(platform::openSoundDriver(platform::SoundBackend::Headless, -1));
    EXPECT_TRUE(platform::listSoundDevices(platform::SoundBackend::Headless).empty());
}

TEST_F(HeadlessSoundTest, aSampleEndsOnTheVirtualClockWithItsGeneration) {
    const int sample = driver->allocateSample(SoundChannelKind::Plain);
    ASSERT_GE(sample, 0);
    ASSERT_TRUE(driver->setSampleFile(sample, tone.data(), tone.size(), ".wav"));
    EXPECT_EQ(headlessSound().sample(sample).rate, 22050);
    // The generation identifies this one play of the handle. The end notice carries it back, so a
    // caller can tell a late notice from one for a newer play.
    const std::uint32_t generation = driver->startSample(sample);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    headlessSound().advance(4409);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    EXPECT_TRUE(notices().empty());
    headlessSound().advance(1);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundDone);
    const auto ended = notices();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].sample, sample);
    EXPECT_EQ(ended[0].kind, SoundChannelKind::Plain);
    EXPECT_EQ(ended[0].generation, generation);
    EXPECT_TRUE(notices().empty());
}

TEST_F(HeadlessSoundTest, loopCountsRateAndAskedEndings) {
    const int sample = driver->allocateSample(SoundChannelKind::Plain);
    ASSERT_TRUE(driver->setSampleFile(sample, tone.data(), tone.size(), ".wav"));
    // Zero means loop without end: 44100 frames is ten times the tone's length and it still plays.
    driver->setSampleLoopCount(sample, 0);
    driver->startSample(sample);
    headlessSound().advance(44100);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    // An ending the caller asks for sets the status to done but queues no notice. Notices report
    // sounds that ran out by themselves.
    driver->endSample(sample);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundDone);
    EXPECT_TRUE(notices().empty());

    driver->setSampleLoopCount(sample, 3);
    driver->setSamplePlaybackRate(sample, 44100);  // twice as fast: 2205 output frames a play
    driver->startSample(sample);
    // A count of 3 is three plays in total, 6615 frames, so this stops at 6614. The whole run
    // gives a single notice, not one for each play.
    headlessSound().advance(2205 * 3 - 1);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    headlessSound().advance(1);
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(HeadlessSoundTest, handlesRunOutAndPositionalOnesNeedTheProvider) {
    // Uses up the plain handles. The sixteenth request gets -1, not a handle taken from another
    // sound.
    for (int i = 0; i < 15; ++i) EXPECT_GE(driver->allocateSample(SoundChannelKind::Plain), 0);
    EXPECT_EQ(driver->allocateSample(SoundChannelKind::Plain), -1);
    EXPECT_EQ(driver->allocateSample(SoundChannelKind::Positional), -1);
    const auto names = driver->providerNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], platform::kSoftwareProviderName);
    // Providers are numbered from 1, so with one name listed 1 opens and 2 is out of range.
    EXPECT_FALSE(driver->openProvider(2));
    ASSERT_TRUE(driver->openProvider(1));
    // Succeeds although the plain handles are still used up, so positional samples are counted
    // apart from them.
    const int positional = driver->allocateSample(SoundChannelKind::Positional);
    ASSERT_GE(positional, 0);
    driver->setSamplePosition(positional, 1, 2, 3);
    // The maximum distance comes first and the minimum second, as the record's fields confirm
    // below.
    driver->setSampleDistances(positional, 50, 7);
    const auto record = headlessSound().sample(positional);
    EXPECT_EQ(record.kind, SoundChannelKind::Positional);
    EXPECT_FLOAT_EQ(record.position[2], 3);
    EXPECT_FLOAT_EQ(record.maxDistance, 50);
    EXPECT_FLOAT_EQ(record.minDistance, 7);
}

TEST_F(HeadlessSoundTest, dataThatCannotPlayIsRefused) {
    const int sample = driver->allocateSample(SoundChannelKind::Plain);
    const std::string junk = "no sound here";
    EXPECT_FALSE(driver->setSampleFile(sample, junk.data(), junk.size(), ".wav"));
    const std::string mp3 = testsupport::silentMp3(10, true);
    // The handle that just refused junk still takes good data.
    EXPECT_TRUE(driver->setSampleFile(sample, mp3.data(), mp3.size(), ".mp3"));
}

TEST_F(HeadlessSoundTest, aPausedSampleHoldsItsPlaceAndGoesOnFromThere) {
    const int sample = driver->allocateSample(SoundChannelKind::Plain);
    ASSERT_TRUE(driver->setSampleFile(sample, tone.data(), tone.size(), ".wav"));
    // Pausing a sample that has not started leaves it done, and the later start is not held back
    // by it.
    driver->pauseSample(sample, true);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundDone) << "nothing to hold before it plays";
    const std::uint32_t generation = driver->startSample(sample);
    headlessSound().advance(2205);
    driver->pauseSample(sample, true);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPaused);
    // Ten times the tone's length passes without using up any of it.
    headlessSound().advance(44100);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPaused);
    EXPECT_TRUE(notices().empty());
    driver->pauseSample(sample, false);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    // 2205 frames before the pause and 2204 after it make 4409, one short of the end.
    headlessSound().advance(2204);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    headlessSound().advance(1);
    const auto ended = notices();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].generation, generation);
    // A held sample ended by hand stays ended.
    driver->startSample(sample);
    driver->pauseSample(sample, true);
    driver->endSample(sample);
    // Resuming acts on a paused sample; this one is already done, so it must not start again.
    driver->pauseSample(sample, false);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundDone);
}

TEST_F(HeadlessSoundTest, theStreamPlaysPausesAndEnds) {
    const std::string music = testsupport::pcmWav(2, 44100, 44100);  // one second
    std::vector<std::uint8_t> bytes(music.begin(), music.end());
    ASSERT_TRUE(driver->openStream(platform::makeMemorySoundSource(bytes)));
    // An opened stream reads as done until it is started; a closed one reads 0 instead, checked at
    // the end.
    EXPECT_EQ(driver->streamStatus(), platform::kSoundDone);
    driver->setStreamLoopCount(2);
    driver->startStream();
    headlessSound().advance(22050);
    // The position is in milliseconds: 22050 of 44100 frames a second is 500.
    EXPECT_EQ(driver->streamPosition(), 500);
    driver->pauseStream(true);
    headlessSound().advance(44100 * 5);
    EXPECT_EQ(driver->streamStatus(), platform::kSoundPaused);
    driver->pauseStream(false);
    // Two plays of one second are 88200 frames. 22050 went by before the pause and 66149 go by
    // here, which makes 88199; the next single frame ends the stream.
    headlessSound().advance(44100 + 22049);
    EXPECT_EQ(driver->streamStatus(), platform::kSoundPlaying);
    headlessSound().advance(1);
    EXPECT_EQ(driver->streamStatus(), platform::kSoundDone);
    const auto ended = notices();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, SoundChannelKind::Stream);
    driver->closeStream();
    EXPECT_EQ(driver->streamStatus(), 0);
    EXPECT_EQ(driver->streamPosition(), -1);
}

}  // namespace
