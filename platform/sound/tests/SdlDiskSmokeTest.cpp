// The SDL2 backend on SDL's disk audio driver: what the mixer plays lands in
// a file instead of a device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/Os.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace {

class SdlDiskSmokeTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);  // about twenty times faster than real time
        driver = platform::openSoundDriver(platform::SoundBackend::Sdl, -1);
        ASSERT_TRUE(driver);
    }
    void TearDown() override {
        driver.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    /// Waits for the sample's end notice, bounded.
    std::vector<platform::SoundEndNotice> waitForEnd() {
        std::vector<platform::SoundEndNotice> ended;
        for (int i = 0; i < 10000 && ended.empty(); ++i) {
            platform::sleepMs(1);
            driver->takeEndNotices(ended);
        }
        return ended;
    }

    /// The left channel of everything the driver wrote, once it is closed.
    std::vector<int> leftChannel() {
        driver.reset();
        std::ifstream in(output, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int> left;
        for (std::size_t i = 0; i + 3 < raw.size(); i += 4) {
            left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                     (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
        }
        return left;
    }

    testsupport::TempDir folder;
    const std::string output = (folder.path() / "out.raw").string();
    std::unique_ptr<platform::SoundDriver> driver;
};

int peakOf(const std::vector<int>& samples) {
    int peak = 0;
    for (const int value : samples) peak = std::max(peak, std::abs(value));
    return peak;
}

/// The last window of frames before the output falls silent for good.
std::vector<int> lastSounding(const std::vector<int>& samples, std::size_t frames) {
    std::size_t end = samples.size();
    while (end > 0 && std::abs(samples[end - 1]) < 100) --end;
    if (end < frames) return {};
    return std::vector<int>(samples.begin() + static_cast<std::ptrdiff_t>(end - frames),
                            samples.begin() + static_cast<std::ptrdiff_t>(end));
}

/// Frequency of a tone from its rising zero crossings, at the output rate.
double frequencyOf(const std::vector<int>& samples) {
    int rising = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++rising;
    }
    return samples.empty() ? 0 : rising * static_cast<double>(platform::kSoundOutputRate) / samples.size();
}

TEST_F(SdlDiskSmokeTest, aSinePlayedThroughTheDiskDriverIsNotSilent) {
    EXPECT_FALSE(platform::openSoundDriver(platform::SoundBackend::Sdl, -1)) << "one mixer per process";
    const std::string sine = testsupport::pcmWav(1, 22050, 4410, 440.0, 12000.0);
    const int sample = driver->allocateSample(platform::SoundChannelKind::Plain);
    ASSERT_GE(sample, 0);
    ASSERT_TRUE(driver->setSampleFile(sample, sine.data(), sine.size(), ".wav"));
    // The mixer takes mp3 data too, and refuses what is no sound.
    const std::string mp3 = testsupport::silentMp3(10, true);
    EXPECT_TRUE(driver->setSampleFile(sample, mp3.data(), mp3.size(), ".mp3"));
    const std::string junk = "no sound here";
    EXPECT_FALSE(driver->setSampleFile(sample, junk.data(), junk.size(), ".wav"));
    // Nor a WAV whose data claims more than the file holds: the mixer would allocate the claim.
    const std::string claim = testsupport::imaAdpcmWav(22050, 1, 0xF0000000u);
    EXPECT_FALSE(driver->setSampleFile(sample, claim.data(), claim.size(), ".wav"));
    ASSERT_TRUE(driver->setSampleFile(sample, sine.data(), sine.size(), ".wav"));
    driver->setSampleVolume(sample, 100);
    const std::uint32_t generation = driver->startSample(sample);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);

    const std::vector<platform::SoundEndNotice> ended = waitForEnd();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].sample, sample);
    EXPECT_EQ(ended[0].generation, generation);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundDone);
    const std::vector<int> left = leftChannel();
    ASSERT_GT(left.size(), 4410u);
    EXPECT_GT(peakOf(left), 4000);
}

TEST_F(SdlDiskSmokeTest, aCentredSoundPlaysAtFullLevelAndASideOneOnlyOnItsSide) {
    const std::string sine = testsupport::pcmWav(1, 44100, 4410, 440.0, 12000.0);
    const int centred = driver->allocateSample(platform::SoundChannelKind::Plain);
    ASSERT_TRUE(driver->setSampleFile(centred, sine.data(), sine.size(), ".wav"));
    driver->setSamplePan(centred, 64);
    driver->startSample(centred);
    ASSERT_EQ(waitForEnd().size(), 1u);
    const int right = driver->allocateSample(platform::SoundChannelKind::Plain);
    ASSERT_TRUE(driver->setSampleFile(right, sine.data(), sine.size(), ".wav"));
    driver->setSamplePan(right, 127);
    driver->startSample(right);
    ASSERT_EQ(waitForEnd().size(), 1u);
    const std::vector<int> left = leftChannel();
    const auto firstSound = std::find_if(left.begin(), left.end(), [](int v) { return std::abs(v) > 100; });
    ASSERT_NE(firstSound, left.end());
    const std::vector<int> centredPart(firstSound, firstSound + 4000);
    EXPECT_GT(peakOf(centredPart), 11000) << "no 6 dB lost in the middle";
    EXPECT_TRUE(lastSounding(std::vector<int>(firstSound + 4410, left.end()), 100).empty())
        << "the right-hand sound is silent on the left";
}

TEST_F(SdlDiskSmokeTest, aPausedSampleIsHeldUntilResumed) {
    const std::string sine = testsupport::pcmWav(1, 22050, 2205, 440.0, 12000.0);
    const int sample = driver->allocateSample(platform::SoundChannelKind::Plain);
    ASSERT_TRUE(driver->setSampleFile(sample, sine.data(), sine.size(), ".wav"));
    const std::uint32_t generation = driver->startSample(sample);
    driver->pauseSample(sample, true);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPaused);
    // Playing, the tenth of a second would have ended many times over by now.
    std::vector<platform::SoundEndNotice> ended;
    for (int i = 0; i < 200; ++i) {
        platform::sleepMs(1);
        driver->takeEndNotices(ended);
    }
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPaused);
    driver->pauseSample(sample, false);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    ended = waitForEnd();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].generation, generation);
    EXPECT_GT(peakOf(leftChannel()), 4000);
}

TEST_F(SdlDiskSmokeTest, aRateSetWhilePlayingChangesThePitch) {
    // Four seconds of 1 kHz (long enough that the driver, faster than real
    // time, is still playing it when the rate comes); at double rate the rest
    // of it plays as 2 kHz.
    const int frames = 4 * 44100;
    const std::string tone = testsupport::pcmWav(1, 44100, frames, 1000.0, 12000.0);
    const int sample = driver->allocateSample(platform::SoundChannelKind::Plain);
    ASSERT_TRUE(driver->setSampleFile(sample, tone.data(), tone.size(), ".wav"));
    const std::uint32_t generation = driver->startSample(sample);
    driver->setSamplePlaybackRate(sample, 88200);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);
    const std::vector<platform::SoundEndNotice> ended = waitForEnd();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].generation, generation) << "the same play goes on";
    const std::vector<int> left = leftChannel();
    const std::vector<int> tail = lastSounding(left, 4410);
    ASSERT_FALSE(tail.empty());
    EXPECT_NEAR(frequencyOf(tail), 2000.0, 60.0);
    // It went on from where it was: at most half the frames' time more, not a new whole play.
    std::size_t sounding = 0;
    for (const int value : left) sounding += std::abs(value) > 100 ? 1 : 0;
    EXPECT_LT(sounding, static_cast<std::size_t>(frames) * 3 / 4);
}

}  // namespace
