// Campaign random encounters: the squad's revisitation point, the ring of
// spawn points around it, the groups' players and teams, and the relations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/SpawnPoint.h"
#include "game/world/World.h"
#include "game/world/tests/CampaignScope.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using worldtest::TestUnit;

/// A creature of an encounter group, read from its template file.
class Creature : public TestUnit {
public:
    // Class type that lets the registry build creatures by name. With registered true the new
    // object enters theWorld's table; with false the caller gets an object that no table knows.
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override {
            auto* entity = new Creature();
            entity->className = "EncounterCreature";
            entity->initDefaults();
            // One map unit wide and four high, centred under its position.
            entity->drawingOffset = Vector3(-0.125f, 0.0f, -0.125f);
            entity->farCorner = entity->position + Integer3(1, 4, 1);
            // Registration can be refused, for instance when the table is full. No slot holds the
            // object then, so it is deleted here and the caller gets null.
            if (registered && !theWorld->registerEntity(entity)) {
                delete entity;
                return nullptr;
            }
            return entity;
        }
        String getClassName() override { return String("EncounterCreature"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // A function-local static gives one Type for the whole run, so the pointer handed to the class
    // registry stays valid from test to test.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
};

class EncounterTest : public testing::Test {
protected:
    EncounterTest() {
        registerEntityClasses();
        // The class registry outlives a single test, so the creature class is added only if the
        // lookup returns a negative index.
        if (findEntityClassIndex(String("EncounterCreature")) < 0) registerEntityClass(&Creature::type());
        fileManager().resetForTests();
        // Template paths such as entities/rat.ent are looked up under the temporary drive, where
        // writeTemplate puts its file.
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // A floor of 4 x 4 tiles, its top at height 1 (world units), over the play area.
        for (int x = 0; x < 400; x += 4) {
            // Map coordinates run four to a world unit: 0 to 400 here covers 0 to 100 in world
            // units, and the top at map height 4 is the height 1.0 that point() uses.
            for (int z = 0; z < 400; z += 4) maptest::placeTile(world->map, 1, {x, 3, z}, {x + 4, 4, z + 4});
        }
    }
    ~EncounterTest() override { fileManager().resetForTests(); }

    // Points are appended to the spawn cache, so the order of calls in a test gives the indices
    // that forcedSpawnIndex is compared with.
    SpawnPoint* point(float x, float z, const char* type = "Generic") {
        SpawnPoint* p = SpawnPoint::createRegistered();
        p->setWorldPosition(Vector3(x, 1.0f, z));
        p->type = type;
        world->spawnCache.push_back(p->getHandle());
        return p;
    }

    /// A group record; with a template the group has that many creatures.
    void record(const char* name, const char* side, int members = 0) {
        RandomForce r;
        r.name = name;
        r.alignment = side;
        // Equal bounds leave the random draw no room, so the group's size is exactly the number
        // asked for. With 0 the group still gets its player and team but no creatures.
        r.minCount = r.maxCount = members;
        if (members > 0) {
            r.templates.push_back("entities/rat.ent");
            r.weights.push_back(1);
            r.levels.push_back(2);
        }
        campaign.randomForces.push_back(r);
    }

    // Writes one live creature as a template. It has to be registered because writeEntityFile
    // takes a handle, and it is removed and flushed afterwards so that it does not stay in the
    // table beside the spawned ones.
    void writeTemplate() {
        Entity* rat = Creature::type().create(true);
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        ASSERT_TRUE(writeEntityFile(out, rat->getHandle()));
        // The length is passed along with the pointer, so the text is copied whole even if it
        // contains zero bytes.
        drive.write("entities/rat.ent", std::string(file->text().c_str(), file->text().length()));
        rat->remove();
        world->flushDeletedEntities();
    }

    std::vector<Entity*> membersOf(int player) {
        std::vector<Entity*> out;
        for (const EntityTableSlot& slot : world->table()) {
            // Spawn points and the null entity fail this cast. Creatures that are marked deleted
            // but not yet flushed still sit in their slots, hence the extra test on deleted.
            auto* c = dynamic_cast<Creature*>(slot.entity);
            if (c != nullptr && !c->deleted && c->playerIndex == player) out.push_back(c);
        }
        return out;
    }

    // Declaration order matters: the drive and the world are built before the campaign scope and
    // destroyed after it, and the campaign reference below needs scope to exist already.
    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
    worldtest::CampaignScope scope;
    Campaign& campaign = scope.campaign;
    testsupport::WarningCapture warnings;
};

TEST_F(EncounterTest, aMapWithoutSpawnPointsOrWithOnlyTheRevisitPointStops) {
    campaign.encounterForces = {"rats"};
    record("rats", "bad");
    // A copy, not a reference, so the comparison at the end shows that neither stopped encounter
    // touched the relations.
    const auto relations = world->relations;
    world->spawnRandomEncounter();
    EXPECT_TRUE(warnings.contains("map has no spawn points"));

    point(5.0f, 5.0f);
    point(20.0f, 20.0f, "Revisit");
    // Drops the generic point from the cache, which leaves the revisitation point alone at index
    // 0.
    world->spawnCache.erase(world->spawnCache.begin());
    world->spawnRandomEncounter();
    EXPECT_EQ(world->forcedSpawnIndex, 0) << "the squad still enters at the revisitation point";
    EXPECT_TRUE(warnings.contains("not enough spawn points in random encounter"));
    EXPECT_EQ(world->relations, relations);
    // The groups' players start at index 2, so a size of 2 means that no group was given one.
    EXPECT_EQ(world->players.size(), 2u);
}

TEST_F(EncounterTest, groupsAppearOnTheRingAndEverySideTurnsHostile) {
    writeTemplate();
    record("rats", "critter", 3);
    record("raiders", "bad", 1);
    campaign.encounterForces = {"rats", "raiders"};
    point(22.0f, 20.0f);             // too near the squad
    point(20.0f, 20.0f, "Revisit");  // the squad's point
    point(60.0f, 20.0f);             // 40 away: the only ring entry
    point(20.0f, 72.0f);             // 52 away: beyond the ring
    world->spawnRandomEncounter();

    EXPECT_EQ(world->forcedSpawnIndex, 1);
    // Two groups compete for one usable point: the rats, listed first, get it, and the raiders are
    // left without creatures.
    EXPECT_TRUE(warnings.contains("not enough spawn points for full random encounter"));
    ASSERT_GE(world->players.size(), 3u);
    EXPECT_EQ(world->players[2].info.team, 3);
    EXPECT_EQ(world->players[2].controlType, Player::Computer);
    const std::vector<Entity*> rats = membersOf(2);
    ASSERT_EQ(rats.size(), 3u);
    for (Entity* rat : rats) {
        // Members are scattered around their point rather than stacked on it, so each axis is
        // allowed 11 world units of spread.
        EXPECT_LE(std::fabs(rat->worldPosition().x - 60.0f), 11.0f);
        EXPECT_LE(std::fabs(rat->worldPosition().z - 20.0f), 11.0f);
    }
    EXPECT_TRUE(membersOf(3).empty());
    for (int a = 0; a < 9; ++a) {
        for (int b = 0; b < 9; ++b) {
            // The table is 9 by 9, row a, column b. Team 2 toward itself is entry 20 and expects
            // 1, team 2 toward 3 is entry 21 and expects -10, and team 0 is hostile even to
            // itself.
            const int expected = a == b && a != 0 ? 1 : -10;
            EXPECT_EQ(world->defaultRelations[static_cast<std::size_t>(a * 9 + b)], expected) << a << "," << b;
        }
    }
    EXPECT_EQ(world->relations, world->defaultRelations);
}

TEST_F(EncounterTest, critterGroupsTakeTeamsThreeToEightAndUnknownNamesLeaveTheirPlayerFree) {
    point(20.0f, 20.0f, "Revisit");
    // Ten points for ten groups, with z from 2 to 47. Their distances from the squad lie between
    // about 40 and 48.3, inside the ring, so no group fails for want of a point.
    for (int i = 0; i < 10; ++i) point(60.0f, 2.0f + 5.0f * static_cast<float>(i));
    record("critter", "critter");
    record("good", "good");
    record("odd", "neutral");
    campaign.encounterForces = {"critter", "good",    "critter", "missing", "odd",
                                "critter", "critter", "critter", "critter", "critter"};
    worldtest::makePlayers(*world, 4);
    // A team that no rule would give this group, so the 1 expected below proves that the existing
    // player was changed.
    world->players[3].info.team = 7;
    world->spawnRandomEncounter();
    // Player 3 was a mission player: it is reused and its team changed.
    const std::vector<int> teams = {3, 1, 4, 0, 0, 5, 6, 7, 8, 8};
    // Group i belongs to player i + 2 even when its name is unknown, so ten names make twelve
    // players. Seven critter groups take teams 3, 4, 5, 6, 7, 8 and then 8 again.
    ASSERT_EQ(world->players.size(), teams.size() + 2);
    for (std::size_t i = 0; i < teams.size(); ++i) {
        EXPECT_EQ(world->players[i + 2].info.team, teams[i]) << "group " << i;
    }
    // Player 2 belongs to the first group and player 5 to the name "missing", which has no record.
    EXPECT_NE(world->players[2].controlType, world->players[5].controlType) << "a skipped name's player is untouched";
}

TEST_F(EncounterTest, spawningSetsUpThePendingEncountersAndEmptiesTheList) {
    point(20.0f, 20.0f);
    point(30.0f, 60.0f, "Revisit");
    record("pack", "bad");
    campaign.encounterForces = {"pack"};
    EXPECT_TRUE(world->beginSpawning());
    EXPECT_TRUE(campaign.encounterForces.empty());
    // The revisitation point was created second, so its index is 1; the other point lies about
    // 41.2 away, within the ring.
    EXPECT_EQ(world->forcedSpawnIndex, 1);
    EXPECT_EQ(world->players.at(2).info.team, 2);
}

// A meeting's members stand clear of the squad and of the exit band when
// the fight opens, whatever points the map offers: a member put down beside
// the squad struck before anyone could act, one on the band left at once.
TEST_F(EncounterTest, membersStandClearOfTheSquadAndOfTheExitBand) {
    writeTemplate();
    record("rats", "critter", 6);
    // The band: the map's east strip from x 80 (world units) on.
    for (int x = 320; x < 400; x += 4) {
        for (int z = 0; z < 400; z += 4) maptest::placeTile(world->map, 1, {x, 3, z}, {x + 4, 4, z + 4}, TileFlag::kExit);
    }
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> points;
    } const cases[] = {
        {"only points beside the squad", {{43.0f, 40.0f}, {40.0f, 37.0f}}},
        {"the ring's only point on the band", {{82.0f, 40.0f}}},
        {"a point on the squad's own", {{40.0f, 40.0f}}},
    };
    const Vector3 squad(40.0f, 1.0f, 40.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creatures of the previous case would spoil the count of six. membersOf returns its own
        // vector, so removing them does not disturb the loop.
        for (Entity* rat : membersOf(2)) rat->remove();
        world->flushDeletedEntities();
        // Without this the points of earlier cases would still be on offer, and the revisitation
        // point would not be at index 0.
        world->spawnCache.clear();
        point(squad.x, squad.z, "Revisit");
        for (const auto& [x, z] : c.points) point(x, z);
        campaign.encounterForces = {"rats"};
        world->spawnRandomEncounter();
        const std::vector<Entity*> rats = membersOf(2);
        ASSERT_EQ(rats.size(), 6u);
        for (Entity* rat : rats) {
            const Vector3 at = rat->worldPosition();
            // The distance is horizontal; height is left out. The three cases offer points 3, 42
            // and 0 units from the squad, so a member placed exactly on its point would fail the
            // first and last.
            EXPECT_GE(std::hypot(at.x - squad.x, at.z - squad.z), 16.0f) << at.x << ", " << at.z;
            // The band starts at 80; the half unit of margin keeps a creature's body, which
            // reaches 0.125 to either side, off the first exit tile.
            EXPECT_LT(at.x, 79.5f) << "on the exit band at " << at.x << ", " << at.z;
            // Obstruction covers blocking objects as well as exit tiles underfoot, so this also
            // catches members placed inside one another.
            EXPECT_FALSE(world->isEntityObstructed(rat->getHandle())) << at.x << ", " << at.z;
        }
    }
}

TEST(CampaignEncounter, membersAreDrawnByWeightBetweenTheBounds) {
    Campaign campaign;
    RandomForce r;
    r.name = "mix";
    r.minCount = 2;
    r.maxCount = 4;
    r.templates = {"a.ent", "b.ent"};
    r.weights = {1, 3};
    r.levels = {1, 5};
    campaign.randomForces.push_back(r);
    campaign.leaderLevel = 10;
    // The first draw sets the group's size and the next three pick its members. The final 2 is
    // spare: a fourth member would use it and show up as an extra entry.
    std::vector<std::int32_t> draws = {30000, 0, 1, 3, 2};
    std::size_t next = 0;
    std::vector<String> templates;
    std::vector<std::int32_t> levels;
    campaign.pickEncounterMembers("mix", templates, levels, [&] { return draws[next++]; });
    // 2 + 30000 / 32768 x 2 gives 3 members; draws 0, 1, 3 modulo the weight 4 pick a, b, b,
    // at most 6 levels above their own toward the leader's 10.
    EXPECT_EQ(templates, (std::vector<String>{"a.ent", "b.ent", "b.ent"}));
    // The first member rises from 1 by the full 6 to 7. The others would go from 5 to 11 and are
    // held at the leader's 10.
    EXPECT_EQ(levels, (std::vector<std::int32_t>{7, 10, 10}));
    EXPECT_EQ(campaign.findRandomEncounter("none"), -1);
    // Emptied first, so the check below shows that an unknown name adds no members.
    templates.clear();
    campaign.pickEncounterMembers("none", templates, levels, [&] { return 0; });
    EXPECT_TRUE(templates.empty());
}

}  // namespace
