// The generated skirmish: two hostile armed sides and a trigger that draws
// from the World's generator, made the same from the same options; and its
// load in a game, which draws the same whatever the process's generator held.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/core/missions/generator/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "script/Trigger.h"
#include "script/TriggerProperty.h"
#include "tests/support/TempDir.h"

namespace {

class SkirmishMissionTest : public testing::Test {
protected:
    SkirmishMissionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        data.write(options.spritePath.c_str(), skirmishgen::spriteBytes());
        data.write(options.speechFile.c_str(), skirmishgen::speechText());
        fileManager().resetForTests();
        String search(data.path().string().c_str());
        search += ";";
        search += QEL_STARTER_DATA;
        fileManager().setSearchPath(search);
        registerEntityClasses();
        gameData().load();
    }
    ~SkirmishMissionTest() override {
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    std::string bytes(const skirmishgen::Options& made) {
        World world;
        const std::string written = skirmishgen::missionBytes(world, made);
        missiongen::removeAllEntities(world);
        return written;
    }

    skirmishgen::Options options;
    testsupport::TempDir data;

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
        theWorld->endMission();
        delete theWorld;
        theWorld = previous_;
    }
    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

private:
    World* previous_;
};

TEST_F(SkirmishMissionTest, twoHostileSidesEachCarryALoadedWeaponAndSpareAmmunition) {
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    {
        const CurrentWorld current(&world);
        EXPECT_LT(world.getRelation(1, 2), 0);
        EXPECT_LT(world.getRelation(2, 1), 0);
        int fighters[3] = {0, 0, 0};
        for (std::size_t i = 1; i < world.table().size(); ++i) {
            auto* actor = dynamic_cast<Actor*>(world.lookup(world.handleOfSlot(i)));
            if (actor == nullptr) continue;
            ASSERT_TRUE(actor->playerIndex == 1 || actor->playerIndex == 2);
            ++fighters[actor->playerIndex];
            auto* weapon = dynamic_cast<Weapon*>(world.lookup(actor->getActiveHandSlot()));
            ASSERT_NE(weapon, nullptr) << actor->displayName.c_str();
            EXPECT_TRUE(weapon->canFire());
            EXPECT_EQ(weapon->getAmmoCount(), weapon->getMagazineCapacity());
            const EntityHandle spare = weapon->findAmmo(actor->getInventory(true));
            ASSERT_FALSE(spare.isNull()) << "spare rounds of the weapon's type";
            EXPECT_EQ(world.lookup(spare)->getCount(), options.spareRounds);
            const Player& owner = world.players[static_cast<std::size_t>(actor->playerIndex)];
            EXPECT_LT(static_cast<std::size_t>(owner.indexOfMember(actor->getHandle())), owner.squad.size() + 1);
        }
        EXPECT_EQ(fighters[1], options.perSide);
        EXPECT_EQ(fighters[2], options.perSide);
    }
    const std::vector<Trigger*> triggers = world.triggers.getTriggers();
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_TRUE(triggers[0]->isRepeating());
    missiongen::removeAllEntities(world);
}

TEST_F(SkirmishMissionTest, itsTriggerDrawsFromTheWorldGeneratorEachTimeItRuns) {
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    const CurrentWorld current(&world);
    // Twenty seconds of updates: the trigger runs every two, each run one draw.
    std::set<std::int64_t> drawn;
    int runs = 0;
    for (int update = 1; update <= 40; ++update) {
        world.nextTickTime = static_cast<float>(update) * 0.5f;
        const std::uint32_t before = world.getRandom().seed;
        world.triggers.update();
        if (world.getRandom().seed == before) continue;
        ++runs;
        EXPECT_EQ(world.getRandom().seed, before * 214013u + 2531011u) << "one draw at update " << update;
        const std::int64_t left = world.timers.getValue(String("reinforcements"));
        EXPECT_GE(left, 20000);
        EXPECT_LE(left, 90000);
        drawn.insert(left);
    }
    EXPECT_GE(runs, 8);
    EXPECT_GT(drawn.size(), 1u) << "the drawn times differ";
    missiongen::removeAllEntities(world);
}

TEST_F(SkirmishMissionTest, theSameOptionsGiveTheSameBytesAndAnotherSeedOthers) {
    const std::string first = bytes(options);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(bytes(options), first);
    skirmishgen::Options other = options;
    other.seed = 2;
    EXPECT_NE(bytes(other), first);
}

TEST_F(SkirmishMissionTest, itsBrainsDrawTheSameTimesWhileLoadingWhateverTheGeneratorHeldBefore) {
    // The characters' brains draw their perception and speech times from the
    // World's generator while they load: every machine must draw the same.
    data.write("missions/skirmish.mis", bytes(options));
    struct Drawn {
        std::vector<float> perception;
        std::vector<std::int64_t> speech;
        HeadlessMissionResult result;
    } runs[2];
    const std::uint32_t heldBefore[2] = {1u, 0x9E3779B9u};
    for (int i = 0; i < 2; ++i) {
        const RunWorld run;
        theWorld->getRandom().seed = heldBefore[i];
        // Entered, and not a tick run: the times are the ones the load drew.
        runs[i].result = runHeadlessMission(String("missions/skirmish.mis"), 0);
        ASSERT_TRUE(runs[i].result.loaded) << runs[i].result.error.c_str();
        for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
            auto* brain = dynamic_cast<BaseAI*>(theWorld->lookup(theWorld->handleOfSlot(slot)));
            if (brain == nullptr) continue;
            runs[i].perception.push_back(brain->nextPerceptionTime);
            runs[i].speech.push_back(static_cast<std::int64_t>(brain->nextGameThink));
        }
    }
    ASSERT_EQ(runs[0].perception.size(), static_cast<std::size_t>(2 * options.perSide)) << "a brain each";
    EXPECT_EQ(runs[0].perception, runs[1].perception);
    EXPECT_EQ(runs[0].speech, runs[1].speech);
    EXPECT_EQ(runs[0].result.checksum, runs[1].result.checksum);
}

}  // namespace
