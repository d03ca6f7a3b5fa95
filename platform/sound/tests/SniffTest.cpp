/*
 * Checks how the sniffer recognises a sound file from its bytes and what it reports about it. A
 * table of named cases runs through one parameterised test that compares type, container,
 * channels, rate and data size; two separate tests cover chunk sizes and file lengths at the
 * limits. Type 1 stands for PCM, 2 for ADPCM, 13 for mp3 and 0 for anything not playable.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sound/Sound.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/SoundFiles.h"

using testsupport::ByteBuilder;

namespace {

platform::SoundFileInfo sniff(const std::string& bytes) { return platform::sniffSoundFile(bytes.data(), bytes.size()); }

/// A WAV with the given format tag and channels, and a data chunk claiming dataClaim bytes.
std::string wavWithFormat(std::uint16_t format, std::uint16_t channels, std::uint32_t dataClaim,
                          std::uint32_t dataPresent) {
    ByteBuilder b;
    // The RIFF size stays 0 and the cases still expect a full result, so the sniffer must not
    // depend on it.
    b.raw("RIFF").u32(0).raw("WAVE");
    b.raw("LIST").u32(3).raw("abc").u8(0);  // an odd chunk with its pad byte
    // Byte rate, block size and bit depth stay fixed whatever the format and channels are; the
    // table compares none of them.
    b.raw("fmt ").u32(16).u16(format).u16(channels).u32(22050).u32(88200).u16(4).u16(16);
    b.raw("data").u32(dataClaim).fill(dataPresent, 1);
    return b.str();
}

struct SniffCase {
    // Also used as the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    std::string bytes;
    int type;
    // Tells whether a WAV format chunk was read, not whether the sound can play: an unsupported
    // format tag or zero channels gives type 0 with wav still true.
    bool wav;
    int channels;
    int rate;
    std::uint32_t dataBytes;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.name; }

class SniffTest : public testing::TestWithParam<SniffCase> {};

TEST_P(SniffTest, findsTypeChannelsAndData) {
    const SniffCase& c = GetParam();
    const platform::SoundFileInfo info = sniff(c.bytes);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.wav, c.wav);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.dataBytes, c.dataBytes);
}

// Ten stereo frames of 4 bytes give the 40 data bytes expected below. Cut to 12 bytes it ends
// after WAVE, and cut to 30 it ends inside the format chunk's body, which begins at byte 20.
const std::string kStereo = testsupport::pcmWav(2, 44100, 10);
const std::string kMonoMp3 = testsupport::silentMp3(3, true);

// One mp3 frame is 417 bytes, so two give 834, and a leading tag is left out of that count. The
// layer two case is also 417 bytes long, so it must be refused for its header and not for its
// length.
INSTANTIATE_TEST_SUITE_P(
    Files, SniffTest,
    testing::Values(SniffCase{"stereoPcm", kStereo, 1, true, 2, 44100, 40},
                    SniffCase{"monoPcm", testsupport::pcmWav(1, 22050, 7), 1, true, 1, 22050, 14},
                    SniffCase{"oddChunkBeforeFormat", wavWithFormat(1, 2, 8, 8), 1, true, 2, 22050, 8},
                    SniffCase{"dataLongerThanFileIsCut", wavWithFormat(1, 2, 1000, 6), 1, true, 2, 22050, 6},
                    SniffCase{"msAdpcm", wavWithFormat(2, 1, 4, 4), 2, true, 1, 22050, 4},
                    SniffCase{"imaAdpcm", testsupport::imaAdpcmWav(22050, 2), 2, true, 1, 22050, 512},
                    SniffCase{"mp3InWav", wavWithFormat(0x55, 2, 4, 4), 13, true, 2, 22050, 4},
                    SniffCase{"unknownWavFormat", wavWithFormat(3, 2, 4, 4), 0, true, 2, 22050, 4},
                    SniffCase{"noChannels", wavWithFormat(1, 0, 4, 4), 0, true, 0, 22050, 4},
                    SniffCase{"monoMp3", kMonoMp3, 13, false, 1, 44100, static_cast<std::uint32_t>(kMonoMp3.size())},
                    SniffCase{"stereoMp3", testsupport::silentMp3(2, false), 13, false, 2, 44100, 834},
                    SniffCase{"mp3AfterTag", testsupport::silentMp3(2, false, true), 13, false, 2, 44100, 834},
                    SniffCase{"oneMp3Frame", testsupport::silentMp3(1, true), 13, false, 1, 44100, 417},
                    SniffCase{"empty", "", 0, false, 0, 0, 0},
                    SniffCase{"riffHeaderOnly", kStereo.substr(0, 12), 0, false, 0, 0, 0},
                    SniffCase{"truncatedFormat", kStereo.substr(0, 30), 0, false, 0, 0, 0},
                    SniffCase{"text", "just some text, not a sound", 0, false, 0, 0, 0},
                    SniffCase{"loneSyncLaterInFile", "xx" + kMonoMp3.substr(0, 4), 0, false, 0, 0, 0},
                    SniffCase{"layerTwoFrame", std::string("\xFF\xFD\x90\x44", 4) + std::string(413, '\0'), 0, false, 0,
                              0, 0}),
    [](const testing::TestParamInfo<SniffCase>& info) { return std::string(info.param.name); });

TEST(SniffLimitsTest, hugeChunkSizesStopTheWalkWithoutReadingPast) {
    ByteBuilder b;
    // The junk body starts at byte 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits. A walk that
    // wrapped would go back into the header instead of stopping.
    b.raw("RIFF").u32(0).raw("WAVE").raw("junk").u32(0xFFFFFFF0u).raw("fmt ").u32(16);
    const std::string bytes = b.str();
    EXPECT_EQ(sniff(bytes).type, 0);
}

TEST(SniffLimitsTest, filesOverSixtyFourMebibytesAreRefused) {
    std::string big = testsupport::pcmWav(1, 8000, 1);
    // The size passed is far larger than the buffer, so the length must be refused before any byte
    // is read from it.
    EXPECT_EQ(platform::sniffSoundFile(big.data(), platform::kMaxSoundFileBytes + 1).type, 0);
    EXPECT_EQ(platform::sniffSoundFile(nullptr, 10).type, 0);
}

}  // namespace
