// The starter data's demo mission, run as -mission runs it: it loads, runs
// its ticks and ends with nothing to warn about (a warning on every run hides
// the one that matters).

#include <gtest/gtest.h>

#include <memory>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "tests/support/WarningCapture.h"

namespace {

class HeadlessMissionTest : public testing::Test {
protected:
    HeadlessMissionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
    }
    ~HeadlessMissionTest() override {
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

private:
    Dictionary::FileOpener previousOpener_;
};

/// The current World for a run that replaces it; the last one is deleted.
class RunWorld {
public:
    RunWorld() : previous_(theWorld) {
        theWorld = new World();
        theWorld->reset();
    }
    ~RunWorld() {
        // The end of the mission reports every entity it had to take down unasked.
        theWorld->endMission();
        delete theWorld;
        theWorld = previous_;
    }
    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

private:
    World* previous_;
};

TEST_F(HeadlessMissionTest, theStarterDemoMissionRunsAndEndsWithoutAWarning) {
    testsupport::WarningCapture warnings;
    {
        const RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/demo.mis"), 20);
        EXPECT_TRUE(result.loaded) << result.error.c_str();
        EXPECT_EQ(result.tick, 20);
        EXPECT_FALSE(theWorld->mplayerHeader.speechFilePath.empty());
    }
    for (const std::string& line : warnings.lines()) ADD_FAILURE() << line;
}

TEST_F(HeadlessMissionTest, theDemoMissionIsEnteredAsALocalGameWithItsSinglePlayerInSlotOneTeamOne) {
    const RunWorld run;
    const HeadlessMissionResult result = runHeadlessMission(String("missions/demo.mis"), 5);
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_EQ(result.tick, 5) << "frames ran after Ready and Start";
    const Player* player = theWorld->findPlayerByNetworkId(1);
    ASSERT_NE(player, nullptr) << "the client's player was spawned";
    EXPECT_EQ(player->index, 1);
    EXPECT_EQ(player->info.team, 1);
    EXPECT_EQ(player->info.slot, 1);
}

TEST_F(HeadlessMissionTest, repeatedRunsEndWithTheSameChecksum) {
    std::uint32_t checksums[2] = {0, 0};
    for (std::uint32_t& checksum : checksums) {
        const RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/demo.mis"), 20);
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        checksum = result.checksum;
    }
    EXPECT_EQ(checksums[0], checksums[1]);
}

TEST_F(HeadlessMissionTest, aMissingMissionIsReportedAsNotLoaded) {
    const RunWorld run;
    const HeadlessMissionResult result = runHeadlessMission(String("missions/nothing here.mis"), 5);
    EXPECT_FALSE(result.loaded);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace
