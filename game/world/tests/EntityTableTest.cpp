// The entity table: growth and its cap, slot reuse and serials, stale and
// out-of-range handles, the deletion queue, whole-table operations, queries
// and save numbers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using worldtest::CountingEntity;
using worldtest::ScopedWorld;

class EntityTableTest : public ::testing::Test {
protected:
    // The text queue is not part of the world, so it has to be emptied by hand or lines queued in
    // one test would reach the next.
    void TearDown() override { clearEntityTextQueueForTests(); }
    ScopedWorld world;
};

TEST_F(EntityTableTest, resetLeavesOnlyTheNullEntityInSlotZero) {
    ASSERT_EQ(world->table().size(), 1u);
    Entity* null = world->getNullEntity();
    EXPECT_EQ(world->table()[0].entity, null);
    EXPECT_EQ(world->table()[0].serial, 0);
    EXPECT_EQ(std::string(null->className.c_str()), "nullEntity");
    // The null entity counts as deleted, so loops that skip deleted entities skip it without a
    // test of their own.
    EXPECT_TRUE(null->deleted);
    EXPECT_EQ(world->countEntities(), 0);
    // A default handle is 0:0 and resolves to slot 0, which is why that slot must never go to a
    // real entity.
    EntityHandle none;
    EXPECT_EQ(none.resolve(), null);
}

TEST_F(EntityTableTest, slotZeroHoldsTheNullEntityInAWorldNeverResetAndAfterTheMissionEnds) {
    // The parameter must be the world that theWorld points at, because createRegistered takes no
    // world and uses the global.
    const auto firstRegistration = [](World& w) {
        Entity* first = Entity::createRegistered();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->tileId, 1);
        EXPECT_EQ(w.table()[0].entity, w.getNullEntity());
        EXPECT_EQ(EntityHandle().peek(), w.getNullEntity()) << "0:0 names no entity";
        // An entity in slot 0 could never be removed.
        first->remove();
        w.flushDeletedEntities();
        EXPECT_EQ(w.countEntities(), 0);
    };
    // Ending the mission empties the table completely, slot 0 included, so the next registration
    // has to put the null entity back before it hands out index 1.
    world->endMission();
    ASSERT_TRUE(world->table().empty());
    firstRegistration(*world);

    World* const previous = theWorld;
    {
        auto fresh = std::make_unique<World>();
        // This world was never reset, so its first registration must set up slot 0 by itself.
        theWorld = fresh.get();
        firstRegistration(*fresh);
        // Destroyed while theWorld still points at it, so entity code run by the destructor finds
        // its own world; the previous one is restored afterwards.
        fresh.reset();
    }
    theWorld = previous;
}

TEST_F(EntityTableTest, tableGrowsTo1000Then2000) {
    Entity* first = Entity::createRegistered();
    EXPECT_EQ(first->tileId, 1);
    // The first registration takes the table to 1000 slots at once. Slot 0 is reserved, so 999
    // entities fit before it must grow.
    EXPECT_EQ(world->table().size(), 1000u);
    for (int i = 2; i <= 999; ++i) Entity::createRegistered();
    EXPECT_EQ(world->table().size(), 1000u);
    // Indices 1 to 999 are taken, so this entity needs index 1000, the first beyond the table, and
    // causes the step to 2000.
    Entity* thousandth = Entity::createRegistered();
    EXPECT_EQ(thousandth->tileId, 1000);
    EXPECT_EQ(world->table().size(), 2000u);
    EXPECT_EQ(world->countEntities(), 1000);
}

// The free list works as a stack: a is released first and b second, so b's slot is handed out
// first. The third entity keeps slot 3 occupied, which makes 4 the next unused index once both
// freed slots are taken.
TEST_F(EntityTableTest, freedSlotsAreReusedLastInFirstOutWithTheSerialTwoHigher) {
    Entity* a = Entity::createRegistered();
    Entity* b = Entity::createRegistered();
    Entity::createRegistered();
    const EntityHandle oldA = a->getHandle();
    const EntityHandle oldB = b->getHandle();
    a->remove();
    b->remove();
    // The first increase makes existing handles stale at the request; the second, at the flush,
    // separates the slot's next user from its last. New handles therefore start at 2.
    EXPECT_EQ(world->table()[oldA.index].serial, 1) << "bumped by the request";
    world->flushDeletedEntities();
    EXPECT_EQ(world->table()[oldA.index].serial, 2) << "bumped again by the release";
    EXPECT_EQ(world->table()[oldB.index].serial, 2);
    Entity* reused = Entity::createRegistered();
    EXPECT_EQ(reused->tileId, oldB.index) << "the last freed slot first";
    EXPECT_EQ(reused->getHandle().serial, 2);
    EXPECT_EQ(Entity::createRegistered()->tileId, oldA.index);
    EXPECT_EQ(Entity::createRegistered()->tileId, 4);
}

TEST_F(EntityTableTest, staleAndOutOfRangeHandlesResolveToTheNullEntityAndClear) {
    Entity* e = Entity::createRegistered();
    Entity* null = world->getNullEntity();
    struct Case {
        const char* name;
        EntityHandle handle;
    };
    // The table has 1000 slots, so 1000 is the first index outside it. The free slot's serial of 0
    // does match, but the slot holds the null entity.
    const Case cases[] = {
        {"wrong serial", EntityHandle{e->tileId, 5}},
        {"free slot", EntityHandle{500, 0}},
        {"index past the table", EntityHandle{1000, 0}},
        {"largest index", EntityHandle{65535, 0}},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, because resolve() clears a handle that leads nowhere while peek()
        // leaves it as it was.
        EntityHandle h = c.handle;
        EXPECT_EQ(h.peek(), null) << c.name;
        EXPECT_FALSE(h.isNull()) << c.name << ": peek keeps the handle";
        EXPECT_EQ(h.resolve(), null) << c.name;
        EXPECT_TRUE(h.isNull()) << c.name << ": resolve clears it";
    }
    EntityHandle live = e->getHandle();
    EXPECT_EQ(live.deref(), e);
    EXPECT_FALSE(live.isNull());
}

// Removal has two stages: the request invalidates handles and lookups, and the flush destroys the
// object. Code still holding the pointer in between can finish its work with it.
TEST_F(EntityTableTest, handleIsStaleAtOnceButTheEntityLivesUntilTheFlush) {
    int destroyed = 0;
    CountingEntity* e = CountingEntity::create();
    e->destroyed = &destroyed;
    e->uniqueId = 42;
    EntityHandle taken = e->getHandle();
    EXPECT_EQ(world->findEntityById(42), taken);
    EntityHandle request = taken;
    world->queueEntityDeletion(request);
    // A repeated request must not queue the entity twice, or the flush would destroy it a second
    // time.
    world->queueEntityDeletion(request);
    EXPECT_EQ(world->pendingDeletionCount(), 1u);
    // This copy was not passed to the queue; it fails because the slot's serial has moved on.
    EXPECT_EQ(taken.peek(), world->getNullEntity());
    EXPECT_TRUE(world->findEntityById(42).isNull());
    EXPECT_EQ(destroyed, 0);
    world->flushDeletedEntities();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EntityTableTest, queueingTheNullEntityOrAStaleHandleDoesNothing) {
    EntityHandle none;
    world->queueEntityDeletion(none);
    // Slot 1 is taken by the next line with serial 0, so the handle names a live slot with the
    // wrong serial, and that entity must survive.
    EntityHandle stale{1, 9};
    Entity::createRegistered();
    world->queueEntityDeletion(stale);
    EXPECT_EQ(world->pendingDeletionCount(), 0u);
    // Neither a null pointer nor the null entity may free a slot; releasing the latter would put
    // slot 0 on the free list.
    world->releaseEntitySlot(nullptr);
    world->releaseEntitySlot(world->getNullEntity());
    EXPECT_EQ(world->countEntities(), 1);
}

TEST_F(EntityTableTest, flushedEntitiesBecomeTheNullEntityInTheMapsLists) {
    Entity* e = Entity::createRegistered();
    Entity* kept = Entity::createRegistered();
    // The map keeps plain pointers, so a destroyed entity would leave them dangling. Entries are
    // replaced in place, both of them for e, which keeps the list's length and order.
    world->map.objects() = {e, kept, e};
    e->remove();
    world->flushDeletedEntities();
    const std::vector<MapObjectCore*> expected{world->getNullEntity(), kept, world->getNullEntity()};
    EXPECT_EQ(world->map.objects(), expected);
}

TEST_F(EntityTableTest, tableStopsAtItsCapAndRefusesCleanly) {
    testsupport::WarningCapture warnings;
    std::size_t made = 0;
    while (Entity::createRegistered() != nullptr) ++made;
    // Slot 0 belongs to the null entity, so one entity fewer than the cap can be made.
    EXPECT_EQ(made, World::kMaxTableSize - 1);
    EXPECT_EQ(world->table().size(), World::kMaxTableSize);
    EXPECT_TRUE(warnings.contains("entity table full"));
    // A freed slot can be used again.
    EntityHandle last = world->handleOfSlot(World::kMaxTableSize - 1);
    last.resolve()->remove();
    world->flushDeletedEntities();
    Entity* again = Entity::createRegistered();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tileId, World::kMaxTableSize - 1);
}

// The entity lying on the map is expected at this point and goes quietly. The one never placed
// there is reported as a leak, and both are destroyed.
TEST_F(EntityTableTest, destroyAllEntitiesReportsLeaksAndEmptiesTheTable) {
    testsupport::WarningCapture warnings;
    int destroyed = 0;
    CountingEntity* placed = CountingEntity::create();
    CountingEntity* loose = CountingEntity::create();
    placed->destroyed = &destroyed;
    loose->destroyed = &destroyed;
    loose->className = "Crate";
    loose->displayName = "Old crate";
    placed->position = Integer3{8, 0, 8};
    placed->farCorner = Integer3{12, 4, 12};
    world->map.moveObject(placed, Box3(8, 0, 8, 12, 1, 12));
    world->destroyAllEntities();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(world->table().empty());
    ASSERT_EQ(warnings.count(), 1u);
    // The line gives the number of leaked entities, their class name and the display name.
    EXPECT_EQ(warnings.lines()[0], "game/world/world(1148): warning: Leak: 1 x <Crate> Old crate\n");
    // The table has no slots left at all, yet a handle still leads to the null entity.
    EXPECT_EQ((EntityHandle{1, 0}.peek()), world->getNullEntity());
}

TEST_F(EntityTableTest, queriesWalkTheTableInIndexOrder) {
    Entity* a = Entity::createRegistered();
    Entity* b = Entity::createRegistered();
    Entity* c = Entity::createRegistered();
    b->className = "Door";
    EntityHandleList all;
    world->collectAllEntities(all);
    EXPECT_EQ(all, (EntityHandleList{a->getHandle(), b->getHandle(), c->getHandle()}));
    // The comparison goes by class name: a and c share the default one, while b was renamed to
    // Door and is passed over.
    EXPECT_EQ(world->findNextEntityWithSameName(a->getHandle()), c->getHandle());
    EXPECT_EQ(world->findNextEntityWithSameName(c->getHandle()), a->getHandle()) << "wraps round";
    EXPECT_EQ(world->findNextEntityWithSameName(b->getHandle()), b->getHandle()) << "finds itself when alone";
}

TEST_F(EntityTableTest, tagNamesAreCollectedOnceRegardlessOfCase) {
    Entity::createRegistered()->tagName = "Guard";
    Entity::createRegistered()->tagName = "guard";
    Entity::createRegistered()->tagName = "door";
    // An entity without a tag adds no entry, so four entities yield two names. For Guard and guard
    // the spelling met first is kept.
    Entity::createRegistered();
    std::vector<String> tags;
    world->collectTagNames(tags);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(std::string(tags[0].c_str()), "Guard");
    EXPECT_EQ(std::string(tags[1].c_str()), "door");
}

// Unlike the collected tag names, the index tells "a" from "A". Adding the same pair twice stores
// it twice, and one remove takes out both.
TEST_F(EntityTableTest, tagIndexKeepsDuplicatesAndRemovesThemTogether) {
    const EntityHandle h{3, 1};
    world->tagIndex.add(String("a"), h);
    world->tagIndex.add(String("a"), h);
    world->tagIndex.add(String("A"), h);
    world->tagIndex.add(String(""), h);
    EntityHandleList found;
    world->tagIndex.findAll(String("a"), found);
    EXPECT_EQ(found.size(), 2u);
    world->tagIndex.remove(String("a"), h);
    // The list still holds two handles from the search before, so finding it empty also shows that
    // findAll replaces its contents instead of appending.
    world->tagIndex.findAll(String("a"), found);
    EXPECT_TRUE(found.empty());
    world->tagIndex.findAll(String("A"), found);
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(EntityTableTest, obstructionNeedsBothBitsOnAnotherObject) {
    Entity* e = Entity::createRegistered();
    Entity* blocker = Entity::createRegistered();
    // The entity spans heights 4 to 8 and the blocker 2 to 3, overlapping in x and z from 22 to
    // 24. They do not touch: the gap of 1 counts because obstruction looks up to 3 below the feet.
    e->position = Integer3{20, 4, 20};
    e->farCorner = Integer3{24, 8, 24};
    world->map.moveObject(e, Box3(20, 0, 20, 24, 1, 24));
    blocker->position = Integer3{22, 2, 22};
    blocker->farCorner = Integer3{26, 3, 26};
    world->map.moveObject(blocker, Box3(22, 0, 22, 26, 1, 26));
    EXPECT_FALSE(world->isEntityObstructed(e->getHandle()));
    // The flag alone does not block; the collision bit set afterwards is needed too.
    blocker->flags = 0x100;
    EXPECT_FALSE(world->isEntityObstructed(e->getHandle()));
    blocker->collisionFlags = 1;
    EXPECT_TRUE(world->isEntityObstructed(e->getHandle())) << "within 3 below the entity";
    // The roles are swapped: now the entity has both bits and the blocker has lost one, so a true
    // result could come only from the entity finding itself.
    e->flags = 0x100;
    e->collisionFlags = 1;
    blocker->flags = 0;
    EXPECT_FALSE(world->isEntityObstructed(e->getHandle())) << "the entity itself does not count";
}

// The exit grids of a map are floor tiles with the exit flag: standing on one
// passes, on a plain floor tile or one out of reach below does not.
TEST_F(EntityTableTest, anEntityStandingOnAnExitGridTileIsOnTheGrid) {
    Entity* e = Entity::createRegistered();
    // The feet are at height 10. A tile with its top at 10 touches them, while one with its top at
    // 4 is 6 below and out of reach.
    e->position = Integer3{20, 10, 20};
    e->farCorner = Integer3{24, 14, 24};
    world->map.moveObject(e, Box3(20, 0, 20, 24, 1, 24));
    const struct {
        const char* what;
        std::int32_t top;
        std::uint16_t flags;
        bool onGrid;
    } cases[] = {
        {"an exit grid under the feet", 10, TileFlag::kExit, true},
        {"a plain floor", 10, 0, false},
        {"an exit grid far below", 4, TileFlag::kExit, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapObjectCore* floor = maptest::placeTile(world->map, 1, {16, c.top - 1, 16}, {28, c.top, 28}, c.flags);
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(world->isEntityObstructed(e->getHandle()), c.onGrid);
        // The tile is taken off the map again, or the exit grid of the first case would still be
        // underfoot in the second.
        world->map.unlinkTile(floor);
    }
}

TEST_F(EntityTableTest, saveNumbersNameTheEntitiesReadInOrder) {
    Entity* a = Entity::createRegistered();
    Entity* b = Entity::createRegistered();
    // Handing out numbers for writing and filling the list for reading are separate: these two
    // calls do not shift the entries added below.
    EXPECT_EQ(world->nextStreamEntityId(), 1);
    EXPECT_EQ(world->nextStreamEntityId(), 2);
    // Fills entry 0, so the first real entity lands at 1, the same number that the first call for
    // writing returns.
    world->addStreamEntity(EntityHandle());
    world->addStreamEntity(a->getHandle());
    world->addStreamEntity(b->getHandle());
    // The serial does not match the entity's slot. The handle still uses up entry 3, stored as
    // null, so later entries would keep their numbers.
    world->addStreamEntity(EntityHandle{a->tileId, 99});
    EXPECT_TRUE(world->lookupStreamEntity(0).isNull()) << "entry 0 is never a reference";
    EXPECT_EQ(world->lookupStreamEntity(1), a->getHandle());
    EXPECT_EQ(world->lookupStreamEntity(2), b->getHandle());
    EXPECT_TRUE(world->lookupStreamEntity(3).isNull()) << "a stale handle was stored as 0";
    // Entries 0 to 3 exist, so 4 is just past the end; it and the negative number give a null
    // handle.
    EXPECT_TRUE(world->lookupStreamEntity(4).isNull());
    EXPECT_TRUE(world->lookupStreamEntity(-1).isNull());
}

}  // namespace
