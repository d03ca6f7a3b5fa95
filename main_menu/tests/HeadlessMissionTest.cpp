// The starter data's demo mission, run as -mission runs it: it loads, runs
// its ticks and ends with nothing to warn about (a warning on every run hides
// the one that matters).

#include <gtest/gtest.h>

#include <memory>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/CurrentWorld.h"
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

TEST_F(HeadlessMissionTest, theStarterDemoMissionRunsAndEndsWithoutAWarning) {
    testsupport::WarningCapture warnings;
    {
        auto world = std::make_unique<World>();
        const CurrentWorld current(world.get());
        world->reset();
        const HeadlessMissionResult result = runHeadlessMission(*world, String("missions/demo.mis"), 20);
        EXPECT_TRUE(result.loaded) << result.error.c_str();
        EXPECT_EQ(result.tick, 20);
        EXPECT_FALSE(world->mplayerHeader.speechFilePath.empty());
        // The end of the mission reports every entity it had to take down unasked.
        world->endMission();
    }
    for (const std::string& line : warnings.lines()) ADD_FAILURE() << line;
}

}  // namespace
