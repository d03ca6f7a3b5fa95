// The path planner's step search and the relation-filtered nearby query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <random>

#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldNearby.h"
#include "game/world/tests/SlotPositions.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

// A box 4 wide, 8 high and 4 deep whose feet are at y = 8, exactly the top of the floor tile that
// the first test places.
const Box3 kMover(100, 8, 100, 104, 16, 104);

DirSearch runAround(World& world) {
    // The three zeros turn off counting all entities, climbing and passing unlocked doors.
    // resolveMoves must come after the walk, since it works out the open cells from what the walk
    // found in them.
    DirSearch search(kMover, nullptr, 0, 0, 0);
    world.map.runSearch(search);
    search.resolveMoves();
    return search;
}

TEST(DirSearchTest, onAFloorEveryLevelNeighbourIsOpenAndAWallClosesItsSide) {
    ScopedWorld world;
    ASSERT_NE(maptest::placeTile(world->map, 1, {90, 6, 90}, {114, 8, 114}), nullptr);
    DirSearch open = runAround(*world);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The middle cell of the level layer is the mover's own place, not a neighbour.
            if (i == 1 && k == 1) continue;
            EXPECT_EQ(open.cell(i, 2, k).open, 1) << i << k;
        }
    }
    EXPECT_EQ(open.cell(1, 1, 1).open, 0) << "standing on the floor: no step down";
    // Layers 0 and 1 come before layer 2 in the index and the floor closes them, so the first open
    // cell is the first one of the level layer.
    EXPECT_EQ(open.firstOpen, DirSearch::cellIndex(0, 2, 0));

    // The wall starts at x = 104, where the mover ends, and spans the whole depth, so it closes
    // the side step and both diagonals at i = 2 while the opposite side stays open.
    ASSERT_NE(maptest::placeTile(world->map, 2, {104, 8, 90}, {106, 20, 114}), nullptr);
    DirSearch walled = runAround(*world);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(walled.cell(2, 2, k).open, 0) << k;
    EXPECT_EQ(walled.cell(0, 2, 1).open, 1);
}

TEST(DirSearchTest, withoutFeetContactNoLevelNeighbourIsOpen) {
    ScopedWorld world;
    DirSearch search = runAround(*world);
    EXPECT_EQ(search.feetContact, 0);
    // With nothing open, firstOpen holds the cell count, one past the last valid index, so it must
    // be compared before it is used as an index.
    EXPECT_EQ(search.firstOpen, DirSearch::kCellCount);
}

TEST(DirSearchTest, aDiagonalNeedsBothOrthogonalStepsBesideIt) {
    struct Case {
        int closedI;
        int closedK;
        std::vector<std::pair<int, int>> alsoClosed;
    };
    const Case cases[] = {
        {0, 1, {{0, 0}, {0, 2}}},
        {1, 2, {{0, 2}, {2, 2}}},
        {1, 0, {{0, 0}, {2, 0}}},
        {2, 1, {{2, 0}, {2, 2}}},
    };
    for (const Case& c : cases) {
        DirSearch search(kMover, nullptr, 0, 0, 0);
        // No map walk runs in this test, so the contact is set by hand; without it no level
        // neighbour would open, whatever the cells hold.
        search.feetContact = 1;
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) {
                if (i == c.closedI && k == c.closedK) continue;
                // Layer 1 lies under the level layer, so these cells are the footing. The one
                // skipped above leaves a gap under a single orthogonal step.
                search.cell(i, 1, k).occupied = 1;
                search.cell(i, 1, k).solid = 1;
            }
        }
        search.resolveMoves();
        EXPECT_EQ(search.cell(c.closedI, 2, c.closedK).open, 0);
        for (const auto& [i, k] : c.alsoClosed) EXPECT_EQ(search.cell(i, 2, k).open, 0) << i << k;
        int openCount = 0;
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) openCount += search.cell(i, 2, k).open;
        }
        // Eight neighbours less the step without footing and its two diagonals leave 5; the sum
        // runs over nine cells, so the middle one must count as closed.
        EXPECT_EQ(openCount, 5) << c.closedI << c.closedK;
    }
}

// The step search's test written plainly: every cell's box against the object.
class PlainDirSearch : public DirSearch {
public:
    using DirSearch::DirSearch;
    // Takes one object at a time from the map's walk and marks the cells it meets. The first
    // object to reach a cell keeps it, so the result depends on the order of the walk, and that
    // order is part of what is compared.
    void test(MapObjectCore* object) override {
        const auto meets = [object](const Box3& b) {
            return b.overlaps(Box3(object->position.x, object->position.y, object->position.z, object->farCorner.x,
                                   object->farCorner.y, object->farCorner.z));
        };
        if ((object->flags & TileFlag::kEthereal) != 0 || object->searchStamp == stamp) return;
        // The stamp is set before the box is tested, so an object filed in several regions is
        // judged once per search even when it is turned down. Two searches over one scene need
        // different stamps, or the second would skip what the first saw.
        object->searchStamp = stamp;
        if (!meets(box)) return;
        Entity* entity = entityOfMapObject(object);
        // Tiles are never let through here. Unless all entities count, actors less than 12 wide
        // along x are ignored, and so are usable, unlocked doors if the mover may pass them; a
        // locked door still blocks.
        if (countAllEntities == 0 && !object->isTileInstance() && entity != nullptr) {
            if (entity->isActor() && object->farCorner.x - object->position.x < 12) return;
            if (passUnlockedDoors != 0 && entity->isDoor() && entity->isUsable() && !entity->isLocked()) return;
        }
        // An object can occupy a cell without being solid: actors, vehicles and objects with the
        // outside-area flag do. Whether a cell is occupied and whether it is solid are therefore
        // kept apart.
        const bool solid =
            (object->flags & (TileFlag::kEthereal | TileFlag::kOutsideArea)) == 0 &&
            (object->isTileInstance() || entity == nullptr || (!entity->isActor() && !entity->isVehicle()));
        for (std::int32_t i = 0; i < 3; ++i) {
            // The upper two layers are looked at only for an object that meets the outer box; any
            // other object can fill layers 0 and 1 alone.
            for (std::int32_t j = 0; j < (meets(outerBox) ? 4 : 2); ++j) {
                for (std::int32_t k = 0; k < 3; ++k) {
                    DirCell& c = cell(i, j, k);
                    if (c.occupied != 0 || !meets(c.box)) continue;
                    c.occupied = 1;
                    c.object = object;
                    c.solid = solid ? 1 : 0;
                    // Contact comes from the layer under the feet or the level one, and from
                    // objects that are not solid as well.
                    if (j == 1 || j == 2) feetContact = 1;
                    // The thinner side decides the facing, and a square object counts as facing x.
                    // One 2 wide and 10 deep can be climbed only from the cell at i = 2, k = 1;
                    // one 10 wide and 2 deep only from i = 1, k = 2.
                    const bool facesX =
                        object->farCorner.x - object->position.x <= object->farCorner.z - object->position.z;
                    if (canClimb != 0 && (object->flags & TileFlag::kClimbable) != 0 &&
                        ((facesX && i == 2 && k == 1) || (!facesX && i == 1 && k == 2))) {
                        climbFound = 1;
                    }
                }
            }
        }
    }
};

// The step search must fill every cell as the plain test does, first object
// in each cell included, over whichever walk the map takes.
TEST(DirSearchTest, agreesWithThePlainTestOverRandomScenes) {
    // Seven entries, matched by the pick from 0 to 6 below; a new entry needs that upper bound
    // raised too.
    const std::uint16_t flagChoices[] = {0,
                                         TileFlag::kEthereal,
                                         TileFlag::kWindow,
                                         TileFlag::kClimbable,
                                         TileFlag::kTrellis,
                                         TileFlag::kOutsideArea,
                                         TileFlag::kWindow | TileFlag::kClimbable};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        ScopedWorld world;
        // The seed fixes the whole scene, and it is part of the failure message, so a failing
        // scene can be built again.
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // Around a region corner, so objects and searches span regions.
        const int base = 256 - 40;
        for (int t = 0; t < 120; ++t) {
            // The base is 216, so corners fall between 216 and 286, on both sides of 256. Each
            // size is at least 1, so no tile is empty.
            const Integer3 p(base + pick(0, 70), pick(0, 24), base + pick(0, 70));
            const Integer3 q = p + Integer3(pick(1, 20), pick(1, 16), pick(1, 20));
            const std::uint16_t flags = flagChoices[static_cast<std::size_t>(pick(0, 6))];
            maptest::placeTile(world->map, static_cast<std::uint16_t>(t + 1), p, q, flags);
        }
        for (int u = 0; u < 25; ++u) {
            const Vector3 at(static_cast<float>(base + pick(0, 70)) / 4.0f, static_cast<float>(pick(0, 20)) / 4.0f,
                             static_cast<float>(base + pick(0, 70)) / 4.0f);
            // Widths from 2 to 16 lie on both sides of the limit of 12 for narrow actors, so both
            // outcomes of that rule turn up.
            const int width = pick(2, 16);
            TestUnit* unit = TestUnit::create(at, Integer3(width, pick(4, 16), width));
            ASSERT_NE(unit, nullptr);
            // Two in three are actors, one in four is a door and half are locked, each drawn
            // apart, so a unit may be actor and door at once.
            unit->actor = pick(0, 2) != 0;
            unit->door = pick(0, 3) == 0;
            unit->locked = pick(0, 1) != 0;
        }
        // Enough searches per scene that the regions build their box index.
        for (int m = 0; m < 40; ++m) {
            const Integer3 p(base + pick(0, 70), pick(0, 30), base + pick(0, 70));
            const Box3 mover(p.x, p.y, p.z, p.x + pick(2, 12), p.y + pick(4, 16), p.z + pick(2, 12));
            const auto countAll = static_cast<std::uint8_t>(pick(0, 1));
            const auto climb = static_cast<std::uint8_t>(pick(0, 1));
            const auto doors = static_cast<std::uint8_t>(pick(0, 1));
            PlainDirSearch plain(mover, nullptr, countAll, climb, doors);
            // The plain search keeps this setting off, while the other has it on in every second
            // search. The cells must come out the same either way, because both tests check the
            // overlap themselves.
            plain.onlyHitsOverlapping = 0;
            world->map.runSearch(plain);
            plain.resolveMoves();
            DirSearch packed(mover, nullptr, countAll, climb, doors);
            packed.onlyHitsOverlapping = static_cast<std::uint8_t>(m % 2);
            world->map.runSearch(packed);
            packed.resolveMoves();
            // Comparing the object as well as the flags catches a walk that fills the same cells
            // in another order.
            for (std::int32_t c = 0; c < DirSearch::kCellCount; ++c) {
                const DirSearch::DirCell& a = plain.cells[static_cast<std::size_t>(c)];
                const DirSearch::DirCell& b = packed.cells[static_cast<std::size_t>(c)];
                ASSERT_EQ(a.object, b.object) << "seed " << seed << " search " << m << " cell " << c;
                ASSERT_EQ(a.occupied, b.occupied);
                ASSERT_EQ(a.solid, b.solid);
                ASSERT_EQ(a.open, b.open);
            }
            // These are gathered or worked out over all the cells, so they are compared once per
            // search.
            ASSERT_EQ(plain.feetContact, packed.feetContact) << "seed " << seed << " search " << m;
            ASSERT_EQ(plain.climbFound, packed.climbFound);
            ASSERT_EQ(plain.firstOpen, packed.firstOpen);
        }
    }
}

// Two Worlds give their first entities the same slot index: a move must
// reach the slot of the World the entity lives in and no other.
TEST(TableSlotPositionTest, aMoveReachesOnlyTheSlotOfItsOwnWorld) {
    ScopedWorld first;
    TestUnit* there = TestUnit::create(Vector3(1.0f, 0.0f, 1.0f));
    ASSERT_NE(there, nullptr);
    {
        // While this scope lasts, the second World is the current one, and new units go into its
        // table.
        ScopedWorld second;
        TestUnit* here = TestUnit::create(Vector3(2.0f, 0.0f, 2.0f));
        ASSERT_NE(here, nullptr);
        // The test means something only if both units share a slot index; otherwise a write to the
        // wrong World would hit a different slot and go unnoticed.
        ASSERT_EQ(here->tileId, there->tileId);
        here->setWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
        EXPECT_EQ(worldtest::staleSlotPosition(*second), "");
        EXPECT_EQ(second->table()[here->tileId].position.x, 5.0f);
        EXPECT_EQ(first->table()[there->tileId].position.x, 1.0f) << "the other World's slot is left alone";
    }
    // The inner scope has ended, so the first World is current again. The other way of moving a
    // unit has to reach its slot too.
    there->placeAtPoint(Vector3(3.0f, 0.0f, 3.0f));
    EXPECT_EQ(worldtest::staleSlotPosition(*first), "");
}

class NearbyQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Players 0 to 3: 1 and 3 share team 1, 2 is alone on team 2, and 0 is the side of the
        // scenery.
        worldtest::makePlayers(*world, 4);
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->players[3].info.team = 1;
        world->resetRelations();
        // Set in both directions, because a query reads the relation from the other side to the
        // asker if the asker's player is human, and the other way round if not. The reset has to
        // come before, or it would undo these.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        self = add(1, Vector3(10.0f, 0.0f, 10.0f));
        enemyNear = add(2, Vector3(12.0f, 0.0f, 10.0f));
        enemyFar = add(2, Vector3(40.0f, 0.0f, 10.0f));
        friendNear = add(3, Vector3(11.0f, 0.0f, 10.0f));
    }

    // The order of the calls matters: members join the end of their squad, and a query lists its
    // results by player and then by place in the squad, not by distance.
    TestUnit* add(int player, const Vector3& at) {
        TestUnit* unit = TestUnit::create(at);
        worldtest::give(*world, unit, player);
        return unit;
    }

    ScopedWorld world;
    TestUnit* self = nullptr;
    TestUnit* enemyNear = nullptr;
    TestUnit* enemyFar = nullptr;
    TestUnit* friendNear = nullptr;
};

TEST_F(NearbyQueryTest, modesFilterBySideAndTheRadiusBoundsOnlyTheResults) {
    struct Case {
        int mode;
        float radius;
        std::vector<TestUnit*> expected;
        TestUnit* nearest;
    };
    // Mode 0 keeps hostile sides, 1 the asker's team, 2 its own side and 4 everyone; 7 is unknown
    // and keeps no one. A radius of 0 means no limit. The asker is not left out, so it is its own
    // nearest wherever its side is kept.
    const std::vector<Case> cases = {
        {0, 5.0f, {enemyNear}, enemyNear},
        {0, 0.0f, {enemyNear, enemyFar}, enemyNear},
        {1, 5.0f, {self, friendNear}, self},
        {2, 5.0f, {self}, self},
        {4, 0.0f, {self, enemyNear, enemyFar, friendNear}, self},
        {7, 0.0f, {}, nullptr},
    };
    for (const Case& c : cases) {
        NearbyEntityQuery query(self->getHandle(), self->worldPosition(), c.radius, 1, c.mode);
        EntityHandleList expected;
        for (TestUnit* unit : c.expected) expected.push_back(unit->getHandle());
        EXPECT_EQ(query.results, expected) << c.mode << " " << c.radius;
        EXPECT_EQ(query.nearest, c.nearest != nullptr ? c.nearest->getHandle() : EntityHandle()) << c.mode;
    }
    // The far enemy stands 1 away from this point, outside the radius of 0.5, so the results are
    // empty while the nearest is still named.
    NearbyEntityQuery far(self->getHandle(), Vector3(41.0f, 0.0f, 10.0f), 0.5f, 1, 0);
    EXPECT_TRUE(far.results.empty());
    EXPECT_EQ(far.nearest, enemyFar->getHandle()) << "the nearest at any distance";
}

TEST_F(NearbyQueryTest, deadUnfiledAndOwnerlessAreLeftOut) {
    // One enemy is dead but on the map, the other alive but taken off it. Dropping the wish for
    // the living brings back the first; the second stays out in both queries.
    enemyNear->alive = false;
    enemyFar->detachFromMap();
    NearbyEntityQuery alive(self->getHandle(), self->worldPosition(), 0.0f, 1, 0);
    EXPECT_TRUE(alive.results.empty());
    NearbyEntityQuery any(self->getHandle(), self->worldPosition(), 0.0f, 0, 0);
    EXPECT_EQ(any.results, EntityHandleList{enemyNear->getHandle()});

    // There are four players, so 9 names none. Even mode 4, which otherwise keeps everyone, then
    // answers with nothing.
    self->playerIndex = 9;
    NearbyEntityQuery ownerless(self->getHandle(), self->worldPosition(), 0.0f, 0, 4);
    EXPECT_TRUE(ownerless.results.empty());
    EXPECT_TRUE(ownerless.nearest.isNull());
}

TEST_F(NearbyQueryTest, membersAreFoundWhereTheyAreNotWhereTheQueriesBeforeFoundThem) {
    // Each query asks where the members stand now: a short step since the last
    // query, or a slot's next occupant that a stale handle of a squad names.
    // An enemy beside the point of the queries is the nearest. A crowd far off
    // makes the side big enough to be filed.
    TestUnit* beside = add(2, Vector3(33.5f, 0.0f, 10.0f));
    for (int i = 0; i < 40; ++i) add(2, Vector3(2000.0f + static_cast<float>(i), 0.0f, 10.0f));
    NearbyEntityQuery before(self->getHandle(), Vector3(40.0f, 0.0f, 10.0f), 1.0f, 1, 0);
    ASSERT_EQ(before.results, EntityHandleList{enemyFar->getHandle()});

    enemyFar->setWorldPosition(Vector3(34.0f, 0.0f, 10.0f));
    // The moved enemy is 1 away and the one beside 0.5. Both are within 1.5, and the squad's order
    // puts the farther one first.
    NearbyEntityQuery stepped(self->getHandle(), Vector3(33.0f, 0.0f, 10.0f), 1.5f, 1, 0);
    EXPECT_EQ(stepped.results, (EntityHandleList{enemyFar->getHandle(), beside->getHandle()}));
    // The old place must be empty now. Of the two near ones, the moved enemy is 6 away and the
    // other 6.5, so the moved one is the nearest.
    NearbyEntityQuery left(self->getHandle(), Vector3(40.0f, 0.0f, 10.0f), 1.0f, 1, 0);
    EXPECT_TRUE(left.results.empty());
    EXPECT_EQ(left.nearest, enemyFar->getHandle());

    const EntityHandle old = enemyFar->getHandle();
    // The same slot with the next serial: it names nobody until the slot is freed and taken again.
    // Listed in the squad already, it must be skipped now and found later without another change
    // to the squad.
    const EntityHandle next{old.index, static_cast<std::uint16_t>(old.serial + 1)};
    world->players[2].squad.push_back(next);
    NearbyEntityQuery stale(self->getHandle(), Vector3(34.0f, 0.0f, 10.0f), 1.0f, 1, 0);
    EXPECT_EQ(stale.results, (EntityHandleList{old, beside->getHandle()}));
    enemyFar->detachFromMap();
    world->releaseEntitySlot(enemyFar);
    TestUnit* arrived = TestUnit::create(Vector3(35.0f, 0.0f, 10.0f));
    ASSERT_EQ(arrived->getHandle(), next) << "the freed slot is taken first";
    // Both are in reach, 1.0 and 0.5 away. The newcomer was never given to a player; the handle
    // put in the squad earlier is what makes it a member.
    NearbyEntityQuery named(self->getHandle(), Vector3(34.5f, 0.0f, 10.0f), 1.25f, 1, 0);
    EXPECT_EQ(named.results, (EntityHandleList{beside->getHandle(), next}));
    EXPECT_EQ(named.nearest, next);
}

/// An attitude that changes a squad and asks a nearby query of its own, as a
/// look at a vehicle's owner might: the squads are filed anew under the query.
std::int32_t attitudeThatAsksAround(Entity& entity, EntityHandle) {
    // The inner query can ask for an attitude again, which would lead back here without end. The
    // flag stops that, and the nested call gives the same -1, so the answer does not depend on the
    // depth.
    static bool asking = false;
    if (asking) return -1;
    asking = true;
    // A null handle changes the squad without adding a member, so the filing is out of date but
    // the right answer stays the same.
    theWorld->players[2].squad.push_back(EntityHandle());
    const NearbyEntityQuery inner(entity.getHandle(), entity.worldPosition(), 30.0f, 1, 4);
    asking = false;
    return -1;
}

TEST_F(NearbyQueryTest, aLookThatFilesTheSquadsAnewMidQueryLeavesTheAnswerAsTheWholeWalks) {
    // Empty vehicles of the scenery, enough to be filed, some near the point
    // asked about; the enemies' side, filed too, is the one the look changes.
    for (int i = 0; i < 40; ++i) add(2, Vector3(2000.0f + static_cast<float>(i), 0.0f, 10.0f));
    for (int i = 0; i < 40; ++i) {
        // Forty vehicles stand along x from 5 to 122, three apart, in the squad of player 0.
        TestUnit* vehicle = add(0, Vector3(5.0f + static_cast<float>(i) * 3.0f, 0.0f, 12.0f));
        vehicle->vehicleKind = true;
        vehicle->actor = false;
    }
    const WorldEntityHooks saved = worldEntityHooks();
    // The hooks are global, so the altered copy replaces only the attitude, and the saved set goes
    // back at the end of the test.
    WorldEntityHooks asking = saved;
    asking.attitude = &attitudeThatAsksAround;
    setWorldEntityHooks(asking);
    struct Case {
        Vector3 centre;
        float radius;
    };
    const Case cases[] = {
        {Vector3(11.0f, 0.0f, 11.0f), 4.0f}, {Vector3(60.0f, 0.0f, 12.0f), 7.0f}, {Vector3(200.0f, 0.0f, 12.0f), 1.0f}};
    for (const Case& c : cases) {
        // These are the two modes in which a vehicle of player 0 is judged by attitude, so only
        // they call the hook in the middle of a query.
        for (int mode : {0, 3}) {
            const std::uint64_t filings = world->nearbyFilings;
            const NearbyEntityQuery filed(self->getHandle(), c.centre, c.radius, 1, mode);
            EXPECT_GT(world->nearbyFilings, filings) << "the look filed the squads anew";
            // With filing off the query walks every squad in full, which gives the answer to
            // compare with. It must be turned on again before the next round, or the count of
            // filings would not grow.
            world->fileNearby = false;
            const NearbyEntityQuery whole(self->getHandle(), c.centre, c.radius, 1, mode);
            world->fileNearby = true;
            EXPECT_EQ(filed.results, whole.results) << mode;
            EXPECT_EQ(filed.nearest, whole.nearest) << mode;
            EXPECT_FALSE(filed.nearest.isNull()) << mode;
        }
    }
    setWorldEntityHooks(saved);
}

/// The query as plainly as it reads: every member of every kept side asked in turn.
struct PlainNearby {
    // The results respect the radius; the nearest does not, so it can be set while the results are
    // empty.
    EntityHandleList results;
    EntityHandle nearest;
};

// Knows no special rule for vehicles of player 0, so it fits only crowds without them. The asker's
// player index must be valid, as it is used without a check.
PlainNearby plainNearby(World& world, Entity* self, const Vector3& centre, float radius, bool aliveOnly, int mode) {
    PlainNearby out;
    const int own = self->playerIndex;
    const Player& ownPlayer = world.players[static_cast<std::size_t>(own)];
    // The greatest finite float, so that the first member at any ordinary distance becomes the
    // nearest.
    float best = 3.4028235e38f;
    for (std::size_t p = 0; p < world.players.size(); ++p) {
        const int side = static_cast<int>(p);
        const int r = ownPlayer.isHuman() ? world.getRelation(side, own) : world.getRelation(own, side);
        const bool kept = mode == 0   ? r < 0
                          : mode == 1 ? world.players[p].info.team == ownPlayer.info.team
                          : mode == 2 ? side == own
                          : mode == 3 ? r <= 0
                                      : mode == 4;
        // The mode does not apply to side 0, whose members are walked every time.
        if (p != 0 && !kept) continue;
        for (EntityHandle handle : world.players[p].squad) {
            // A stale or unknown handle resolves to the World's null entity, not to a null
            // pointer, so that is what has to be compared.
            Entity* entity = handle.resolve();
            if (entity == world.getNullEntity() || entity->footprint.isZero()) continue;
            if (aliveOnly && !entity->isAlive()) continue;
            const float d2 = (entity->worldPosition() - centre).lengthSquared();
            // Strictly less, so among members at equal distance the first one walked stays the
            // nearest.
            if (d2 < best) {
                best = d2;
                out.nearest = handle;
            }
            // A member exactly on the radius is outside. At a radius of 0 the second test could
            // never hold, so the first one lets everyone in.
            if (radius == 0.0f || d2 < radius * radius) out.results.push_back(handle);
        }
    }
    return out;
}

TEST_F(NearbyQueryTest, agreesWithThePlainWalkOverRandomCrowds) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 60.0f);
    std::vector<TestUnit*> crowd;
    for (int i = 0; i < 120; ++i) {
        // Some stand on the same spot: of equal distances the first stays nearest.
        const Vector3 at =
            i % 17 == 0 ? Vector3(12.0f, 0.0f, 10.0f) : Vector3(coordinate(random), 0.0f, coordinate(random));
        // The units go to players 1, 2 and 3 in turn. Every seventeenth stands on the shared spot,
        // so equal distances occur within a side and between sides.
        TestUnit* unit = add(1 + i % 3, at);
        unit->alive = random() % 4 != 0;
        crowd.push_back(unit);
    }
    // Squads also list handles that name no entity: stale, null, slot 0, past the table.
    for (int i = 0; i < 6; ++i) {
        const EntityHandle live = crowd[static_cast<std::size_t>(i * 11)]->getHandle();
        const EntityHandle strays[] = {EntityHandle{live.index, static_cast<std::uint16_t>(live.serial + 1)},
                                       EntityHandle(), EntityHandle{0, 5}, EntityHandle{60000, 1}};
        world->players[static_cast<std::size_t>(1 + i % 3)].squad.push_back(strays[i % 4]);
    }
    const float radii[] = {0.0f, 0.5f, 2.0f, 7.5f, 25.0f, 100.0f};
    for (int round = 0; round < 40; ++round) {
        TestUnit* asker = crowd[random() % crowd.size()];
        // The centre is drawn apart from the asker, so the asker is not simply its own nearest.
        const Vector3 centre(coordinate(random), 0.0f, coordinate(random));
        for (float radius : radii) {
            for (int mode = 0; mode <= 4; ++mode) {
                for (std::uint8_t aliveOnly : {0, 1}) {
                    const NearbyEntityQuery query(asker->getHandle(), centre, radius, aliveOnly, mode);
                    const PlainNearby plain = plainNearby(*world, asker, centre, radius, aliveOnly != 0, mode);
                    ASSERT_EQ(query.results, plain.results) << round << " " << radius << " " << mode;
                    ASSERT_EQ(query.nearest, plain.nearest) << round << " " << radius << " " << mode;
                }
            }
        }
    }
}

// The look before a query: where it says no one can be found, no query finds anyone, whatever
// its mode, asker or wish for the living only; and it does say so where nobody stands near.
TEST_F(NearbyQueryTest, noQueryFindsAnyoneWhereTheLookBeforeItSaysNoOneIsWithinReach) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(0.0f, 80.0f);
    std::vector<TestUnit*> crowd;
    // Squads of forty, filed by x, on every side, player 0's vehicles among them.
    for (int i = 0; i < 160; ++i) {
        // Forty units for each of the players 0 to 3. Vehicles come at every ninth index, so each
        // side gets some.
        TestUnit* unit = add(i % 4, Vector3(coordinate(random), 0.0f, coordinate(random)));
        unit->alive = random() % 4 != 0;
        unit->vehicleKind = i % 9 == 0;
        crowd.push_back(unit);
    }
    for (int i = 0; i < 8; ++i) {
        const EntityHandle live = crowd[static_cast<std::size_t>(i * 13)]->getHandle();
        const EntityHandle strays[] = {EntityHandle{live.index, static_cast<std::uint16_t>(live.serial + 1)},
                                       EntityHandle(), EntityHandle{0, 5}, EntityHandle{60000, 1}};
        world->players[static_cast<std::size_t>(i % 4)].squad.push_back(strays[i % 4]);
    }
    // 1e-30 squares to 0, which the query reads as no limit.
    const float radii[] = {0.0f, 1.0e-30f, 0.5f, 2.0f, 7.5f, 25.0f};
    int nobodyNear = 0;
    for (int round = 0; round < 60; ++round) {
        // This gives centres from -20 to 100 on both axes, while the crowd stands between 0 and
        // 80, so some points lie well outside it.
        const Vector3 centre(coordinate(random) * 1.5f - 20.0f, 0.0f, coordinate(random) * 1.5f - 20.0f);
        for (float radius : radii) {
            // The look is given neither mode nor asker nor the wish for the living, so one answer
            // has to hold for all the queries below.
            const bool mayFind = nearbyQueryMayFind(*world, centre, radius);
            nobodyNear += mayFind ? 0 : 1;
            for (int mode = 0; mode <= 4; ++mode) {
                for (std::uint8_t aliveOnly : {0, 1}) {
                    TestUnit* asker = crowd[random() % crowd.size()];
                    const NearbyEntityQuery query(asker->getHandle(), centre, radius, aliveOnly, mode);
                    // The promise goes one way: a look that says no one must be right, while one
                    // that says someone may be found can still be followed by an empty result.
                    if (!mayFind) {
                        ASSERT_TRUE(query.results.empty()) << round << " " << radius << " " << mode;
                    }
                }
            }
        }
    }
    // Out of 360 looks. A look that always answered yes would pass every check above, and this
    // count is what rules it out.
    EXPECT_GT(nobodyNear, 60) << "the look spares many queries";
    // A crowd beyond the look's limit is left to the query, which walks it filed by x.
    while (crowd.size() <= static_cast<std::size_t>(kNearbyLookLimit))
        crowd.push_back(add(1, Vector3(500.0f, 0.0f, 500.0f)));
    // Nobody is within 1 of this point, yet the answer has to be yes: above the limit the look
    // does not decide.
    EXPECT_TRUE(nearbyQueryMayFind(*world, Vector3(-400.0f, 0.0f, -400.0f), 1.0f));
    // At the very edge: a member exactly on the radius is outside it, one a hair nearer inside.
    ScopedWorld lone;
    worldtest::makePlayers(*lone, 2);
    TestUnit* member = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
    worldtest::give(*lone, member, 1);
    // The offsets are 3 and 4, so the distance is exactly 5, with no rounding in the squares. The
    // next float above 5 is enough to bring the member in.
    EXPECT_FALSE(nearbyQueryMayFind(*lone, Vector3(13.0f, 0.0f, 14.0f), 5.0f));
    EXPECT_TRUE(nearbyQueryMayFind(*lone, Vector3(13.0f, 0.0f, 14.0f), std::nextafter(5.0f, 6.0f)));
}

/// The query as it was first written: the players' lists walked node by node,
/// each handle resolved through the table and every test asked in its
/// original order, vehicles of player 0 included.
PlainNearby listedNearby(World& world, EntityHandle selfHandle, const Vector3& centre, float radius,
                         std::uint8_t aliveOnly, int mode) {
    PlainNearby out;
    Entity* selfEntity = selfHandle.resolve();
    const std::int32_t own = selfEntity->playerIndex;
    // The index is checked before it is used, as an asker may have a player index that names no
    // one.
    const bool playerExists = own >= 0 && static_cast<std::size_t>(own) < world.players.size();
    // An asker that does not resolve still gets an answer in mode 4, which needs nothing from the
    // asker but a valid player index.
    const bool selfValid = selfEntity != world.getNullEntity() && selfHandle.index != 0;
    if (!playerExists || !(selfValid || mode == 4)) return out;
    const Player& ownPlayer = world.players[static_cast<std::size_t>(own)];
    const std::int32_t ownTeam = ownPlayer.info.team;
    // The limit is judged by the square, so a radius small enough to square to 0, such as 1e-30,
    // means no limit as well.
    const float radiusSquared = radius * radius;
    float best = 3.4028235e38f;
    for (std::size_t side = 0; side < world.players.size(); ++side) {
        const int p = static_cast<int>(side);
        const std::int8_t r = ownPlayer.isHuman() ? world.getRelation(p, own) : world.getRelation(own, p);
        const Player& player = world.players[side];
        // Side 0 skips the side filter. Its members other than vehicles therefore pass in every
        // mode, even an unknown one.
        if (p != 0) {
            bool keep = false;
            switch (mode) {
                case 0:
                    keep = r < 0;
                    break;
                case 1:
                    keep = player.info.team == ownTeam;
                    break;
                case 2:
                    keep = p == own;
                    break;
                case 3:
                    keep = r <= 0;
                    break;
                case 4:
                    keep = true;
                    break;
                default:
                    keep = false;
                    break;
            }
            if (!keep) continue;
        }
        for (const EntityHandle handle : player.squad) {
            // Slot 0 is never a member, whatever the serial says.
            if (handle.index == 0) continue;
            Entity* entity = world.lookup(handle);
            if (entity == world.getNullEntity()) continue;
            if (entity->footprint.isZero()) continue;
            if (aliveOnly != 0 && !entity->isAlive()) continue;
            // A vehicle in the squad of player 0 is judged by its own player index, which need not
            // be 0. An index that names no player counts as team 0.
            if (p == 0 && entity->isVehicle()) {
                bool passes = false;
                const std::int32_t owner = entity->playerIndex;
                const bool ownerValid = owner >= 0 && static_cast<std::size_t>(owner) < world.players.size();
                const std::int32_t ownerTeam =
                    ownerValid ? world.players[static_cast<std::size_t>(owner)].info.team : 0;
                // Modes 0 and 3 take only empty vehicles, and they differ for one that is neither
                // hostile nor friendly: 3 takes it, 0 does not. Mode 2 takes them only if the
                // asker belongs to player 0 itself.
                switch (mode) {
                    case 0:
                        passes = entity->isVehicleEmpty() && selfEntity->isHostileTo(handle);
                        break;
                    case 1:
                        passes = ownerTeam == ownTeam;
                        break;
                    case 2:
                        passes = own == 0;
                        break;
                    case 3:
                        passes = entity->isVehicleEmpty() && !selfEntity->isFriendlyTo(handle);
                        break;
                    case 4:
                        passes = true;
                        break;
                    default:
                        passes = false;
                        break;
                }
                if (!passes) continue;
            }
            const float d2 = (entity->worldPosition() - centre).lengthSquared();
            // The nearest is settled before the radius is looked at, so a member outside it can
            // still be the nearest.
            if (d2 < best) {
                best = d2;
                out.nearest = handle;
            }
            if (radiusSquared == 0.0f || d2 < radiusSquared) out.results.push_back(handle);
        }
    }
    return out;
}

// Random sides, relations, crowds with shared spots, deaths, unfiled units,
// vehicles of the scenery with and without drivers and owners, and squads
// edited between the queries in every way a squad can be: the query must
// answer as the node-by-node walk does. The walk measures from the table's
// copies of the positions, so members also move by every kind of write, die
// and come back in the same slot, and entities outside the table that name a
// member's slot move too.
TEST(NearbyQueryRandomTest, agreesWithTheListWalkWhileSquadsChange) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        ScopedWorld world;
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const int playerCount = 5;
        worldtest::makePlayers(*world, playerCount, {1, 3});
        world->resetRelations();
        for (int p = 1; p < playerCount; ++p) {
            world->players[static_cast<std::size_t>(p)].info.team = pick(0, 2);
            for (int q = 0; q < playerCount; ++q) {
                // Values from -10 to 10 in steps of five, drawn for each direction apart. The two
                // directions often differ, so reading the wrong one shows up.
                if (p != q) world->setRelation(static_cast<std::int8_t>(pick(-2, 2) * 5), p, q);
            }
        }
        std::vector<TestUnit*> units;
        // One in ten lands on a shared spot, and the rest on a grid of quarters up to 40. Quarters
        // are exact in a float, so equal distances are truly equal and the order of the walk
        // decides.
        const auto spot = [&]() {
            if (pick(0, 9) == 0) return Vector3(20.0f, 0.0f, 20.0f);
            return Vector3(static_cast<float>(pick(0, 160)) * 0.25f, 0.0f, static_cast<float>(pick(0, 160)) * 0.25f);
        };
        const auto addUnit = [&](int player) {
            TestUnit* unit = TestUnit::create(spot(), Integer3(1, 4, 1), pick(0, 9) != 0);
            ASSERT_NE(unit, nullptr);
            unit->alive = pick(0, 3) != 0;
            // Half of player 0's units become vehicles, and half of those have a driver, so modes
            // 0 and 3 meet both empty and manned ones.
            if (player == 0 && pick(0, 1) == 0) {
                unit->vehicleKind = true;
                unit->actor = false;
                if (pick(0, 1) == 0) unit->driver = EntityHandle{1, 1};
            }
            // This has to come before the owner is drawn, because giving a unit to a player sets
            // its player index. Afterwards a unit in squad 0 may carry any index from -1 to 5, and
            // both ends name no player.
            worldtest::give(*world, unit, player);
            // A vehicle's owner may be any side, or none.
            if (player == 0) unit->playerIndex = pick(-1, playerCount);
            units.push_back(unit);
        };
        for (int i = 0; i < 150; ++i) addUnit(pick(0, playerCount - 1));
        // Outside the table, but naming slots of members: their moves must not reach those slots.
        TestUnit strays[2];
        for (TestUnit& stray : strays) stray.initDefaults();

        for (int round = 0; round < 60; ++round) {
            // At most one edit a round, to one squad; picks from 7 to 9 edit nothing, so some
            // queries run on unchanged squads.
            SquadList& squad = world->players[static_cast<std::size_t>(pick(0, playerCount - 1))].squad;
            switch (pick(0, 9)) {
                case 0:
                    addUnit(pick(0, playerCount - 1));
                    break;
                case 1:
                    if (!squad.empty())
                        squad.erase(std::next(squad.begin(), pick(0, static_cast<int>(squad.size()) - 1)));
                    break;
                case 2:
                    if (!squad.empty())
                        squad.remove(*std::next(squad.begin(), pick(0, static_cast<int>(squad.size()) - 1)));
                    break;
                // This can list a unit twice or in a squad that is not its own. The length stays
                // the same, so a check of the squad's size alone would miss the change.
                case 3:
                    // A handle written through an iterator.
                    if (!squad.empty()) {
                        *std::next(squad.begin(), pick(0, static_cast<int>(squad.size()) - 1)) =
                            units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))]->getHandle();
                    }
                    break;
                case 4: {
                    // A member deleted from the table: its handle goes stale.
                    TestUnit* gone = units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))];
                    // The squads are left alone, so they go on listing the old handle, which must
                    // not find the newcomer that takes the slot.
                    if (gone->getHandle().index != 0) {
                        const std::uint16_t slot = gone->getHandle().index;
                        gone->detachFromMap();
                        world->releaseEntitySlot(gone);
                        // The unit leaves this list before anything else is picked from it, or a
                        // later move or query would use a freed one.
                        units.erase(std::find(units.begin(), units.end(), gone));
                        // The freed slot is the first taken: a new member arrives in it elsewhere.
                        addUnit(pick(0, playerCount - 1));
                        EXPECT_EQ(units.back()->getHandle().index, slot);
                    }
                    break;
                }
                // The same members in another order: the results must follow the new order, and
                // among equal distances the nearest may change.
                case 5: {
                    std::vector<EntityHandle> order(squad.begin(), squad.end());
                    std::shuffle(order.begin(), order.end(), random);
                    squad.assign(order.begin(), order.end());
                    break;
                }
                case 6:
                    // Depending on the number drawn, the handle names slot 0, a live unit that may
                    // already be listed elsewhere, or nobody. Placed at the front, it also shifts
                    // every other member.
                    squad.insert(squad.begin(), EntityHandle{static_cast<std::uint16_t>(pick(0, 300)), 1});
                    break;
                default:
                    break;
            }
            // Members move, die and come back between queries.
            for (int n = 0; n < 10 && !units.empty(); ++n) {
                TestUnit* unit = units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))];
                // The two ways of moving a unit both have to update the table's copy. Changing
                // alive leaves squads and positions as they are, so a query has to ask for it
                // afresh.
                switch (pick(0, 2)) {
                    case 0:
                        unit->setWorldPosition(spot());
                        break;
                    case 1:
                        unit->placeAtPoint(spot());
                        break;
                    default:
                        unit->alive = !unit->alive;
                        break;
                }
            }
            // Each stray takes over the slot index of a random member and then moves. If the move
            // wrote by index alone, the member's copy in the table would be wrong.
            for (TestUnit& stray : strays) {
                if (!units.empty()) {
                    const int member = pick(0, static_cast<int>(units.size()) - 1);
                    stray.tileId = units[static_cast<std::size_t>(member)]->getHandle().index;
                }
                stray.setWorldPosition(spot());
            }
            // Checked before the queries, so that a wrong copy is reported as such and not as a
            // wrong answer.
            ASSERT_EQ(worldtest::staleSlotPosition(*world), "") << "seed " << seed << " round " << round;
            for (int q = 0; q < 12 && !units.empty(); ++q) {
                TestUnit* asker = units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))];
                const Vector3 centre = pick(0, 1) == 0 ? asker->worldPosition() : spot();
                const float radii[] = {0.0f, 0.5f, 3.0f, 7.25f, 20.0f};
                const float radius = radii[pick(0, 4)];
                const auto aliveOnly = static_cast<std::uint8_t>(pick(0, 1));
                // Mode 5 is unknown: only members of squad 0 that are not vehicles can be found in
                // it.
                const int mode = pick(0, 5);
                const NearbyEntityQuery query(asker->getHandle(), centre, radius, aliveOnly, mode);
                const PlainNearby listed = listedNearby(*world, asker->getHandle(), centre, radius, aliveOnly, mode);
                ASSERT_EQ(query.results, listed.results) << "seed " << seed << " round " << round << " mode " << mode;
                ASSERT_EQ(query.nearest, listed.nearest) << "seed " << seed << " round " << round << " mode " << mode;
            }
        }
    }
}

// Crowds spread far along x, as in a big mission: the query reads only the
// members its filing by x puts within reach, and those that may be nearest.
// Members step a little (within the drift the filing allows) and jump far,
// some to positions that are no number or lie past the filing's range, slots
// are freed and taken again, squads change: every answer must be the
// node-by-node walk's.
TEST(NearbyQueryRandomTest, theFilingByXAnswersAsTheWholeWalkOverWideCrowds) {
    for (std::uint32_t seed = 11; seed <= 13; ++seed) {
        ScopedWorld world;
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const int playerCount = 4;
        worldtest::makePlayers(*world, playerCount, {1});
        world->resetRelations();
        for (int p = 1; p < playerCount; ++p) {
            world->players[static_cast<std::size_t>(p)].info.team = pick(0, 1);
            for (int q = 0; q < playerCount; ++q) {
                // Relations of -10, 0 or 10. The 0 separates mode 0, which needs less than 0, from
                // mode 3, which also takes 0.
                if (p != q) world->setRelation(static_cast<std::int8_t>(pick(-1, 1) * 10), p, q);
            }
        }
        const auto spot = [&]() {
            // Clusters far apart on x, some members on the same spot.
            if (pick(0, 9) == 0) return Vector3(500.0f, 0.0f, 20.0f);
            // Six clusters, each 100 wide, start 300 apart: the first covers x from 0 to 100, the
            // last from 1500 to 1600. Most members are then far out of reach of any one query.
            return Vector3(static_cast<float>(pick(0, 5) * 600 + pick(0, 200)) * 0.5f, 0.0f,
                           static_cast<float>(pick(0, 160)) * 0.25f);
        };
        std::vector<TestUnit*> units;
        const auto addUnit = [&](int player) {
            TestUnit* unit = TestUnit::create(spot(), Integer3(1, 4, 1), pick(0, 19) != 0);
            ASSERT_NE(unit, nullptr);
            unit->alive = pick(0, 4) != 0;
            if (player == 0 && pick(0, 1) == 0) {
                unit->vehicleKind = true;
                unit->actor = false;
            }
            worldtest::give(*world, unit, player);
            units.push_back(unit);
        };
        for (int i = 0; i < 300; ++i) addUnit(pick(0, playerCount - 1));
        // Taken after the crowd is made, so the bounds at the end cover only the rounds.
        const std::uint64_t filingsBefore = world->nearbyFilings;
        for (int round = 0; round < 80; ++round) {
            SquadList& squad = world->players[static_cast<std::size_t>(pick(0, playerCount - 1))].squad;
            switch (pick(0, 11)) {
                case 0:
                    addUnit(pick(0, playerCount - 1));
                    break;
                case 1:
                    if (!squad.empty())
                        squad.erase(std::next(squad.begin(), pick(0, static_cast<int>(squad.size()) - 1)));
                    break;
                // The squad keeps the old handle while the slot gets a new occupant at another x,
                // so a place remembered by slot would be wrong.
                case 2: {
                    // Freed, and the slot taken by a newcomer somewhere else.
                    TestUnit* gone = units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))];
                    gone->detachFromMap();
                    world->releaseEntitySlot(gone);
                    units.erase(std::find(units.begin(), units.end(), gone));
                    addUnit(pick(0, playerCount - 1));
                    break;
                }
                case 3:
                    // A handle that names a slot's next occupant.
                    squad.push_back(EntityHandle{static_cast<std::uint16_t>(pick(1, 320)), 2});
                    break;
                default:
                    break;
            }
            // Most moves are small steps; a few jump far, to no number or past the filing's range.
            for (int n = 0; n < 30; ++n) {
                TestUnit* unit = units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))];
                Vector3 at = unit->worldPosition();
                // Seventeen in twenty are steps of at most 2 along each axis. A unit whose x is no
                // number stays that way through such steps, until a jump gives it a new spot.
                switch (pick(0, 19)) {
                    case 0:
                        at = spot();
                        break;
                    case 1:
                        // A distance that is no number fails every comparison, so such a member is
                        // never the nearest and lies within no radius, but a radius of 0 still
                        // lists it. The filing must keep it for that case.
                        at.x = pick(0, 1) == 0 ? NAN : 3.0e7f;
                        break;
                    case 2:
                        at = spot();
                        unit->placeAtPoint(at);
                        // The unit has been placed already, so the common call after the switch is
                        // skipped.
                        continue;
                    default:
                        at.x += static_cast<float>(pick(-8, 8)) * 0.25f;
                        at.z += static_cast<float>(pick(-8, 8)) * 0.25f;
                        break;
                }
                unit->setWorldPosition(at);
            }
            ASSERT_EQ(worldtest::staleSlotPosition(*world), "") << "seed " << seed << " round " << round;
            for (int q = 0; q < 15; ++q) {
                TestUnit* asker = units[static_cast<std::size_t>(pick(0, static_cast<int>(units.size()) - 1))];
                // Two in three queries are centred on the asker, so the centre itself may be no
                // number or far out of range.
                const Vector3 centre = pick(0, 2) != 0 ? asker->worldPosition() : spot();
                const float radii[] = {0.0f, 0.25f, 3.0f, 12.5f, 40.0f, 400.0f};
                // The widest radius, 400, reaches from one cluster into the next, and 0 takes in
                // everyone, so the filing is also tried where it can leave out little or nothing.
                const float radius = radii[pick(0, 5)];
                const auto aliveOnly = static_cast<std::uint8_t>(pick(0, 1));
                const int mode = pick(0, 4);
                const NearbyEntityQuery query(asker->getHandle(), centre, radius, aliveOnly, mode);
                const PlainNearby listed = listedNearby(*world, asker->getHandle(), centre, radius, aliveOnly, mode);
                ASSERT_EQ(query.results, listed.results) << "seed " << seed << " round " << round << " mode " << mode;
                ASSERT_EQ(query.nearest, listed.nearest) << "seed " << seed << " round " << round << " mode " << mode;
                // The query's own whole walk answers alike.
                world->fileNearby = false;
                // A third answer to the same question: if it differs from the filed one, the fault
                // is in the filing, not in the rules that the list walk spells out.
                const NearbyEntityQuery whole(asker->getHandle(), centre, radius, aliveOnly, mode);
                world->fileNearby = true;
                ASSERT_EQ(whole.results, query.results);
                ASSERT_EQ(whole.nearest, query.nearest);
            }
        }
        // Drifts and squad changes refiled the sides many times, and not at every query.
        EXPECT_GT(world->nearbyFilings - filingsBefore, 20u) << "seed " << seed;
        // 80 rounds of 15 queries make 1200, so the filings must stay below one for each query. A
        // filing redone every time would give right answers and fail here.
        EXPECT_LT(world->nearbyFilings - filingsBefore, 80u * 15u) << "seed " << seed;
    }
}

}  // namespace
