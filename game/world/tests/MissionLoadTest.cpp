// Loading generated missions: entity blocks of one class after another, of
// several classes mixed, and a second load over the first must all save the
// bytes they were read from, the bytes the loader gave before it was made
// faster (the hashes below were taken from that loader, the mixed ones once
// a load wrote back what it read), and both loads the same state checksum.

#include "game/entity/Entity.h"
#include "game/world/tests/MissionFixture.h"

using missiontest::MissionFileTest;

namespace {

std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

struct LoadCase {
    const char* entityClass;
    std::int32_t entities;
    std::uint32_t seed;
    /// Classes whose entities go between the generated ones, one after each.
    std::vector<const char*> mixedIn;
    std::uint32_t savedHash;
};

}  // namespace

TEST_F(MissionFileTest, generatedMissionsLoadToTheSameBytesAndStateChecksum) {
    const std::vector<LoadCase> cases = {
        {"LinkHack", 200, 1, {}, 0x9D079EBFu},
        {"LinkHack", 40, 7, {"Container", "WayPoint", "Light"}, 0xD8414F2Au},
        {"Scenary", 60, 3, {"LinkHack", "Overlay"}, 0xFFC7A6D0u},
        {"Container", 30, 5, {"Deathtrap", "Container", "Vehicle"}, 0x46E80DE1u},
    };
    // The class table is saved: only the program's own classes, whatever other tests registered.
    resetEntityRegistryForTests();
    registerEntityClasses();
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.entityClass);
        missiongen::Options options;
        options.entityClass = c.entityClass;
        options.entities = c.entities;
        options.seed = c.seed;
        ASSERT_TRUE(missiongen::fillWorld(*world, options));
        for (std::int32_t i = 0; i < c.entities && !c.mixedIn.empty(); ++i) {
            const char* name = c.mixedIn[static_cast<std::size_t>(i) % c.mixedIn.size()];
            const std::int32_t index = findEntityClassIndex(String(name));
            ASSERT_GE(index, 0) << name;
            Entity* extra = entityClassAt(index)->create(true);
            ASSERT_NE(extra, nullptr) << name;
            extra->seed = i * 31 + 7;
        }
        ASSERT_TRUE(world->save(String("m.mis"), nullptr, nullptr, nullptr));
        const std::string first = file("m.mis");

        // The second load reads over the first, as loading one mission after another does.
        std::uint32_t firstChecksum = 0;
        for (int load = 0; load < 2; ++load) {
            if (load == 0) {
                missiongen::removeAllEntities(*world);
                world->reset();
            }
            ASSERT_EQ(loadError("m.mis"), "");
            ASSERT_TRUE(world->save(String("again.mis"), nullptr, nullptr, nullptr));
            const std::string again = file("again.mis");
            EXPECT_EQ(again, first);
            EXPECT_EQ(fnv1a(again), c.savedHash) << "load " << load;
            // The checksum takes in the mission's path, which each run's folder changes.
            if (load == 0) firstChecksum = world->stateChecksum();
            EXPECT_EQ(world->stateChecksum(), firstChecksum);
            missiongen::removeAllEntities(*world);
        }
    }
}
