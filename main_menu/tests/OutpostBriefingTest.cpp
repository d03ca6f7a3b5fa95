// The starter outpost's briefing: its text table names a briefing, and the
// voice the World looks for beside that table is there and plays as silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/world/MissionFile.h"
#include "platform/sound/Sound.h"

namespace {

std::string starterFile(const std::string& relative) {
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OutpostBriefingTest, theOutpostsBriefingVoiceLiesBesideItsTextsAndPlaysASecondOfSilence) {
    Dictionary texts;
    ASSERT_TRUE(texts.parse(starterFile("missions/outpost_speech.txt").c_str(), String("outpost_speech.txt")));
    EXPECT_FALSE(texts.Find(String("MISSION_OUTPOST_BRIEF")).empty()) << "the key the World looks for";

    fileManager().resetForTests();
    fileManager().create();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    const String voice = briefingVoiceOf(String("missions/outpost_speech.txt"));
    EXPECT_STREQ(voice.c_str(), "missions/outpost_speech_BRIEF.mp3");
    EXPECT_TRUE(fileManager().exists(voice));
    fileManager().resetForTests();

    const std::string clip = starterFile("missions/outpost_speech_BRIEF.mp3");
    ASSERT_FALSE(clip.empty());
    const std::vector<std::uint8_t> wav = platform::decodeToPcmWav(clip.data(), clip.size());
    ASSERT_GT(wav.size(), 44u) << "it decodes";
    const platform::SoundFileInfo info = platform::sniffSoundFile(wav.data(), wav.size());
    ASSERT_GT(info.dataBytes, 0u);
    ASSERT_LE(static_cast<std::size_t>(info.dataOffset) + info.dataBytes, wav.size());
    std::size_t loud = 0;
    for (std::size_t i = info.dataOffset; i + 1 < info.dataOffset + info.dataBytes; i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, &wav[i], sizeof sample);
        loud += sample > 8 || sample < -8 ? 1 : 0;
    }
    EXPECT_EQ(loud, 0u) << "silence";
}

}  // namespace
