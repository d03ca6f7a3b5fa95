#include <gtest/gtest.h>

#include <string>

#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"

namespace {

std::vector<std::uint8_t> decode(const std::string& bytes) {
    return platform::decodeToPcmWav(bytes.data(), bytes.size());
}

platform::SoundFileInfo sniff(const std::vector<std::uint8_t>& bytes) {
    return platform::sniffSoundFile(bytes.data(), bytes.size());
}

TEST(DecodeTest, pcmWavComesBackUnchanged) {
    const std::string wav = testsupport::pcmWav(2, 22050, 100);
    const std::vector<std::uint8_t> out = decode(wav);
    EXPECT_EQ(std::string(out.begin(), out.end()), wav);
}

TEST(DecodeTest, imaAdpcmBecomesSixteenBitPcm) {
    const std::vector<std::uint8_t> out = decode(testsupport::imaAdpcmWav(22050, 2));
    const platform::SoundFileInfo info = sniff(out);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 22050);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.dataBytes, 2u * 505u * 2u);
}

TEST(DecodeTest, mp3BecomesPcmOfItsFrames) {
    for (const bool mono : {true, false}) {
        const std::vector<std::uint8_t> out = decode(testsupport::silentMp3(20, mono));
        const platform::SoundFileInfo info = sniff(out);
        ASSERT_EQ(info.type, 1) << mono;
        EXPECT_EQ(info.channels, mono ? 1 : 2);
        EXPECT_EQ(info.sampleRate, 44100);
        // The decoder may hold back its first frame's delay; most of the 20 frames come out.
        const std::uint32_t frames = info.dataBytes / static_cast<std::uint32_t>(info.blockAlign);
        EXPECT_GT(frames, 15u * 1152u);
        EXPECT_LE(frames, 20u * 1152u);
    }
}

TEST(DecodeTest, damagedAndUnknownFilesGiveNothing) {
    const std::string wav = testsupport::imaAdpcmWav(22050, 2);
    EXPECT_TRUE(decode("").empty());
    EXPECT_TRUE(decode("not a sound at all").empty());
    EXPECT_TRUE(decode(wav.substr(0, 40)).empty());
    EXPECT_TRUE(decode(testsupport::silentMp3(1, true).substr(0, 4)).empty());
}

}  // namespace
