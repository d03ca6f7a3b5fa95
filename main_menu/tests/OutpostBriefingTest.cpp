// The starter outpost's wrist computer data: its text table names a briefing,
// the voice the World looks for beside that table is there and plays as
// silence, and the running mission has its briefing entry, objectives, map
// picture, markers and debriefing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/usable/Container.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/sound/Sound.h"

namespace {

// Checks the starter outpost first as files and then as a running mission. The file test reads raw
// bytes with this helper, which gives an empty string for a file it cannot open, and decodes the
// briefing voice to look at its samples. The other two run the mission for 5 ticks and inspect
// theWorld while the RunWorld lives. There is no fixture, so each test sets up the global file
// manager itself and resets it at the end.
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
    // The voice's path is derived from the text table's: here _BRIEF.mp3 takes the place of .txt.
    const String voice = briefingVoiceOf(String("missions/outpost_speech.txt"));
    EXPECT_STREQ(voice.c_str(), "missions/outpost_speech_BRIEF.mp3");
    EXPECT_TRUE(fileManager().exists(voice));
    fileManager().resetForTests();

    const std::string clip = starterFile("missions/outpost_speech_BRIEF.mp3");
    ASSERT_FALSE(clip.empty());
    const std::vector<std::uint8_t> wav = platform::decodeToPcmWav(clip.data(), clip.size());
    // A plain PCM WAV header is 44 bytes long, so anything longer carries sample data.
    ASSERT_GT(wav.size(), 44u) << "it decodes";
    const platform::SoundFileInfo info = platform::sniffSoundFile(wav.data(), wav.size());
    ASSERT_GT(info.dataBytes, 0u);
    // Widened before the addition so that the sum cannot wrap; it keeps the loop below inside the
    // buffer.
    ASSERT_LE(static_cast<std::size_t>(info.dataOffset) + info.dataBytes, wav.size());
    std::size_t loud = 0;
    // Steps by one 16-bit sample; the i + 1 test drops an odd last byte instead of reading past
    // the data.
    for (std::size_t i = info.dataOffset; i + 1 < info.dataOffset + info.dataBytes; i += 2) {
        std::int16_t sample = 0;
        // Copied because the bytes need not be aligned for a 16-bit read.
        std::memcpy(&sample, &wav[i], sizeof sample);
        // Lossy decoding may leave tiny values where there was silence, so -8 to 8 counts as quiet
        // and 9 is loud.
        loud += sample > 8 || sample < -8 ? 1 : 0;
    }
    EXPECT_EQ(loud, 0u) << "silence";
}

TEST(OutpostBriefingTest, theRunningOutpostHasItsBriefingObjectivesMapAndDebriefing) {
    fileManager().resetForTests();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    const Dictionary::FileOpener previousOpener =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    // Has to precede the run, which creates the mission's entities.
    registerEntityClasses();
    {
        // The block ends the World before the opener and the file manager are put back.
        const menutest::RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/outpost.mis"), 5);
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        World& world = *theWorld;
        ASSERT_FALSE(world.dataEntryLines.empty()) << "the briefing is the first entry";
        const std::string first = world.dataEntryLines[0][0].c_str();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(first.rfind("The outpost on the old road", 0), 0u) << first;
        EXPECT_EQ(world.objectives.size(), 3u);
        EXPECT_EQ(world.completedObjectives, std::vector<String>{String("outpost_objective_arrive")});
        // Objectives are keys, so each must have a text in the mission's speech table.
        for (const String& objective : world.objectives) EXPECT_FALSE(world.speechTexts.Find(objective).empty());
        ASSERT_TRUE(world.mplayerHeader.minimapImage);
        EXPECT_EQ(world.mplayerHeader.minimapImage->width(), 510);
        std::vector<std::int32_t> kinds;
        for (const MinimapObjective& marker : world.minimapObjectives) {
            kinds.push_back(marker.colour);
            EXPECT_FALSE(world.speechTexts.Find(marker.titleKey).empty()) << marker.titleKey.c_str();
            // A marker needs two texts: for a key "gate" these would be "gate" and "title_gate".
            EXPECT_FALSE(world.speechTexts.Find(String("title_") + marker.titleKey).empty());
        }
        // Compares number and order too: four markers, in the order the World lists them.
        EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, 1, 0, 2}));
        ASSERT_EQ(world.debriefList.size(), 2u);
        for (const DebriefEntry& entry : world.debriefList) EXPECT_FALSE(world.speechTexts.Find(entry.key).empty());
    }
    Dictionary::setFileOpener(previousOpener);
    fileManager().resetForTests();
}

TEST(OutpostBriefingTest, theOutpostsChestBesideTheSquadHoldsSuppliesAndOpensAtTheLeadersUse) {
    fileManager().resetForTests();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    const Dictionary::FileOpener previousOpener =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    registerEntityClasses();
    {
        const menutest::RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/outpost.mis"), 5);
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        World& world = *theWorld;
        Container* chest = nullptr;
        Actor* leader = nullptr;
        for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
            // May be null for an empty slot; dynamic_cast then gives null as well, so no check is
            // needed.
            Entity* entity = world.lookup(world.handleOfSlot(slot));
            if (auto* found = dynamic_cast<Container*>(entity)) chest = found;
            if (auto* actor = dynamic_cast<Actor*>(entity); actor != nullptr && actor->playerIndex == 1) leader = actor;
        }
        ASSERT_NE(chest, nullptr) << "a chest to loot";
        ASSERT_NE(leader, nullptr);
        EXPECT_EQ(std::string(chest->sequenceName.c_str()), "Closed") << "its picture shows it shut";
        EXPECT_FALSE(chest->isLocked());
        EXPECT_GE(chest->getInventory(false).size(), 2u) << "supplies inside";
        EXPECT_TRUE(leader->isWithinReach(chest->getHandle())) << "beside where the squad arrives";
        // This call changes the chest, so the checks of its shut state come before it. The leader
        // is the user, the option names the chest, and the state turns to "Opening" within the
        // call, without another tick.
        EXPECT_EQ(chest->getDefaultAction(leader->getHandle(), Entity::handleOption(chest->getHandle())).code, 0);
        EXPECT_EQ(std::string(chest->stateName.c_str()), "Opening");
    }
    Dictionary::setFileOpener(previousOpener);
    fileManager().resetForTests();
}

}  // namespace
