// The starter data's interface sounds play through the whole sound path:
// the file manager, the cache and the recording backend.
#include "engine/sound/tests/SoundManagerFixture.h"

namespace {

TEST_F(SoundManagerTest, theStarterInterfaceSoundsPlay) {
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    for (const char* name : {"BUTN_BigRed.wav", "BUTN_InGame2.wav", "BUTN_SmallRed.wav", "BUTN_Number.wav",
                             "BUTN_Text.wav", "BUTN_PullDown.wav", "guiTabPress.wav", "endTurn.wav", "yourTurn.wav",
                             "levelup.wav", "BUTN_Slider.wav", "BUTN_CheckBox.wav"}) {
        const String path = String("sound/game/") + String(name);
        manager.play(-1, path, false, 0);
        ASSERT_TRUE(manager.isPlaying(-1)) << name;
        const auto sample = sampleOf(-1);
        EXPECT_EQ(sample.rate, 22050) << name;
        EXPECT_GT(sample.lengthFrames, 0) << name;
        EXPECT_LE(sample.lengthFrames, 22050 / 2) << name << ": interface sounds are short";
    }
    // Played to the end, the voice finishes and is dropped.
    platform::headlessSound().advance(44100);
    nextSecond();
    EXPECT_FALSE(manager.isPlaying(-1));
    EXPECT_TRUE(manager.voices().empty());
}

}  // namespace
