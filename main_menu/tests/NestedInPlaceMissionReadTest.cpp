// Missions whose nested blocks are read where they lie in memory give the
// World that reading them through views of their holders' files gives:
// every mission of the starter data (every real class that holds nested
// structures), and a generated mission of 10,000 entities, write back the
// same bytes either way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "game/entity/EntityStream.h"
#include "game/net/Client.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"

namespace {

class NestedInPlaceMissionReadTest : public StarterDataReadTest {
protected:
    ~NestedInPlaceMissionReadTest() override { EntityStream::setNestedInPlace(true); }

    /// What the World writes after it read the mission at the path, with
    /// nested blocks read in place or through views.
    static std::string writtenAfterStarterRead(const std::string& path, bool inPlace) {
        EntityStream::setNestedInPlace(inPlace);
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(path.c_str()), true, nullptr, &client);
        std::string written = writtenWorld(*theWorld);
        EntityStream::setNestedInPlace(true);
        return written;
    }

    static std::string writtenWorld(World& world) {
        Ref<StringFile> out = makeRef<StringFile>();
        EXPECT_TRUE(world.writeWorldFile(out.get(), nullptr, nullptr, nullptr));
        return std::string(out->text().c_str(), out->text().length());
    }
};

TEST_F(NestedInPlaceMissionReadTest, everyStarterMissionReadsAsThroughViews) {
    const std::vector<std::string> paths = starterMissionPaths();
    ASSERT_GE(paths.size(), 10u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string viewed = writtenAfterStarterRead(path, false);
        ASSERT_FALSE(viewed.empty());
        EXPECT_TRUE(writtenAfterStarterRead(path, true) == viewed) << "the in-place read changed what was read";
    }
}

TEST_F(NestedInPlaceMissionReadTest, aGeneratedMissionOfTenThousandEntitiesReadsAsThroughViews) {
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
    const auto writtenAfterRead = [&bytes](bool inPlace) {
        EntityStream::setNestedInPlace(inPlace);
        const menutest::RunWorld run;
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_TRUE(theWorld->readWorldFile(file.get(), true, nullptr, nullptr));
        std::string written = writtenWorld(*theWorld);
        missiongen::removeAllEntities(*theWorld);
        EntityStream::setNestedInPlace(true);
        return written;
    };
    const std::string viewed = writtenAfterRead(false);
    EXPECT_TRUE(viewed == bytes) << "read and written back unchanged";
    EXPECT_TRUE(writtenAfterRead(true) == viewed);
}

}  // namespace
