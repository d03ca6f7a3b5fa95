// Missions read the fast ways give the World that the plain ways give:
// lookup plans that answer a block's keys as the block before of the same
// keys found them, nested blocks read where they lie in memory instead of through views of
// their holders' files, read runs kept with their key tables from block to
// block instead of a new run for each, and entity files copied into memory a
// block at a time instead of a byte at a time. Every mission of the starter data
// (every real class that holds nested structures), and a generated mission
// of 10,000 entities, write back the same bytes each way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BlockCopies.h"
#include "game/entity/EntityStream.h"
#include "game/net/Client.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"

namespace {

struct ReadWays {
    const char* name;
    bool lookupPlans;
    bool nestedInPlace;
    bool keptRuns;
    bool blockCopies;
};

constexpr ReadWays kPlain{"plain", false, false, false, false};
constexpr ReadWays kFastWays[] = {
    {"lookup plans", true, false, false, false},
    {"nested in place", false, true, false, false},
    {"kept runs", false, false, true, false},
    {"block copies", false, false, false, true},
    {"all", true, true, true, true},
};

/// Sets the ways for a scope, and the usual ones after it.
class WaysScope {
public:
    explicit WaysScope(const ReadWays& ways) {
        EntityStream::setLookupPlans(ways.lookupPlans);
        EntityStream::setNestedInPlace(ways.nestedInPlace);
        EntityStream::setKeptReadRuns(ways.keptRuns);
        streamcopy::setBlockCopies(ways.blockCopies);
    }
    ~WaysScope() {
        EntityStream::setLookupPlans(true);
        EntityStream::setNestedInPlace(true);
        EntityStream::setKeptReadRuns(true);
        streamcopy::setBlockCopies(true);
    }
    WaysScope(const WaysScope&) = delete;
    WaysScope& operator=(const WaysScope&) = delete;
};

class FastMissionReadTest : public StarterDataReadTest {
protected:
    /// What the World writes after it read the mission at the path the
    /// given ways. Each mission is read twice, so that the second read
    /// has the runs and tables the first one kept.
    static std::string writtenAfterStarterRead(const std::string& path, const ReadWays& ways) {
        const WaysScope scope(ways);
        std::string written;
        for (int pass = 0; pass < 2; ++pass) {
            const menutest::RunWorld run;
            Client client;
            theWorld->loadMission(String(path.c_str()), true, nullptr, &client);
            written = writtenWorld(*theWorld);
        }
        return written;
    }

    static std::string writtenWorld(World& world) {
        Ref<StringFile> out = makeRef<StringFile>();
        EXPECT_TRUE(world.writeWorldFile(out.get(), nullptr, nullptr, nullptr));
        return std::string(out->text().c_str(), out->text().length());
    }
};

TEST_F(FastMissionReadTest, everyStarterMissionReadsAsThePlainWays) {
    const std::vector<std::string> paths = starterMissionPaths();
    ASSERT_GE(paths.size(), 10u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string plain = writtenAfterStarterRead(path, kPlain);
        ASSERT_FALSE(plain.empty());
        for (const ReadWays& ways : kFastWays) {
            EXPECT_TRUE(writtenAfterStarterRead(path, ways) == plain) << ways.name << " changed what was read";
        }
    }
}

TEST_F(FastMissionReadTest, aGeneratedMissionOfTenThousandEntitiesReadsAsThePlainWays) {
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
    const auto writtenAfterRead = [&bytes](const ReadWays& ways) {
        const WaysScope scope(ways);
        const menutest::RunWorld run;
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_TRUE(theWorld->readWorldFile(file.get(), true, nullptr, nullptr));
        std::string written = writtenWorld(*theWorld);
        missiongen::removeAllEntities(*theWorld);
        return written;
    };
    const std::string plain = writtenAfterRead(kPlain);
    EXPECT_TRUE(plain == bytes) << "read and written back unchanged";
    for (const ReadWays& ways : kFastWays) EXPECT_TRUE(writtenAfterRead(ways) == plain) << ways.name;
}

}  // namespace
