// Missions read with the entity streams' lookup plans give the World that
// reads without them give: every mission of the starter data, and a
// generated mission of 10,000 entities, write back the same bytes either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/object/Ref.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/net/Client.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"

namespace {

class PlannedMissionReadTest : public StarterDataReadTest {
protected:
    ~PlannedMissionReadTest() override { EntityStream::setLookupPlans(true); }

    /// What the World writes after it read the mission at the path, with
    /// lookup plans on or off. Each mission is read twice, so that the
    /// second read has the plans the first one made.
    static std::string writtenAfterStarterRead(const std::string& path, bool plans) {
        EntityStream::setLookupPlans(plans);
        std::string written;
        for (int pass = 0; pass < 2; ++pass) {
            const menutest::RunWorld run;
            Client client;
            theWorld->loadMission(String(path.c_str()), true, nullptr, &client);
            written = writtenWorld(*theWorld);
        }
        EntityStream::setLookupPlans(true);
        return written;
    }

    static std::string writtenWorld(World& world) {
        Ref<StringFile> out = makeRef<StringFile>();
        EXPECT_TRUE(world.writeWorldFile(out.get(), nullptr, nullptr, nullptr));
        return std::string(out->text().c_str(), out->text().length());
    }
};

TEST_F(PlannedMissionReadTest, everyStarterMissionReadsAsWithoutPlans) {
    const std::vector<std::string> paths = starterMissionPaths();
    ASSERT_GE(paths.size(), 10u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string plain = writtenAfterStarterRead(path, false);
        ASSERT_FALSE(plain.empty());
        EXPECT_TRUE(writtenAfterStarterRead(path, true) == plain) << "the planned read changed what was read";
    }
}

TEST_F(PlannedMissionReadTest, aGeneratedMissionOfTenThousandEntitiesReadsAsWithoutPlans) {
    std::string bytes;
    {
        World made;
        const CurrentWorld current(&made);
        missiongen::Options options;
        options.entities = 10000;
        const String text = missiongen::missionBytes(made, options);
        bytes.assign(text.c_str(), text.length());
        missiongen::removeAllEntities(made);
    }
    ASSERT_FALSE(bytes.empty());
    const auto writtenAfterRead = [&bytes](bool plans) {
        EntityStream::setLookupPlans(plans);
        const menutest::RunWorld run;
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_TRUE(theWorld->readWorldFile(file.get(), true, nullptr, nullptr));
        std::string written = writtenWorld(*theWorld);
        missiongen::removeAllEntities(*theWorld);
        EntityStream::setLookupPlans(true);
        return written;
    };
    const std::string plain = writtenAfterRead(false);
    EXPECT_TRUE(plain == bytes) << "read and written back unchanged";
    EXPECT_TRUE(writtenAfterRead(true) == plain);
}

}  // namespace
