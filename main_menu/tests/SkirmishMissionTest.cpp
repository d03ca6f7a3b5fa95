// The generated skirmish: two hostile armed sides and a trigger that draws
// from the World's generator, made the same from the same options; and its
// load in a game, which draws the same whatever the process's generator held.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/Tile.h"
#include "engine/map/TileFlags.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Door.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "tests/support/TempDir.h"

namespace {

// Each test gets a fresh fixture that points the process-wide file manager, dictionary opener and
// game data at a temporary folder backed by the starter data, then hands them back afterwards.
// Tests either fill a World straight from skirmishgen::Options and inspect its entities, or write
// the mission into the temporary folder and play it through runHeadlessMission. The played tests
// compare ticks, checksums, tallies and result lines between runs. A World filled or loaded
// directly is emptied with missiongen::removeAllEntities before it goes out of scope.
class SkirmishMissionTest : public testing::Test {
protected:
    // The order matters: the sprite and speech files are written first, then the search path is
    // set after the file manager's reset, and the game data loads last, once the opener, the path
    // and the entity classes are all in place. The opener in force before is kept so that the
    // destructor can put it back.
    SkirmishMissionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        data.write(options.spritePath.c_str(), skirmishgen::spriteBytes());
        data.write(options.speechFile.c_str(), skirmishgen::speechText());
        fileManager().resetForTests();
        String search(data.path().string().c_str());
        // The entries are separated by semicolons with the temporary folder first, so a file a
        // test writes there is found ahead of one with the same path in the starter data.
        search += ";";
        search += QEL_STARTER_DATA;
        fileManager().setSearchPath(search);
        registerEntityClasses();
        gameData().load();
    }
    // Undoes the constructor's process-wide settings in reverse order: game data, then the file
    // manager, then the opener. The temporary folder is a member, so it still exists while this
    // body runs.
    ~SkirmishMissionTest() override {
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    // Generates the mission in a World of its own and returns it as file bytes. Since no World is
    // shared between calls, two results can differ only through the options or through state held
    // outside the World.
    std::string bytes(const skirmishgen::Options& made) {
        World world;
        const std::string written = skirmishgen::missionBytes(world, made);
        missiongen::removeAllEntities(world);
        return written;
    }

    /// The starter skirmish of the options with the side's characters taken
    /// out (0 keeps both), written as "missions/skirmish.mis" in the data folder.
    void writeStarter(const skirmishgen::Options& made, std::int32_t removedSide = 0) {
        World world;
        // An ASSERT in this helper returns from the helper alone; the calling test records the
        // failure but carries on with its next line.
        ASSERT_TRUE(skirmishgen::fillWorld(world, made));
        {
            const CurrentWorld current(&world);
            if (removedSide != 0) {
                // The starter's sides 1 and 2 sit in player slots 2 and 3, hence the added one:
                // removing side 2 empties players[3].
                Player& side = world.players[static_cast<std::size_t>(removedSide + 1)];
                // The loop walks a copy of the squad, so it stays valid even if removing a member
                // changes the squad itself. The clear afterwards leaves no handles to removed
                // characters in the written file.
                for (EntityHandle member : std::vector<EntityHandle>(side.squad.begin(), side.squad.end()))
                    world.lookup(member)->remove();
                side.squad.clear();
            }
            Ref<StringFile> file = makeRef<StringFile>();
            ASSERT_TRUE(world.writeWorldFile(file.get(), nullptr, nullptr, nullptr));
            const String text = file->text();
            data.write("missions/skirmish.mis", std::string(text.c_str(), text.length()));
        }
        missiongen::removeAllEntities(world);
    }

    skirmishgen::Options options;
    // Made anew for each test, so a mission or save written by one test is not there for the next.
    testsupport::TempDir data;

private:
    Dictionary::FileOpener previousOpener_;
};

using menutest::RunWorld;

TEST_F(SkirmishMissionTest, twoHostileSidesEachCarryALoadedWeaponAndSpareAmmunition) {
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    {
        const CurrentWorld current(&world);
        EXPECT_LT(world.getRelation(1, 2), 0);
        EXPECT_LT(world.getRelation(2, 1), 0);
        // Indexed by player number, so slot 0 stays unused. The check that playerIndex is 1 or 2
        // has to come before the increment, which would otherwise write outside the array for a
        // stray index.
        int fighters[3] = {0, 0, 0};
        // Entity slots are walked from 1, here and in the other table walks below; slot 0 is left
        // out.
        for (std::size_t i = 1; i < world.table().size(); ++i) {
            auto* actor = dynamic_cast<Actor*>(world.lookup(world.handleOfSlot(i)));
            // The trader stands apart, of no side.
            if (actor == nullptr || actor->tagName == String(skirmishgen::kHarnessTrader)) continue;
            ASSERT_TRUE(actor->playerIndex == 1 || actor->playerIndex == 2);
            ++fighters[actor->playerIndex];
            auto* weapon = dynamic_cast<Weapon*>(world.lookup(actor->getActiveHandSlot()));
            ASSERT_NE(weapon, nullptr) << actor->displayName.c_str();
            EXPECT_TRUE(weapon->canFire());
            // Compares two booleans, so it checks both sides at once: a weapon of side 1 must be
            // in targeted mode and a weapon of side 2 must not.
            EXPECT_EQ(weapon->isTargetedMode(), actor->playerIndex == 1) << "the player's rangers take aimed shots";
            // The loaded magazine must be full, and the spare rounds are checked separately as a
            // stack in the inventory holding exactly options.spareRounds.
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

// The screens a squad meets besides the fight: the trader's barter, the
// chest's loot, a truck to board and the exit grid's way out (the platform
// and the hut are pinned below).
TEST_F(SkirmishMissionTest, theOpenFieldHoldsATraderAChestAnEmptyTruckAndAnExitAlongItsNorthEdge) {
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    {
        const CurrentWorld current(&world);
        // Returns the first entity with the tag that is not deleted, or null. The casts below turn
        // a null into a null, so a missing entity stops the test at the ASSERT_NE that follows
        // each lookup.
        const auto tagged = [&world](const char* tag) -> Entity* {
            for (std::size_t i = 1; i < world.table().size(); ++i) {
                Entity* entity = world.lookup(world.handleOfSlot(i));
                if (entity != nullptr && !entity->deleted && entity->tagName == String(tag)) return entity;
            }
            return nullptr;
        };
        auto* trader = dynamic_cast<Actor*>(tagged(skirmishgen::kHarnessTrader));
        ASSERT_NE(trader, nullptr);
        EXPECT_EQ(trader->barterRole, 1);
        EXPECT_GE(world.getRelation(1, trader->playerIndex), 0) << "the rangers may trade with him";
        EXPECT_GE(world.getRelation(2, trader->playerIndex), 0) << "and the raiders leave him be";
        EXPECT_GE(trader->getInventory(true).size(), 3u) << "goods to sell";

        auto* chest = dynamic_cast<Container*>(tagged(skirmishgen::kHarnessChest));
        ASSERT_NE(chest, nullptr);
        EXPECT_NE(chest->currentSprite(), nullptr) << "seen, and clicked";
        EXPECT_GE(chest->getInventory(true).size(), 2u);

        Entity* truck = tagged(skirmishgen::kHarnessTruck);
        ASSERT_NE(truck, nullptr);
        ASSERT_TRUE(truck->isVehicle());
        EXPECT_NE(truck->currentSprite(), nullptr);
        Actor* ranger = nullptr;
        // The assignment sits inside the condition, so the loop stops at the first squad member
        // that really is an Actor. If there is none, ranger ends as null and the next assertion
        // reports it.
        for (EntityHandle member : world.players[1].squad)
            if ((ranger = dynamic_cast<Actor*>(world.lookup(member))) != nullptr) break;
        ASSERT_NE(ranger, nullptr);
        // Asking for the default action here also carries out the boarding, so this call must come
        // before the check that the ranger's vehicle is the truck.
        EXPECT_EQ(truck->getDefaultAction(ranger->getHandle(), 0).code, 0) << "a ranger boards the empty truck";
        EXPECT_EQ(ranger->vehicle, truck->getHandle());

        // Every ground tile of the north edge, and none elsewhere, leads out.
        std::int32_t exits = 0;
        // Steps over the map one 16-unit ground tile at a time, so each tile origin is visited
        // once.
        for (std::int32_t z = 0; z < options.mapSize; z += 16) {
            for (std::int32_t x = 0; x < options.mapSize; x += 16) {
                std::vector<MapObjectCore*> tiles;
                world.map.getRegionAt(x, z)->appendTiles(tiles);
                for (MapObjectCore* tile : tiles) {
                    // A region can hand back tiles that start somewhere else, so an exit tile is
                    // counted only at the step matching its own origin. Without this a tile
                    // reaching into several regions would be counted more than once.
                    if ((tile->flags & TileFlag::kExit) == 0 || tile->position.x != x || tile->position.z != z)
                        continue;
                    ++exits;
                    // The last row starts one tile short of the map size. On a map of 640 units
                    // that is z = 624, and the count below would have to be 640 / 16 = 40 exits.
                    // The row check together with the count shows the edge has no gap.
                    EXPECT_EQ(z, options.mapSize - 16) << x;
                }
            }
        }
        EXPECT_EQ(exits, options.mapSize / 16);
    }
    missiongen::removeAllEntities(world);
}

// What climbing orders are tried on: a flight of stairs rising a map unit a
// step to the platform's top, a climbable ladder as high as the platform,
// and a hut whose roof is a room of its own, so it pops away over a member
// inside while the platform and the ground stay drawn.
TEST_F(SkirmishMissionTest, theOpenFieldHasAPlatformWithStairsAndALadderAndARoofedHut) {
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    {
        const CurrentWorld current(&world);
        std::vector<MapObjectCore*> stairs, ladders, roofs, platform;
        // The same tile may be listed by more than one region. Only its first appearance is sorted
        // into the lists, otherwise the exact counts of stairs, ladders and roofs below would come
        // out too high.
        std::set<MapObjectCore*> seen;
        for (std::int32_t z = 0; z < options.mapSize; z += 16) {
            for (std::int32_t x = 0; x < options.mapSize; x += 16) {
                std::vector<MapObjectCore*> tiles;
                world.map.getRegionAt(x, z)->appendTiles(tiles);
                for (MapObjectCore* tile : tiles) {
                    if (!seen.insert(tile).second) continue;
                    const Tile* kind = world.map.getTile(tile->tileId);
                    ASSERT_NE(kind, nullptr);
                    if (kind->kind == static_cast<std::uint8_t>(TileKind::Stair)) stairs.push_back(tile);
                    // Ladders are told by a flag on the placed object, while stairs, roofs and
                    // floors are told by the kind of the tile it refers to.
                    if ((tile->flags & TileFlag::kClimbable) != 0) ladders.push_back(tile);
                    if (kind->kind == static_cast<std::uint8_t>(TileKind::Roof)) roofs.push_back(tile);
                    // The height test keeps the ground, which is also floor but lies at height 0,
                    // out of the platform list.
                    if (kind->kind == static_cast<std::uint8_t>(TileKind::Floor) && tile->position.y > 0)
                        platform.push_back(tile);
                }
            }
        }
        ASSERT_FALSE(platform.empty());
        std::int32_t top = 0;
        // The platform's height is that of its highest upper corner, and the stairs and the ladder
        // are then measured against it.
        for (MapObjectCore* tile : platform) top = std::max(top, tile->farCorner.y);
        EXPECT_EQ(top, skirmishgen::kHarnessPlatformTop);
        // One step per map unit of rise: each reaches a unit above the one before.
        ASSERT_EQ(static_cast<std::int32_t>(stairs.size()), top - 4);
        // Regions give the steps in map order, so they are sorted by height first. After that step
        // k must reach exactly 5 + k, which fails on a gap as well as on two steps of equal
        // height.
        std::sort(stairs.begin(), stairs.end(),
                  [](MapObjectCore* a, MapObjectCore* b) { return a->farCorner.y < b->farCorner.y; });
        for (std::size_t k = 0; k < stairs.size(); ++k) EXPECT_EQ(stairs[k]->farCorner.y, 5 + static_cast<std::int32_t>(k));
        ASSERT_EQ(ladders.size(), 1u);
        EXPECT_EQ(ladders[0]->position.y, 4) << "from the ground";
        EXPECT_EQ(ladders[0]->farCorner.y, top) << "to the platform's top";
        ASSERT_EQ(roofs.size(), 2u);
        for (MapObjectCore* roof : roofs) {
            EXPECT_NE(roof->autoGroup, 0) << "a room of its own, to pop";
            EXPECT_EQ(roof->autoGroup, roofs[0]->autoGroup);
        }
        // If a platform tile shared the roofs' group, it would be hidden together with them when
        // someone stands in the hut.
        for (MapObjectCore* tile : platform) EXPECT_NE(tile->autoGroup, roofs[0]->autoGroup);
    }
    missiongen::removeAllEntities(world);
}

// Checks the fighters after a trip through the mission's file form, not as the generator left
// them, so a value lost in writing or changed by loading shows up here.
TEST_F(SkirmishMissionTest, itsFightersStartWholeAndTheirGunsAndRoundsHaveTheirNamesAndPictures) {
    const std::string mission = bytes(options);
    World world;
    const CurrentWorld current(&world);
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(mission.data(), static_cast<std::int32_t>(mission.size()));
    ASSERT_TRUE(world.readWorldFile(file.get(), true, nullptr, nullptr));
    Dictionary items;
    ASSERT_TRUE(items.Load(String("locale/game/items.txt")));
    int fighters = 0;
    for (std::size_t i = 1; i < world.table().size(); ++i) {
        auto* actor = dynamic_cast<Actor*>(world.lookup(world.handleOfSlot(i)));
        if (actor == nullptr || actor->tagName == String(skirmishgen::kHarnessTrader)) continue;
        ++fighters;
        SCOPED_TRACE(actor->displayName.c_str());
        EXPECT_EQ(actor->status.hitPoints, 40);
        EXPECT_EQ(actor->getAttributes().derived[Derived::MaxHitPoints], 40) << "as many as it can have";
        auto* weapon = dynamic_cast<Weapon*>(world.lookup(actor->getActiveHandSlot()));
        ASSERT_NE(weapon, nullptr);
        // The loaded ammunition is placed second on purpose: it needs a name like the rest, but is
        // erased from the list before the pictures are checked. The inventory loop skips the
        // weapon in hand so that it is not listed twice.
        std::vector<Entity*> shown{weapon, world.lookup(weapon->loadedAmmo)};
        for (EntityHandle held : actor->getInventory(true))
            if (Entity* item = world.lookup(held); item != nullptr && item != weapon) shown.push_back(item);
        for (Entity* item : shown) {
            // The loaded ammunition or the weapon's entry goes into the list unchecked, so a null
            // has to stop the test here, before its name is read.
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(items.Find("name_" + item->displayName).empty()) << item->displayName.c_str();
        }
        // What the hand and the pack show: each its picture, as the pack draws it.
        shown.erase(shown.begin() + 1);
        for (Entity* item : shown) {
            const std::uint16_t picture = item->spriteIndex;
            // Sprite index 0 counts as having no picture, and the index is compared with the
            // sprite count before it is used for the lookup. The sprite must also contain the
            // "guibig" sequence, not merely exist.
            Sprite* sprite =
                picture != 0 && picture < world.map.getSpriteCount() ? world.map.getSprite(picture) : nullptr;
            EXPECT_TRUE(sprite != nullptr && sprite->findSequence(String("guibig")) >= 0) << item->displayName.c_str();
        }
    }
    EXPECT_EQ(fighters, 2 * options.perSide);
    missiongen::removeAllEntities(world);
}

// Detects a run of the trigger by watching the generator's seed: an update that leaves the seed
// alone is taken as one in which the trigger did not run.
TEST_F(SkirmishMissionTest, itsTriggerDrawsFromTheWorldGeneratorEachTimeItRuns) {
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    const CurrentWorld current(&world);
    // Twenty seconds of updates: the trigger runs every two, each run one draw.
    std::set<std::int64_t> drawn;
    int runs = 0;
    for (int update = 1; update <= 40; ++update) {
        // The clock is moved by hand in half-second steps, so 40 updates reach 20 seconds. A
        // trigger due every two seconds runs about ten times, and the check for at least 8 leaves
        // room for where its first run falls.
        world.nextTickTime = static_cast<float>(update) * 0.5f;
        const std::uint32_t before = world.getRandom().seed;
        world.triggers.update();
        if (world.getRandom().seed == before) continue;
        ++runs;
        // One draw moves the seed by exactly one step of this recurrence, in 32-bit arithmetic
        // that wraps around. From a seed of 1 the next is 214013 + 2531011 = 2745024. Two draws in
        // one update would land on a different seed and fail here.
        EXPECT_EQ(world.getRandom().seed, before * 214013u + 2531011u) << "one draw at update " << update;
        // The timer is read straight after the update that set it, so it still holds the drawn
        // length in milliseconds: 20 to 90 seconds, both ends allowed.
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
    // Without this check, two failed generations would both give an empty string and pass as
    // equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(bytes(options), first);
    skirmishgen::Options other = options;
    other.seed = 2;
    EXPECT_NE(bytes(other), first);
}

/// An entity's file form: the class and every field it holds.
std::string fileForm(EntityHandle handle) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!writeEntityFile(out, handle)) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

/// How many entity files a load of the mission's bytes into the world opens.
std::int32_t filesOpenedLoading(World& world, const std::string& mission) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(mission.data(), static_cast<std::int32_t>(mission.size()));
    const std::int32_t before = entityfiles::templateFileOpens();
    EXPECT_TRUE(world.readWorldFile(file.get(), true, nullptr, nullptr));
    return entityfiles::templateFileOpens() - before;
}

// First compares the number of files opened by a small and a large mission, then checks that
// weapons made from remembered files equal freshly read ones, and last that nothing remembered
// from one load survives into later work. All loads use the same World, emptied in between.
TEST_F(SkirmishMissionTest, aLoadReadsEachNaturalWeaponFileOnceAndAFileEditedAfterItIsReadAnew) {
    skirmishgen::Options few = options;
    few.perSide = 1;
    skirmishgen::Options many = options;
    many.perSide = 6;
    const std::string fewBytes = bytes(few);
    const std::string manyBytes = bytes(many);
    World world;
    const CurrentWorld current(&world);
    // One fighter a side and the trader make 3 characters, against 13 in the larger mission. Equal
    // counts are possible only if the extra characters cause no further opens.
    const std::int32_t fewOpens = filesOpenedLoading(world, fewBytes);
    missiongen::removeAllEntities(world);
    // Ten characters more, each making a punch and a kick from their files.
    EXPECT_EQ(filesOpenedLoading(world, manyBytes), fewOpens) << "a file is opened once however many use it";

    std::vector<EntityHandle> characters;
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        if (world.lookup(world.handleOfSlot(slot))->isActor()) characters.push_back(world.handleOfSlot(slot));
    }
    ASSERT_EQ(characters.size(), 13u) << "six a side and the trader";
    // Each character's weapons are what their files give when read anew.
    for (EntityHandle character : characters) {
        auto* actor = static_cast<Actor*>(world.lookup(character));
        // The forms are taken before createNaturalWeapons replaces both weapons, because the
        // handles in the actor lead to the new ones afterwards.
        const std::string punch = fileForm(actor->punchWeapon);
        const std::string kick = fileForm(actor->kickWeapon);
        ASSERT_FALSE(punch.empty());
        ASSERT_FALSE(kick.empty());
        const std::int32_t before = entityfiles::templateFileOpens();
        actor->createNaturalWeapons();
        // Two weapons with two files each, the weapon's own and its template, give 4 opens.
        EXPECT_EQ(entityfiles::templateFileOpens() - before, 4)
            << "outside a load each weapon reads its file and template";
        EXPECT_EQ(fileForm(actor->punchWeapon), punch);
        EXPECT_EQ(fileForm(actor->kickWeapon), kick);
    }

    // A punch file edited after the load is what the next punch and the next load's are made from.
    auto* first = static_cast<Actor*>(world.lookup(characters.front()));
    Entity* punch = world.lookup(first->punchWeapon);
    // Copied into a std::string while the weapon still exists; the entity it comes from is about
    // to be replaced.
    const std::string path = punch->entPath.c_str();
    punch->displayName = "edited punch";
    // Written under the path the punch was made from, but in the temporary folder, which is
    // searched first. The edited copy therefore hides the starter data's file without changing it.
    data.write(path, fileForm(first->punchWeapon));
    first->createNaturalWeapons();
    EXPECT_EQ(std::string(world.lookup(first->punchWeapon)->displayName.c_str()), "edited punch");
    missiongen::removeAllEntities(world);
    // The count is of no interest this time; the load itself is what is tested. Had the first
    // load's copy of the punch file been kept, these characters would carry the old name.
    filesOpenedLoading(world, fewBytes);
    std::int32_t edited = 0;
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        auto* actor = dynamic_cast<Actor*>(world.lookup(world.handleOfSlot(slot)));
        if (actor == nullptr) continue;
        EXPECT_EQ(std::string(world.lookup(actor->punchWeapon)->displayName.c_str()), "edited punch");
        ++edited;
    }
    EXPECT_EQ(edited, 3) << "one a side and the trader";
    missiongen::removeAllEntities(world);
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
    // Two different seeds, put into the World's generator before each load. If the load drew from
    // the generator as it found it, the two runs would give different times.
    const std::uint32_t heldBefore[2] = {1u, 0x9E3779B9u};
    for (int i = 0; i < 2; ++i) {
        // Each pass has its own RunWorld, and theWorld is read only while it is in scope. Whatever
        // is compared after the loop is copied into runs[i] first.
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
    // The size is checked for the first run only, because comparing the vectors below also
    // compares their lengths. It also rules out a pass on two empty lists.
    ASSERT_EQ(runs[0].perception.size(), static_cast<std::size_t>(2 * options.perSide + 1))
        << "a brain each, the trader's too";
    EXPECT_EQ(runs[0].perception, runs[1].perception);
    EXPECT_EQ(runs[0].speech, runs[1].speech);
    EXPECT_EQ(runs[0].result.checksum, runs[1].result.checksum);
}

TEST_F(SkirmishMissionTest, theStarterSkirmishHasTwoComputerSquadsOnPatrolALockedDoorItsKeyAndAMine) {
    World world;
    const skirmishgen::Options starter = skirmishgen::starterOptions();
    ASSERT_TRUE(skirmishgen::fillWorld(world, starter));
    {
        const CurrentWorld current(&world);
        // Slot 1 is the local player and slots 2 and 3 are the computer sides, which the results
        // further down call side 1 and side 2.
        ASSERT_EQ(world.players.size(), 4u);
        EXPECT_LT(world.getRelation(2, 3), 0);
        EXPECT_LT(world.getRelation(3, 2), 0);
        EXPECT_TRUE(world.players[1].squad.empty()) << "the local player only watches";
        for (std::size_t side : {2u, 3u}) {
            const Player& player = world.players[side];
            EXPECT_TRUE(player.isComputer());
            EXPECT_EQ(player.squad.size(), 4u);
            const auto* controller = dynamic_cast<Controller*>(world.lookup(player.controller));
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->moveType, String("Waypoints"));
            EXPECT_FALSE(controller->moveTargetTag.empty());
        }
        // Each counter is matched against an exact number after the walk, so an extra object fails
        // the test just as a missing one does.
        int wayPoints = 0, doors = 0, sensorDoors = 0, mines = 0, keysInChests = 0, spawnPoints = 0, lamps = 0,
            aggressive = 0;
        for (std::size_t i = 1; i < world.table().size(); ++i) {
            Entity* entity = world.lookup(world.handleOfSlot(i));
            // The brains a template's own replace wait, removed, for the next frame.
            if (entity == nullptr || entity->deleted) continue;
            if (dynamic_cast<WayPoint*>(entity) != nullptr) ++wayPoints;
            if (dynamic_cast<SpawnPoint*>(entity) != nullptr) ++spawnPoints;
            if (dynamic_cast<Light*>(entity) != nullptr) ++lamps;
            if (auto* brain = dynamic_cast<BaseAI*>(entity); brain != nullptr && brain->nature == String("Aggressive"))
                ++aggressive;
            // The locked state splits the doors in two, so each is counted by exactly one of the
            // two door checks: the locked store room here, the sensor door in the next.
            if (auto* door = dynamic_cast<Door*>(entity); door != nullptr && door->locked) {
                ++doors;
                EXPECT_EQ(door->chanceToUnlock, 0) << "only the key opens it";
                EXPECT_EQ(door->tagName, String("store room")) << "the key's tag";
            }
            if (auto* door = dynamic_cast<Door*>(entity); door != nullptr && !door->locked) {
                ++sensorDoors;
                EXPECT_TRUE(door->sensorOpen) << "opens when someone comes near";
            }
            if (auto* mine = dynamic_cast<Trap*>(entity); mine != nullptr && mine->activated) {
                ++mines;
                EXPECT_TRUE(mine->trapHidden) << "found, or stepped on";
            }
            if (auto* chest = dynamic_cast<Container*>(entity)) {
                // Without a picture the chest stands unseen, and no click reaches it.
                EXPECT_NE(chest->currentSprite(), nullptr) << chest->displayName.c_str();
                for (EntityHandle item : chest->getInventory(true)) {
                    Entity* key = world.lookup(item);
                    // The key belongs to the lock by its tag, the same text the locked door
                    // carries above. Only keys lying inside a container are counted.
                    if (key->isKey() && key->tagName == String("store room")) ++keysInChests;
                }
            }
        }
        EXPECT_EQ(wayPoints, 6) << "a loop of three for each side";
        EXPECT_EQ(spawnPoints, 1) << "the watcher's entry";
        EXPECT_EQ(doors, 1);
        EXPECT_EQ(sensorDoors, 1);
        EXPECT_EQ(mines, 1);
        EXPECT_EQ(keysInChests, 1);
        EXPECT_EQ(lamps, 1);
        EXPECT_EQ(aggressive, 8) << "every fighter's brain";
    }
    EXPECT_EQ(world.triggers.getTriggers().size(), 4u)
        << "either side gone, the time limit, and the watcher's view to where the sides meet";
    missiongen::removeAllEntities(world);
}

TEST_F(SkirmishMissionTest, theStarterSkirmishEndsWithTheSideLeftOrAtTheTimeLimit) {
    // Each row takes one side away, or none, and names the expected result: 1 or 2 for the side
    // left standing, 3 for the time limit. The mission outcome is "won" only when side 1 is left;
    // the other two results are "failed".
    const struct {
        const char* what;
        std::int32_t removedSide;
        std::int32_t timeLimit;
        std::int32_t result;
        const char* text;
        const char* outcome;
    } cases[] = {
        {"side 2 gone", 2, 600, 1, ", side 1 won", "won"},
        {"side 1 gone", 1, 600, 2, ", side 2 won", "failed"},
        {"both stand until the time runs out", 0, 30, 3, ", time limit", "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        skirmishgen::Options starter = skirmishgen::starterOptions();
        // The two rows that lack a side get 600 seconds, far more than they need, so the limit
        // cannot be what ends them. The third gets 30 seconds and both sides.
        starter.timeLimitSeconds = c.timeLimit;
        writeStarter(starter, c.removedSide);
        const RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/skirmish.mis"), 2000);
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        EXPECT_EQ(result.result, c.result);
        EXPECT_EQ(missionResult(*theWorld), c.result);
        EXPECT_EQ(missionResultText(result.result), String(c.text));
        // 2000 is the most ticks the run may take. Stopping below it shows that the mission ended
        // by itself and did not just use up its ticks.
        EXPECT_LT(result.tick, 2000) << "End Mission stopped the run";
        EXPECT_STREQ(result.outcome.c_str(), c.outcome);
        const std::string line(missionResultLine(result).c_str());
        const std::string tail = std::string(c.text) + ", mission " + c.outcome;
        // Compares only the end of the line, for example ", side 1 won, mission won". The min
        // keeps the subtraction from wrapping around when the line is shorter than the expected
        // tail; the whole line is compared then.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << line;
        EXPECT_EQ(result.tick, theWorld->tickCount);
        const std::int64_t elapsed = theWorld->timers.getValue(String("game time"));
        if (c.result == 3) {
            // The limit is in seconds and the "game time" timer in milliseconds, so a limit of 30
            // means at least 30000 here, while the rows won by a side must stay below 600000.
            EXPECT_GE(elapsed, c.timeLimit * 1000);
        } else {
            EXPECT_LT(elapsed, c.timeLimit * 1000);
        }
    }
    EXPECT_EQ(missionResultText(0), String("")) << "a run without a result keeps today's line";
}

/// Runs the starter skirmish to its result, saved through World::save at
/// tick 1,000 in the middle of the fight; then the save is reloaded and run on.
class SavedSkirmish : public SkirmishMissionTest {
protected:
    // An upper bound for both runs; the fight is expected to end well before it.
    static constexpr std::int32_t kTicks = 20000;
    // The save is made when the World's tick count equals 1,400. runBoth checks that the
    // uninterrupted run goes on past this tick, so there is something left to play after the
    // reload.
    static constexpr std::int32_t kSaveAt = 1400;

    // Plays the mission once without a break, saving on the way, and then plays the save to its
    // end. The two results go into straight and resumed for the test to compare. The first
    // RunWorld is closed by its block before the second is made.
    void runBoth() {
        skirmishgen::Options starter = skirmishgen::starterOptions();
        // Longer than the fight, but well short of twenty minutes under the sanitizers.
        starter.timeLimitSeconds = 420;
        writeStarter(starter);
        bool saved = false;
        {
            const RunWorld run;
            straight = runHeadlessMission(String("missions/skirmish.mis"), kTicks, nullptr, nullptr, false,
                                          [&saved](Client& client) {
                                              // The save is tied to one exact tick, and the flag
                                              // prevents a second one. If saving fails, the flag
                                              // stays false and the ASSERT after the run reports
                                              // it before the reload is tried.
                                              if (saved || theWorld->tickCount != kSaveAt) return;
                                              SaveHeader header;
                                              saved = theWorld->save(String("skirmish.sav"), nullptr, &header, &client);
                                          });
            ASSERT_TRUE(straight.loaded) << straight.error.c_str();
        }
        ASSERT_TRUE(saved);
        ASSERT_GT(straight.tick, kSaveAt);
        EXPECT_TRUE(straight.result == 1 || straight.result == 2) << "a side won, before the time limit";
        const RunWorld run;
        resumed = runHeadlessMission(String("skirmish.sav"), kTicks);
        ASSERT_TRUE(resumed.loaded) << resumed.error.c_str();
    }

    HeadlessMissionResult straight;
    HeadlessMissionResult resumed;
};

TEST_F(SavedSkirmish, reloadedMidFightItEndsAtTheSameTickClockResultAndChecksum) {
    runBoth();
    EXPECT_EQ(resumed.tick, straight.tick);
    EXPECT_EQ(resumed.gameClock, straight.gameClock);
    EXPECT_EQ(resumed.result, straight.result);
    EXPECT_EQ(resumed.checksum, straight.checksum);
}

TEST_F(SkirmishMissionTest, theStarterSkirmishCountsEveryKindOfEventItIsBuiltFor) {
    // The committed mission, as "-mission missions/skirmish.mis -ticks 20000" runs it.
    const RunWorld run;
    // Nothing has written this path into the temporary folder during this test, so the search
    // falls through to the mission in the starter data.
    const HeadlessMissionResult result = runHeadlessMission(String("missions/skirmish.mis"), 20000);
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_TRUE(result.result == 1 || result.result == 2) << "a side won";
    const MissionTally& tally = result.tally;
    // The tally handed back with the result must match the one kept in the World, so the counts
    // checked below are those of the game itself.
    EXPECT_EQ(tally.counts, theWorld->tally.counts);
    for (const MissionEvent event : {MissionEvent::Shot, MissionEvent::Hit, MissionEvent::Death,
                                     MissionEvent::DoorOpened, MissionEvent::PathPlanned, MissionEvent::PathStep}) {
        EXPECT_GE(tally.count(event), 1) << static_cast<int>(event) << ": " << tally.text().c_str();
    }
    // Which of the two happens depends on how the patrols meet the mine, so only their sum is
    // required to be at least one.
    EXPECT_GE(tally.count(MissionEvent::TrapSetOff) + tally.count(MissionEvent::TrapFound), 1)
        << "the mine goes off or is found: " << tally.text().c_str();
    // Four fighters a side make 8, so a higher count would mean that a death was counted twice.
    EXPECT_LE(tally.count(MissionEvent::Death), 8);
    EXPECT_LE(tally.count(MissionEvent::Hit), tally.count(MissionEvent::Shot));
}

// The drawing marks what the map shows, and a fight's effects take their
// display marks from it; a replay draws nothing. The fight must keep the same
// checksums either way.
TEST_F(SkirmishMissionTest, theStarterFightDrawnAndItsReplayKeepTheSameChecksums) {
    // Stands in for drawing by setting the visible mark on each live entity, leaving its other map
    // flags as they are. Empty slots, the null entity and deleted entities are passed over.
    const auto showEverything = [](Client&) {
        const std::vector<EntityTableSlot>& slots = theWorld->table();
        for (std::size_t i = 1; i < slots.size(); ++i) {
            Entity* entity = slots[i].entity;
            if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) continue;
            entity->mapFlags = static_cast<std::uint8_t>(entity->mapFlags | MapObject::kVisible);
        }
    };
    HeadlessMissionResult drawn;
    {
        const RunWorld run;
        drawn = runHeadlessMission(String("missions/skirmish.mis"), 20000, nullptr, nullptr, false, showEverything);
        ASSERT_TRUE(drawn.loaded) << drawn.error.c_str();
    }
    // Without a hit there would be no fight effects to take display marks from, and equal
    // checksums would prove nothing.
    ASSERT_GE(drawn.tally.count(MissionEvent::Hit), 1) << "a fight: " << drawn.tally.text().c_str();
    ASSERT_FALSE(drawn.checksumLines.empty());
    const RunWorld run;
    // The replay gets the recording and the same number of ticks but no callback, so the visible
    // marks are not set this time. If they influenced the simulation, the checksums would part.
    const HeadlessMissionResult replay = runHeadlessReplay(drawn.recording, drawn.tick);
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    EXPECT_EQ(replay.tick, drawn.tick);
    EXPECT_EQ(replay.checksum, drawn.checksum);
    // The lines recorded along the way are compared as well as the final checksum, so a difference
    // that evens out by the end is still noticed.
    EXPECT_EQ(replay.checksumLines, drawn.checksumLines);
    EXPECT_FALSE(replay.outOfSync);
}

// The fight ends near tick 2,200, so the save is made at tick 1,400: shots
// have been fired and the first fighter has fallen, three of the losing side
// are still to be found and killed.
TEST_F(SkirmishMissionTest, theStarterSkirmishSavedInTheFightEndsWithTheSameResultLine) {
    constexpr std::int32_t kSaveAt = 1400;
    HeadlessMissionResult straight;
    MissionTally atSave;
    bool saved = false;
    {
        const RunWorld run;
        straight =
            runHeadlessMission(String("missions/skirmish.mis"), 20000, nullptr, nullptr, false, [&](Client& client) {
                if (saved || theWorld->tickCount != kSaveAt) return;
                SaveHeader header;
                saved = theWorld->save(String("fight.sav"), nullptr, &header, &client);
                // Copies the tally at the moment of the save, because the World's own goes on
                // counting until the fight ends.
                atSave = theWorld->tally;
            });
        ASSERT_TRUE(straight.loaded) << straight.error.c_str();
    }
    ASSERT_TRUE(saved);
    ASSERT_GT(straight.tick, kSaveAt);
    ASSERT_GE(atSave.count(MissionEvent::Death), 1) << "saved after the fighting began";
    // With the check above, this pins the save between the first death and the last. Should a
    // change in the rules shift the fight, the test stops here rather than comparing a save made
    // before or after it.
    ASSERT_LT(atSave.count(MissionEvent::Death), straight.tally.count(MissionEvent::Death)) << "and before it ended";
    const RunWorld run;
    const HeadlessMissionResult resumed = runHeadlessMission(String("fight.sav"), 20000);
    ASSERT_TRUE(resumed.loaded) << resumed.error.c_str();
    // The tally of the resumed run covers only what happens after the load, so the loop below adds
    // the counts from the save. With 5 deaths in all and 1 before the save, the resumed run must
    // count 4.
    EXPECT_EQ(std::string(missionResultLine(resumed).c_str()), std::string(missionResultLine(straight).c_str()));
    // What happened after the save happens again, event for event.
    for (std::size_t i = 0; i < MissionTally::kEventCount; ++i)
        EXPECT_EQ(atSave.counts[i] + resumed.tally.counts[i], straight.tally.counts[i]) << i;
}

// A resumed saved game must not leak into the next game of the process: the
// starter skirmish made and played after one plays as it did before it.
TEST_F(SkirmishMissionTest, aGameAfterAResumedSaveEndsWithTheSameResultLineAsBefore) {
    // Writes the same starter mission and plays it to its end, saving at tick 16 when asked. The
    // three steps below must keep their order: a full game, a resumed save, and a full game again.
    const auto playStarter = [this](bool save) {
        writeStarter(skirmishgen::starterOptions());
        const RunWorld run;
        return runHeadlessMission(String("missions/skirmish.mis"), 20000, nullptr, nullptr, false,
                                  [save](Client& client) {
                                      if (!save || theWorld->tickCount != 16) return;
                                      SaveHeader header;
                                      // The outcome of the save is not looked at here; a save that
                                      // failed would show when early.sav is loaded below.
                                      theWorld->save(String("early.sav"), nullptr, &header, &client);
                                  });
    };
    const HeadlessMissionResult before = playStarter(true);
    ASSERT_TRUE(before.loaded) << before.error.c_str();
    // Makes sure that the game being compared was decided by a fight and not by the time limit,
    // where two runs could look alike more easily.
    ASSERT_TRUE(before.result == 1 || before.result == 2) << "a side won";
    {
        const RunWorld run;
        // A short run is enough, since the point is only that a save was resumed in this process
        // before the next game starts.
        ASSERT_TRUE(runHeadlessMission(String("early.sav"), 32).loaded);
    }
    const HeadlessMissionResult after = playStarter(false);
    ASSERT_TRUE(after.loaded) << after.error.c_str();
    EXPECT_EQ(std::string(missionResultLine(after).c_str()), std::string(missionResultLine(before).c_str()));
}

}  // namespace
