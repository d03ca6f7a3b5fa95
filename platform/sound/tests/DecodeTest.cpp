/*
 * Checks the decoder that turns sound file bytes into a 16-bit PCM WAV held in memory. Inputs are
 * built by the test support helpers, decoded, and the result is fed back through the sniffer, so
 * format and length are read from the output's own header. An empty vector is how the decoder
 * reports refusal, whether the input is damaged, unknown or too long.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"

namespace {

std::vector<std::uint8_t> decode(const std::string& bytes) {
    return platform::decodeToPcmWav(bytes.data(), bytes.size());
}

platform::SoundFileInfo sniffDecoded(const std::vector<std::uint8_t>& bytes) {
    return platform::sniffSoundFile(bytes.data(), bytes.size());
}

TEST(DecodeTest, pcmWavComesBackUnchanged) {
    const std::string wav = testsupport::pcmWav(2, 22050, 100);
    const std::vector<std::uint8_t> out = decode(wav);
    EXPECT_EQ(std::string(out.begin(), out.end()), wav);
}

TEST(DecodeTest, imaAdpcmBecomesSixteenBitPcm) {
    const std::vector<std::uint8_t> out = decode(testsupport::imaAdpcmWav(22050, 2));
    const platform::SoundFileInfo info = sniffDecoded(out);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 22050);
    EXPECT_EQ(info.bits, 16);
    // Two blocks of 505 samples at 2 bytes each, 2020 bytes. A 256-byte mono block holds one
    // sample in its 4-byte header and two in each of the other 252 bytes.
    EXPECT_EQ(info.dataBytes, 2u * 505u * 2u);
}

TEST(DecodeTest, mp3BecomesPcmOfItsFrames) {
    for (const bool mono : {true, false}) {
        const std::vector<std::uint8_t> out = decode(testsupport::silentMp3(20, mono));
        const platform::SoundFileInfo info = sniffDecoded(out);
        // Must be an ASSERT: it leaves the test before blockAlign, which may be zero for an unread
        // file, is used as a divisor.
        ASSERT_EQ(info.type, 1) << mono;
        EXPECT_EQ(info.channels, mono ? 1 : 2);
        EXPECT_EQ(info.sampleRate, 44100);
        // The decoder may hold back its first frame's delay; most of the 20 frames come out.
        const std::uint32_t frames = info.dataBytes / static_cast<std::uint32_t>(info.blockAlign);
        EXPECT_GT(frames, 15u * 1152u);
        EXPECT_LE(frames, 20u * 1152u);
    }
}

TEST(DecodeTest, outputIsCappedByWhatSniffingKnowsAndTheSecondsAsked) {
    // Rounds up to 14 frames of 576 samples, so twelve seconds' worth is 168 frames or 96768
    // samples, about 12.1 s. That sits clearly between the limits of 10 and 13 tried below.
    const int framesPerSecond = 8000 / 576 + 1;
    const std::string twelveSeconds = testsupport::lowRateMp3(framesPerSecond * 12);
    const auto decoded = platform::decodeToPcmWav(twelveSeconds.data(), twelveSeconds.size());
    ASSERT_FALSE(decoded.empty());
    EXPECT_GT(sniffDecoded(decoded).dataBytes, 11u * 8000u * 2u);
    EXPECT_FALSE(platform::decodeToPcmWav(twelveSeconds.data(), twelveSeconds.size(), 13).empty());
    EXPECT_TRUE(platform::decodeToPcmWav(twelveSeconds.data(), twelveSeconds.size(), 10).empty());
    const std::string adpcm = testsupport::imaAdpcmWav(22050, 50);  // 1.1 s
    EXPECT_FALSE(platform::decodeToPcmWav(adpcm.data(), adpcm.size(), 2).empty());
    EXPECT_TRUE(platform::decodeToPcmWav(adpcm.data(), adpcm.size(), 1).empty());
    // Exactly two seconds, so the limit of 2 is inclusive. PCM that would pass through unchanged
    // obeys the limit as well.
    const std::string pcm = testsupport::pcmWav(1, 8000, 16000);
    EXPECT_FALSE(platform::decodeToPcmWav(pcm.data(), pcm.size(), 2).empty());
    EXPECT_TRUE(platform::decodeToPcmWav(pcm.data(), pcm.size(), 1).empty());
}

TEST(DecodeTest, aWavWhoseDataClaimsMoreThanItHoldsIsRefusedBeforeDecoding) {
    // The fuzz-found shape: 316 bytes of IMA ADPCM claiming nearly 4 GiB.
    const std::string adpcm = testsupport::imaAdpcmWav(22050, 1, 0xF0000000u);
    // 60 bytes of headers and one 256-byte block, the amount sniffing must report in place of the
    // claim.
    ASSERT_EQ(adpcm.size(), 316u);
    const platform::SoundFileInfo info = platform::sniffSoundFile(adpcm.data(), adpcm.size());
    EXPECT_TRUE(info.dataCut);
    EXPECT_EQ(info.dataBytes, 256u);
    EXPECT_TRUE(decode(adpcm).empty());
    std::string pcm = testsupport::pcmWav(1, 22050, 100);
    // Byte 43 is the top byte of the little-endian data size in the 44-byte header, so 200 (0xC8)
    // becomes 0x7F0000C8.
    pcm[43] = '\x7F';
    EXPECT_TRUE(platform::sniffSoundFile(pcm.data(), pcm.size()).dataCut);
    EXPECT_TRUE(decode(pcm).empty());
    EXPECT_FALSE(platform::sniffSoundFile(testsupport::pcmWav(1, 22050, 100).data(), 244).dataCut);
}

TEST(DecodeTest, damagedAndUnknownFilesGiveNothing) {
    const std::string wav = testsupport::imaAdpcmWav(22050, 2);
    EXPECT_TRUE(decode("").empty());
    EXPECT_TRUE(decode("not a sound at all").empty());
    // Cut inside the 60 bytes of headers, before any sound data.
    EXPECT_TRUE(decode(wav.substr(0, 40)).empty());
    EXPECT_TRUE(decode(testsupport::silentMp3(1, true).substr(0, 4)).empty());
}

}  // namespace
