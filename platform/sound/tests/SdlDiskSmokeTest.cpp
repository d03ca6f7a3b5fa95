// The SDL2 backend on SDL's disk audio driver: what the mixer plays lands in
// a file instead of a device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/Os.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

namespace {

/// The loudest 16-bit sample of the raw output.
int peakOf(const std::string& raw) {
    int peak = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto value =
            static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) | (static_cast<std::uint8_t>(raw[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(value)));
    }
    return peak;
}

TEST(SdlDiskSmokeTest, aSinePlayedThroughTheDiskDriverIsNotSilent) {
    testsupport::TempDir folder;
    const std::string output = (folder.path() / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // about twenty times faster than real time

    auto driver = platform::openSoundDriver(platform::SoundBackend::Sdl, -1);
    ASSERT_TRUE(driver);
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
    ASSERT_TRUE(driver->setSampleFile(sample, sine.data(), sine.size(), ".wav"));
    driver->setSampleVolume(sample, 100);
    const std::uint32_t generation = driver->startSample(sample);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundPlaying);

    // Waits for the end notice, bounded: the sound is 0.2 s long.
    std::vector<platform::SoundEndNotice> ended;
    for (int i = 0; i < 5000 && ended.empty(); ++i) {
        platform::sleepMs(1);
        driver->takeEndNotices(ended);
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].sample, sample);
    EXPECT_EQ(ended[0].generation, generation);
    EXPECT_EQ(driver->sampleStatus(sample), platform::kSoundDone);
    driver.reset();

    std::ifstream in(output, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(raw.size(), 4410u * 4u);
    EXPECT_GT(peakOf(raw), 4000);

    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
}

}  // namespace
