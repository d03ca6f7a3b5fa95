/*
 * Checks what a Sound reports about a loaded file and which PCM it holds ready to play. The tests
 * write generated WAV, MP3 and text files into the fixture's data folder, load them by name and
 * compare type, channels, suffix, bytes and memory use. One parameterised test covers the ordinary
 * kinds of file; the others cover short reads, missing files, overlong sounds and headers that
 * claim too much. decodeSoundFile is checked on similar input without a Sound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/tests/DataFolderFixture.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"

namespace {

class SoundTest : public DataFolderTest {};

// One row of the table: the file to write and what the loaded Sound must report. The bytes are a
// std::string because they are binary and may contain NULs.
struct KindCase {
    const char* name;
    std::string fileName;
    std::string bytes;
    bool pcm;
    bool stereo;
    const char* suffix;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class SoundKindTest : public SoundTest, public testing::WithParamInterface<KindCase> {};

TEST_P(SoundKindTest, learnsTypeChannelsAndSuffix) {
    const KindCase& c = GetParam();
    data.write(c.fileName, c.bytes);
    Sound sound;
    ASSERT_TRUE(sound.load(String(c.fileName.c_str())));
    EXPECT_EQ(sound.isPcmWav(), c.pcm);
    EXPECT_EQ(sound.stereo(), c.stereo);
    EXPECT_STREQ(sound.getSuffix().c_str(), c.suffix);
    EXPECT_EQ(sound.size(), static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sound.data()), c.bytes.size()), c.bytes);
    EXPECT_STREQ(sound.fileName().c_str(), c.fileName.c_str());
    // A sound that is not plain PCM holds its decoding too, and the cache counts it.
    const bool decodes = std::string(c.name) == "adpcm" || std::string(c.name) == "stereoMp3";
    // There are three outcomes: a compressed file gets a separate decoded WAV, plain PCM plays
    // straight from its own bytes, so the pointers are equal, and unknown content loads but has
    // nothing playable.
    if (decodes) {
        ASSERT_NE(sound.playableData(), nullptr);
        EXPECT_EQ(platform::sniffSoundFile(sound.playableData(), sound.playableSize()).type, 1);
        EXPECT_STREQ(sound.playableSuffix().c_str(), ".wav");
    } else if (c.pcm) {
        EXPECT_EQ(sound.playableData(), sound.data());
        EXPECT_STREQ(sound.playableSuffix().c_str(), c.suffix);
    } else {
        EXPECT_EQ(sound.playableData(), nullptr);
    }
    // Plain PCM uses one buffer for both views and is counted once; a decoded sound counts the
    // file plus its decoding.
    EXPECT_EQ(sound.memorySize(), c.bytes.size() + (decodes ? sound.playableSize() : 0));
}

// The upper-case .WAV row shows that the suffix keeps its spelling while the type is still
// recognised.
INSTANTIATE_TEST_SUITE_P(
    Files, SoundKindTest,
    testing::Values(KindCase{"stereoWav", "sound/s.wav", testsupport::pcmWav(2, 22050, 50), true, true, ".wav"},
                    KindCase{"monoWav", "sound/m.WAV", testsupport::pcmWav(1, 22050, 50), true, false, ".WAV"},
                    KindCase{"adpcm", "a.wav", testsupport::imaAdpcmWav(22050, 1), false, false, ".wav"},
                    KindCase{"stereoMp3", "speech/line.mp3", testsupport::silentMp3(3, false), false, false, ".mp3"},
                    KindCase{"unknown", "notes.txt", "hello", false, false, ".txt"}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

/// A file that claims more bytes than it delivers.
class ShortFile : public File {
public:
    explicit ShortFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int32_t size() override { return static_cast<std::int32_t>(bytes_.size()); }
    std::int32_t tell() override { return 0; }
    std::int32_t write(const void*, std::int32_t) override { return -1; }
    std::int32_t read(void* buffer, std::int32_t count) override {
        // Delivers at most one byte less than size() reports, so a caller asking for the whole
        // file gets a short count, not an error code.
        const std::int32_t n = std::min<std::int32_t>(count, static_cast<std::int32_t>(bytes_.size()) - 1);
        std::memcpy(buffer, bytes_.data(), static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string bytes_;
};

TEST_F(SoundTest, aShortReadKeepsNoData) {
    Sound sound;
    data.write("ok.wav", testsupport::pcmWav(2, 22050, 10));
    ASSERT_TRUE(sound.load("ok.wav"));
    // The sound already holds a good file, so the checks below also show that a failed load drops
    // the earlier state.
    Ref<File> file = Ref<File>::adopt(new ShortFile(testsupport::pcmWav(2, 22050, 10)));
    EXPECT_FALSE(sound.load(*file, "short.wav"));
    EXPECT_EQ(sound.data(), nullptr);
    EXPECT_EQ(sound.size(), 0);
    EXPECT_FALSE(sound.isPcmWav());
    EXPECT_FALSE(sound.stereo());
    EXPECT_STREQ(sound.getSuffix().c_str(), "");
}

TEST_F(SoundTest, aMissingFileFailsAndUnloadClearsEverything) {
    Sound sound;
    EXPECT_FALSE(sound.load("nothing.wav"));
    data.write("s.wav", testsupport::pcmWav(2, 22050, 10));
    ASSERT_TRUE(sound.load("s.wav"));
    sound.unload();
    EXPECT_EQ(sound.data(), nullptr);
    EXPECT_EQ(sound.size(), 0);
    EXPECT_FALSE(sound.stereo());
    EXPECT_STREQ(sound.getSuffix().c_str(), "");
}

TEST_F(SoundTest, aSoundLongerThanTheCapKeepsItsBytesButNothingPlayable) {
    // An MP3 frame at this low rate holds 576 samples. 8000 / 576 is 13 in integers and one more
    // makes 14, so ten seconds take 140 frames, or 80640 samples, slightly more than ten seconds.
    const int framesPerSecond = 8000 / 576 + 1;
    data.write("short.mp3", testsupport::lowRateMp3(framesPerSecond * 10));
    data.write("long.mp3", testsupport::lowRateMp3(framesPerSecond * (Sound::kMaxDecodedSeconds + 5)));
    Sound sound;
    ASSERT_TRUE(sound.load("short.mp3"));
    ASSERT_NE(sound.playableData(), nullptr);
    const platform::SoundFileInfo info = platform::sniffSoundFile(sound.playableData(), sound.playableSize());
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_GT(info.dataBytes, 9u * 8000u * 2u);
    // Loading over the short sound shows that its decoding is dropped too, not kept beside the new
    // bytes.
    ASSERT_TRUE(sound.load("long.mp3"));
    EXPECT_NE(sound.data(), nullptr);
    EXPECT_EQ(sound.playableData(), nullptr);
    EXPECT_EQ(sound.memorySize(), static_cast<std::size_t>(sound.size()));
}

TEST_F(SoundTest, aWavWhoseDataClaimsMoreThanTheFileIsNeverPlayable) {
    data.write("claim.wav", testsupport::imaAdpcmWav(22050, 1, 0xF0000000u));
    std::string pcm = testsupport::pcmWav(1, 22050, 100);
    // Bytes 40 to 43 of a plain WAV header hold the data length, lowest byte first, so 0x7F in the
    // last one claims over two billion bytes.
    pcm[40 + 3] = '\x7F';
    data.write("pcm.wav", pcm);
    for (const char* name : {"claim.wav", "pcm.wav"}) {
        Sound sound;
        ASSERT_TRUE(sound.load(name)) << name;
        EXPECT_FALSE(sound.isPcmWav()) << name;
        EXPECT_EQ(sound.playableData(), nullptr) << name;
        EXPECT_FALSE(decodeSoundFile(name)) << name;
    }
}

TEST_F(SoundTest, decodeSoundFileGivesPlayablePcm) {
    const std::string pcm = testsupport::pcmWav(2, 22050, 10);
    data.write("p.wav", pcm);
    data.write("a.wav", testsupport::imaAdpcmWav(22050, 1));
    data.write("m.mp3", testsupport::silentMp3(10, true));
    data.write("t.txt", "text");
    auto same = decodeSoundFile("p.wav");
    ASSERT_TRUE(same);
    // PCM input comes back byte for byte, header included.
    EXPECT_EQ(std::string(same->begin(), same->end()), pcm);
    for (const char* name : {"a.wav", "m.mp3"}) {
        auto decoded = decodeSoundFile(name);
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(platform::sniffSoundFile(decoded->data(), decoded->size()).type, 1) << name;
    }
    EXPECT_FALSE(decodeSoundFile("t.txt"));
    EXPECT_FALSE(decodeSoundFile("absent.wav"));
}

}  // namespace
