// Entity construction, scheduling of think and timers, removal (immediate,
// deferred, cascading over attachments), the per-entity random sequence and
// the operations of the base class that have behaviour of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/map/MapSearch.h"
#include "game/entity/Entity.h"
#include "game/entity/tests/StringText.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using entitytest::text;
using worldtest::CountingEntity;
using worldtest::ScopedWorld;

// GoogleTest builds a new fixture for each test, so the world starts empty every time. The tests
// lean on that: they expect exact entity counts, and table indexes counted up from 1.
class EntityLifecycleTest : public ::testing::Test {
protected:
    // TearDown runs before the fixture's members are destroyed, so the text queue is emptied while
    // the world still exists.
    void TearDown() override { clearEntityTextQueueForTests(); }

    /// Links the entity into the map under a 4 x 4 box at (x, z).
    void place(Entity& e, std::int32_t x, std::int32_t z) {
        // The corners are written by hand because moveObject is given only the box. Both cover the
        // same ground, for instance 100 to 104 on x and z for place(e, 100, 100), but farCorner is
        // 4 high and the box 1.
        e.position = Integer3{x, 0, z};
        e.farCorner = Integer3{x + 4, 4, z + 4};
        world->map.moveObject(&e, Box3(x, 0, z, x + 4, 1, z + 4));
    }

    ScopedWorld world;
};

TEST_F(EntityLifecycleTest, classTypeMakesRegisteredAndUnregisteredEntities) {
    Entity::ClassType& type = Entity::classType();
    EXPECT_EQ(text(type.getClassName()), "Entity");
    EXPECT_EQ(type.getClassFlags(), 0);
    // An entity created with false stays out of the world's table: index 0, a null handle, and no
    // change in the count. The test therefore has to delete it itself.
    Entity* loose = type.create(false);
    EXPECT_EQ(loose->tileId, 0);
    EXPECT_TRUE(loose->getHandle().isNull());
    EXPECT_EQ(world->countEntities(), 0);
    loose->destroyAndDelete(Entity::kFreeMemory);

    Entity* registered = type.create(true);
    // The first registered entity gets index 1, so 0 can stand for an entity that has no slot.
    EXPECT_EQ(registered->tileId, 1);
    EXPECT_EQ(registered->getHandle().peek(), registered);
    EXPECT_EQ(&registered->getClassType(), &type);
    EXPECT_EQ(text(registered->className), "Entity");
}

TEST_F(EntityLifecycleTest, ownHandleIsValidAtOnceSoAnEarlyRemovalDeletes) {
    int destroyed = 0;
    CountingEntity* e = CountingEntity::create();
    e->destroyed = &destroyed;
    // Removal has two steps. This call marks the entity deleted, and the flush below runs the
    // destruction that raises the counter. In between, the pointer may still be read.
    e->remove();
    EXPECT_TRUE(e->deleted);
    world->flushDeletedEntities();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(world->countEntities(), 0);
}

TEST_F(EntityLifecycleTest, thinkRunsWhenDueAndOnlyThen) {
    CountingEntity* due = CountingEntity::create();
    CountingEntity* later = CountingEntity::create();
    CountingEntity* never = CountingEntity::create();
    // The due time is inclusive: 0.35 against a tick time of 0.35 runs think, while 0.42 has to
    // wait. The third entity keeps the default of 0, which means that no think is scheduled.
    world->nextTickTime = 0.35f;
    due->nextEngineThink = 0.35f;
    later->nextEngineThink = 0.42f;
    world->tick();
    EXPECT_EQ(due->thinks, 1);
    EXPECT_EQ(due->nextEngineThink, 0.0f) << "cleared before think, which reschedules itself";
    EXPECT_EQ(later->thinks, 0);
    EXPECT_EQ(never->thinks, 0);
    world->tick();
    EXPECT_EQ(due->thinks, 1) << "not rescheduled";
}

TEST_F(EntityLifecycleTest, timerFiresEveryTickUntilTheClassMovesIt) {
    CountingEntity* keeps = CountingEntity::create();
    CountingEntity* clears = CountingEntity::create();
    CountingEntity* future = CountingEntity::create();
    // With the clock at 500, the times 500 and 499 are due and 501 is not. A timer that is due
    // stays due, so the first entity fires on all three ticks.
    world->gameClock = 500;
    keeps->nextGameThink = 500;
    clears->nextGameThink = 499;
    // This entity gives up its time when it fires, so the first of the three ticks is the only one
    // that counts for it.
    clears->clearTimer = true;
    future->nextGameThink = 501;
    for (int i = 0; i < 3; ++i) world->tick();
    EXPECT_EQ(keeps->timers, 3);
    EXPECT_EQ(clears->timers, 1);
    EXPECT_EQ(future->timers, 0);
}

TEST_F(EntityLifecycleTest, deferredRemovalHappensAtTheNextTickWhetherOrNotTheMapShowsTheEntity) {
    // The drawing marks what it shows; a replay draws nothing. Both must lose the entity at the same tick.
    for (const std::uint8_t shown : {std::uint8_t{0}, MapObject::kVisible}) {
        SCOPED_TRACE(shown != 0 ? "drawn" : "not drawn");
        CountingEntity* e = CountingEntity::create();
        // The handle is taken first because the tick below destroys the entity. After that the
        // pointer must not be used, but the handle can still be asked.
        const EntityHandle handle = e->getHandle();
        e->mapFlags = shown;
        e->removeDeferred();
        EXPECT_EQ(handle.peek(), e) << "not before the tick";
        world->tick();
        // A handle whose entity is gone resolves to the world's null entity and not to nullptr, so
        // staleness is tested by comparing with getNullEntity.
        EXPECT_EQ(handle.peek(), world->getNullEntity());
        EXPECT_EQ(world->countEntities(), 0);
    }
}

TEST_F(EntityLifecycleTest, deferredRemovalInMultiplayerIsImmediate) {
    world->multiplayer = 1;
    CountingEntity* e = CountingEntity::create();
    const EntityHandle handle = e->getHandle();
    e->mapFlags = MapObject::kVisible;
    // No tick follows. The call that waits for the next tick in single player has to mark the
    // entity deleted and make its handle stale before it returns.
    e->removeDeferred();
    EXPECT_TRUE(e->deleted);
    EXPECT_EQ(handle.peek(), world->getNullEntity());
}

TEST_F(EntityLifecycleTest, expiringWithoutOverrideRemovesDeferred) {
    CountingEntity* e = CountingEntity::create();
    e->onExpired();
    // The default reaction to expiry raises doFadeDest and leaves the entity alive for now, so
    // code that runs after onExpired can still use it.
    EXPECT_TRUE(e->doFadeDest);
    EXPECT_FALSE(e->deleted);
}

TEST_F(EntityLifecycleTest, removalCascadesToAttachedEntitiesAndEndsOnCycles) {
    int destroyed = 0;
    CountingEntity* actor = CountingEntity::create();
    CountingEntity* brain = CountingEntity::create();
    CountingEntity* item = CountingEntity::create();
    // All three share one counter, so a count of 2 after the flush means that the actor and the
    // brain went and the item stayed.
    for (CountingEntity* e : {actor, brain, item}) e->destroyed = &destroyed;
    // A character and its brain point at each other; the brain also holds an item.
    actor->attached = brain->getHandle();
    // This closes the ring actor, brain, actor. The cascade has to stop at an entity that is
    // already deleted, or it would go round without end; two pending deletions show that each was
    // queued once.
    brain->attached = actor->getHandle();
    item->attached = brain->getHandle();
    const EntityHandle brainHandle = brain->getHandle();
    const EntityHandle itemHandle = item->getHandle();
    // Only the actor is put on the map, so that the isOnMap check below shows removal unlinking it
    // before the flush.
    place(*actor, 10, 10);

    actor->remove();
    EXPECT_TRUE(actor->deleted);
    EXPECT_TRUE(brain->deleted);
    EXPECT_FALSE(item->deleted) << "attachment is one-way: the item is attached to the brain, not the reverse";
    EXPECT_EQ(brainHandle.peek(), world->getNullEntity()) << "stale in the same tick";
    EXPECT_FALSE(actor->isOnMap());
    EXPECT_EQ(destroyed, 0) << "destroyed only at the flush";
    EXPECT_EQ(world->pendingDeletionCount(), 2u);
    world->flushDeletedEntities();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(itemHandle.peek(), item);
    item->destroyed = nullptr;  // the item outlives this counter
}

TEST_F(EntityLifecycleTest, removingTwiceQueuesOnce) {
    CountingEntity* e = CountingEntity::create();
    e->remove();
    e->remove();
    // Removal by either route must add nothing once the entity is queued. A second entry would
    // have the flush destroy the same entity twice.
    e->removeNow(String("explode"));
    EXPECT_EQ(world->pendingDeletionCount(), 1u);
}

TEST_F(EntityLifecycleTest, startIndexesTheTagAndRemovalDropsIt) {
    CountingEntity* e = CountingEntity::create();
    e->tagName = "guard";
    // start files the entity under the tag it has at that moment, so the tag is set first.
    e->start();
    EntityHandleList found;
    world->tagIndex.findAll(String("guard"), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], e->getHandle());
    e->remove();
    // The list still holds the entry from the first search. It has to come back empty, so findAll
    // must replace the old contents and not add to them.
    world->tagIndex.findAll(String("guard"), found);
    EXPECT_TRUE(found.empty());
}

TEST_F(EntityLifecycleTest, anEditedTagNameRowMovesTheEntityInTheTagIndex) {
    CountingEntity* e = CountingEntity::create();
    e->tagName = "guard";
    e->start();
    const auto filedUnder = [this](const char* tag) {
        EntityHandleList found;
        world->tagIndex.findAll(String(tag), found);
        return found;
    };
    // The rows are described afresh for each kind of editor, and the tag row is looked up again,
    // so its position may differ between the two. The last rename of a pass restores "guard",
    // which gives the second pass the same start.
    for (const bool levelEditor : {false, true}) {
        std::vector<ToolBarParam> rows;
        e->describe(rows, levelEditor);
        // Stays -1 when no row carries the label, and the assertion below then ends the test
        // before the value is used as an index.
        std::int32_t tagRow = -1;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (text(rows[i].label) == "Tag Name") tagRow = static_cast<std::int32_t>(i);
        ASSERT_GE(tagRow, 0) << levelEditor;
        // Renamed, emptied, then named again: filed under the current name only.
        for (const char* tag : {"sentry", "", "guard"}) {
            // Each edit starts from a copy of the described row, so only the text differs from
            // what the entity reported.
            ToolBarParam edited = rows[static_cast<std::size_t>(tagRow)];
            edited.text = tag;
            ToolBarParam previous;
            e->applyProperty(tagRow, edited, previous, levelEditor);
            // Both tags are searched after each edit. After "sentry", the entity must be found
            // once under "sentry" and no longer under "guard"; an entry left behind would show up
            // in the second check.
            for (const char* other : {"guard", "sentry"}) {
                const EntityHandleList found = filedUnder(other);
                if (std::string(other) == tag) {
                    ASSERT_EQ(found.size(), 1u) << other;
                    EXPECT_EQ(found[0], e->getHandle());
                } else {
                    EXPECT_TRUE(found.empty()) << other << " after " << tag;
                }
            }
        }
    }
    e->remove();
}

TEST_F(EntityLifecycleTest, startTellsALinkedTrapWhoCarriesItsTrigger) {
    struct Trap : CountingEntity {
        void linkTrigger(EntityHandle first, EntityHandle carrier, std::int32_t value) override {
            linkedFirst = first;
            linkedCarrier = carrier;
            linkedValue = value;
        }
        // The starting values differ from what the call should deliver: a handle that is not null,
        // and -1 below. Reading null and 0 afterwards proves that linkTrigger really ran.
        EntityHandle linkedFirst{9, 9};
        EntityHandle linkedCarrier;
        std::int32_t linkedValue = -1;
    };
    auto* trap = new Trap();
    // This local class is made with plain new, so the test takes both steps itself: defaults
    // first, then registration, which gives the trap the handle used for the link.
    trap->initDefaults();
    ASSERT_TRUE(world->registerEntity(trap));
    CountingEntity* carrier = CountingEntity::create();
    // The link has to be in place before start, because start is what reports the carrier to the
    // linked trap.
    carrier->setTrapLink(trap->getHandle());
    carrier->start();
    EXPECT_TRUE(trap->linkedFirst.isNull());
    EXPECT_EQ(trap->linkedCarrier, carrier->getHandle());
    EXPECT_EQ(trap->linkedValue, 0);
}

TEST_F(EntityLifecycleTest, randomSequenceDependsOnlyOnTableIndexAndCalls) {
    Entity* entities[5];
    // Five registrations in an empty world give the indexes 1 to 5, so entities[2] has index 3 and
    // entities[4] has index 5.
    for (Entity*& e : entities) e = Entity::createRegistered();
    Entity& third = *entities[2];
    Entity& fifth = *entities[4];
    ASSERT_EQ(third.tileId, 3);
    ASSERT_EQ(fifth.tileId, 5);
    // The first request yields the table index, 3 and 5, and the second yields 6 and 10. The calls
    // are interleaved to show that one entity's requests do not move the other's sequence.
    EXPECT_EQ(third.getRandom().seed, 3u);
    EXPECT_EQ(fifth.getRandom().seed, 5u);
    EXPECT_EQ(third.getRandom().seed, 6u);
    EXPECT_EQ(fifth.getRandom().seed, 10u);
    // Entities share the world's single generator, and each request reseeds it. A reference kept
    // from one entity therefore changes its sequence as soon as another entity asks.
    EXPECT_EQ(&third.getRandom(), &world->getRandom());
}

TEST_F(EntityLifecycleTest, destroyTouchingRemovesOtherEntitiesInTheBox) {
    CountingEntity* bomb = CountingEntity::create();
    CountingEntity* near = CountingEntity::create();
    CountingEntity* far = CountingEntity::create();
    place(*bomb, 100, 100);
    place(*far, 300, 300);
    // At this point the second entity exists but has no place on the map, and the third is 200
    // units away, so the search finds nothing but the bomb itself, which it must skip.
    bomb->destroyTouching();
    EXPECT_FALSE(bomb->deleted);
    EXPECT_FALSE(far->deleted);
    EXPECT_EQ(world->pendingDeletionCount(), 0u) << "touches nothing: nothing changes";
    // Covers 102 to 106 on both axes and so overlaps the bomb's 100 to 104.
    place(*near, 102, 102);
    bomb->destroyTouching();
    EXPECT_TRUE(near->deleted);
    EXPECT_FALSE(bomb->deleted);
    EXPECT_FALSE(far->deleted);
}

TEST_F(EntityLifecycleTest, destroyedEntityLeavesTheMap) {
    CountingEntity* e = CountingEntity::create();
    place(*e, 40, 40);
    ASSERT_TRUE(e->isOnMap());
    ASSERT_EQ(e->map, &world->map);
    // Destroyed without removal (the table's teardown does this): the map
    // must not list it any more.
    world->releaseEntitySlot(e);
    ListCollision search;
    // The entity is gone by now, so only the map may be asked. This box takes in the old footprint
    // at 40 to 44, so an entry left behind would appear in the results.
    search.setBox(Box3(0, 0, 0, 512, 256, 512));
    world->map.runSearch(search);
    EXPECT_TRUE(search.results.empty());
}

TEST_F(EntityLifecycleTest, markReachableFollowsAttachments) {
    CountingEntity* a = CountingEntity::create();
    CountingEntity* b = CountingEntity::create();
    CountingEntity* c = CountingEntity::create();
    a->attached = b->getHandle();
    b->attached = a->getHandle();
    // The two entities point at each other, so the walk has to end at one that is already marked.
    // The third is attached to nothing and stays unmarked.
    a->markReachable();
    EXPECT_TRUE(a->reachable);
    EXPECT_TRUE(b->reachable);
    EXPECT_FALSE(c->reachable);
    EXPECT_TRUE(a->isAttached(b->getHandle()));
    EXPECT_FALSE(a->isAttached(c->getHandle()));
    EXPECT_FALSE(a->isAttached(EntityHandle()));
}

// ---- Defaults with behaviour of their own ---------------------------------------

TEST_F(EntityLifecycleTest, brokenFlagTurnsOnceEachWay) {
    Entity* e = Entity::createRegistered();
    // The return value tells whether the state changed, not what it is: repairing an intact item
    // and breaking a broken one both give false.
    EXPECT_FALSE(e->repairItem());
    EXPECT_FALSE(e->isBroken());
    EXPECT_TRUE(e->breakItem());
    EXPECT_FALSE(e->breakItem());
    EXPECT_TRUE(e->isBroken());
    EXPECT_TRUE(e->repairItem());
    EXPECT_FALSE(e->isBroken());
}

TEST_F(EntityLifecycleTest, namesAndVerb) {
    Entity* e = Entity::createRegistered();
    e->displayName = "Crate";
    e->setCustomName(String("Old crate"));
    EXPECT_EQ(text(e->getCustomName()), "Old crate");
    EXPECT_EQ(text(e->getDisplayName()), "Crate");
    // The verb comes from the display name even though a custom name is set. Setting the custom
    // name leaves the display name as it was.
    EXPECT_EQ(text(e->getUseVerb()), "Crate");
    // The comparison is case-sensitive: "None" is accepted and "none" is not.
    EXPECT_TRUE(e->isSkillItemFor(String("None")));
    EXPECT_FALSE(e->isSkillItemFor(String("none")));
    EXPECT_FALSE(e->isSkillItemFor(String("lockpick")));
}

TEST_F(EntityLifecycleTest, sexNameFollowsTheSexTests) {
    CountingEntity* e = CountingEntity::create();
    EXPECT_EQ(text(e->getSexName()), "Thing");
    e->female = true;
    EXPECT_EQ(text(e->getSexName()), "Female");
    // The female flag is still set here, so this also fixes the order of the tests: male is asked
    // first.
    e->male = true;
    EXPECT_EQ(text(e->getSexName()), "Male");
}

TEST_F(EntityLifecycleTest, itemOwnershipCombinesTheTwoTests) {
    CountingEntity* e = CountingEntity::create();
    EXPECT_TRUE(e->possessesItemNamed(String("key")));
    EXPECT_FALSE(e->possessesItemNamed(String("gun")));
    EXPECT_TRUE(e->ownsItem(EntityHandle{1, 0}));
    EXPECT_FALSE(e->ownsItem(EntityHandle()));
}

TEST_F(EntityLifecycleTest, unitDirectionIsTheThirdOrientationRowOfTheNamedEntity) {
    Entity* controller = Entity::createRegistered();
    Entity* unit = Entity::createRegistered();
    // A quarter turn moves the third row away from (0, 0, 1). Without it, the unit's direction
    // would equal the one a stale handle gives, and the two checks below could not be told apart.
    unit->orientation.setRotationY(1.5707964f);
    const Vector3 expected = unit->orientation.row(2);
    EXPECT_EQ(controller->getUnitDirection(unit->getHandle()), expected);
    EXPECT_EQ(controller->getUnitDirection(EntityHandle{unit->tileId, 77}), Vector3(0.0f, 0.0f, 1.0f))
        << "a stale handle names the null entity";
    unit->setWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(unit->getPosition(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(EntityLifecycleTest, handingAnInventoryToTheBaseDestroysIt) {
    testsupport::WarningCapture warnings;
    Entity* e = Entity::createRegistered();
    Entity* inventory = Entity::createRegistered();
    Entity* barter = Entity::createRegistered();
    // The base class has nowhere to keep an inventory, so it removes whatever it is handed and
    // warns, once for each of the two setters. The getter goes on returning null.
    e->setInventoryHandle(inventory->getHandle());
    e->setBarterInventoryHandle(barter->getHandle());
    EXPECT_TRUE(inventory->deleted);
    EXPECT_TRUE(barter->deleted);
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.contains("destroying inv"));
    EXPECT_TRUE(e->getInventoryHandle().isNull());
}

TEST_F(EntityLifecycleTest, trapLinkResolvesAndClearsWhenStale) {
    CountingEntity* carrier = CountingEntity::create();
    CountingEntity* trap = CountingEntity::create();
    trap->trap = true;
    EXPECT_FALSE(carrier->isLinkedToTrap());
    EXPECT_TRUE(carrier->setTrapLink(trap->getHandle()));
    EXPECT_TRUE(carrier->isLinkedToTrap());
    trap->remove();
    // This query also writes: finding the link stale, it clears trapLink. The next check depends
    // on the query having run first.
    EXPECT_FALSE(carrier->isLinkedToTrap());
    EXPECT_TRUE(carrier->trapLink.isNull()) << "a stale link is cleared";
    carrier->setTrapLink(CountingEntity::create()->getHandle());
    carrier->deleted = true;
    EXPECT_FALSE(carrier->isLinkedToTrap());
    // The flag was set by hand with no removal queued, so it is put back before the world is torn
    // down.
    carrier->deleted = false;
}

TEST_F(EntityLifecycleTest, onMapAndAttachedFollowTheFootprintAndLiveSlots) {
    Entity* e = Entity::createRegistered();
    Entity* other = Entity::createRegistered();
    EXPECT_FALSE(e->isOnMap());
    place(*e, 8, 8);
    EXPECT_TRUE(e->isOnMap());
    EntityHandleList list;
    e->collectAttached(list);
    EXPECT_TRUE(list.empty());
    e->setAttached(other->getHandle());
    e->collectAttached(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], other->getHandle());
    other->remove();
    // The list still holds the handle from the previous call. Emptying it makes sure that the
    // check sees only what this call collects.
    list.clear();
    e->collectAttached(list);
    EXPECT_TRUE(list.empty()) << "a stale attachment is not collected";
}

TEST_F(EntityLifecycleTest, initDefaultsUnlinksAndResetsTheEntity) {
    Entity* e = Entity::createRegistered();
    place(*e, 20, 20);
    // Every field gets a value unlike its default, so that a field missed by the reset would show.
    e->nextEngineThink = 3.0f;
    e->nextGameThink = 77;
    e->seed = 12;
    e->doFadeDest = true;
    e->broken = true;
    e->sequenceDelay = 5;
    e->initDefaults();
    EXPECT_FALSE(e->isOnMap());
    EXPECT_EQ(e->map, nullptr);
    EXPECT_EQ(e->nextEngineThink, 0.0f);
    EXPECT_EQ(e->nextGameThink, 0);
    EXPECT_EQ(e->seed, 0);
    EXPECT_FALSE(e->doFadeDest);
    EXPECT_FALSE(e->broken);
    // The default here is 66, not 0, so clearing the memory alone would not be enough.
    EXPECT_EQ(e->sequenceDelay, 66);
    EXPECT_EQ(e->getHandle().peek(), e) << "the own handle is recomputed";
}

}  // namespace
