/*
 * Checks how an actor registers as an entity class, holds items in slots, takes on a character
 * delta and survives an entity file. The fixture supplies a live world, and the tests set actor
 * fields directly, call one operation, then read back fields, handles and result codes. Removal is
 * completed by flushing the world's deleted entities, so the tests flush before they expect a
 * handle to look up as the null entity.
 */
#include <gtest/gtest.h>

#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"

namespace {

using persisttest::over;
using persisttest::written;

class ActorTest : public persisttest::PersistTest {
protected:
    Entity* makeItem() { return persisttest::Recorder::make(persisttest::Recorder::itemType()); }
};

TEST_F(ActorTest, registeredAsAPlaceableActorWithItsDefaults) {
    const std::int32_t index = findEntityClassIndex(String("Actor"));
    // Stops here on a failed lookup, because a negative index must not reach entityClassAt.
    ASSERT_GE(index, 0);
    EXPECT_EQ(entityClassAt(index)->getClassFlags(), Entity::ClassType::kPlaceable);
    auto* actor = dynamic_cast<Actor*>(entityClassAt(index)->create(true));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->className, "Actor");
    EXPECT_TRUE(actor->isActor());
    EXPECT_EQ(actor->getLevel(), 0);
    EXPECT_EQ(actor->getStartIndex(), -1);
    EXPECT_TRUE(actor->getCharacterData()->changes.empty());
    EXPECT_TRUE(actor->getHandItem(0).isNull());
    EXPECT_TRUE(actor->getHandItem(3).isNull());
    EXPECT_TRUE(actor->getInventory(false).empty());
    const EntityHandle item = makeItem()->getHandle();
    EXPECT_FALSE(actor->addToInventory(item, 1, 0).isNothing());
    EXPECT_EQ(actor->getInventory(false), EntityHandleList{item});
}

TEST_F(ActorTest, equipsAnItemIntoASlotDisplacingWhatItHeldAndNeverHoldsOneTwice) {
    Actor* actor = Actor::createRegistered();
    Entity* a = makeItem();
    Entity* b = makeItem();
    EXPECT_EQ(actor->equipItem(a->getHandle(), 1, 0).code, 0);
    EXPECT_EQ(actor->getHandItem(1), a->getHandle());
    // Slot 1 already holds a, so equipping b there succeeds and hands a back as the result's
    // subject.
    ActionResult displaced = actor->equipItem(b->getHandle(), 1, 0);
    EXPECT_EQ(displaced.code, 0);
    EXPECT_EQ(displaced.subject, a->getHandle());
    EXPECT_EQ(actor->getHandItem(1), b->getHandle());
    // The check covers the whole set of slots: b sits in slot 1, so slot 0 refuses it too.
    EXPECT_EQ(actor->equipItem(b->getHandle(), 0, 0).code, 4) << "already in a slot";
    // The valid slots are 0 to 2; 3 and -1 are the nearest values outside on either side.
    EXPECT_EQ(actor->equipItem(a->getHandle(), 3, 0).reason, "invalidSlot");
    EXPECT_EQ(actor->equipItem(a->getHandle(), -1, 0).reason, "invalidSlot");
    EXPECT_EQ(actor->equipItem(actor->getHandle(), 0, 0).code, 4);
    ASSERT_EQ(actor->equipItem(a->getHandle(), 0, 0).code, 0);
    EXPECT_TRUE(actor->isAttached(a->getHandle()));
    // Removing the actor takes what it holds with it.
    const EntityHandle item = a->getHandle();
    // The handle was copied out first, so the lookup after the flush does not have to go through
    // the entity pointer.
    actor->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(world->lookup(item), world->getNullEntity());
}

TEST_F(ActorTest, applyingADeltaNeedsTheRaceWordFirst) {
    Actor* actor = Actor::createRegistered();
    CharacterDelta delta;
    delta.raceName = "Brakka";
    delta.name = "Ash";
    // A name word alone is refused, and the refusal must leave the stored changes empty instead of
    // half applied.
    delta.changes = {packChangeWord(ChangeName, 0, 0)};
    EXPECT_FALSE(actor->applyCharacterDelta(delta, 0));
    EXPECT_TRUE(actor->getCharacterData()->changes.empty());
    // The race word goes in front. The accepted delta is then stored whole, with raceName landing
    // in itemType and name in customName.
    delta.changes.insert(delta.changes.begin(), packChangeWord(ChangeRace, 0, 0));
    EXPECT_TRUE(actor->applyCharacterDelta(delta, 0));
    EXPECT_EQ(actor->getCharacterData()->changes, delta.changes);
    EXPECT_EQ(actor->itemType, "Brakka");
    EXPECT_EQ(actor->customName, "Ash");
}

TEST_F(ActorTest, entityFilesKeepTheActorFieldsAndClearTheOverrideSlots) {
    Actor* actor = Actor::createRegistered();
    actor->level = 3;
    actor->rosterIndex = 2;
    Entity* held = makeItem();
    held->displayName = "held";
    Entity* waiting = makeItem();
    waiting->displayName = "waiting";
    actor->equipment.edit()[0] = held->getHandle();
    actor->equipmentOverride[2] = waiting->getHandle();
    actor->equipmentOverrideSet[2] = true;
    // ASSERT_TRUE inside the lambda returns from the lambda only, so a failed write would still
    // let the test run on with whatever bytes it has.
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, actor->getHandle())); });

    // A level argument of -1 keeps the stored level 3, while 0 or more replaces it: 7 gives 7.
    const struct {
        std::int32_t levelArgument;
        std::int32_t level;
    } cases[] = {{-1, 3}, {0, 0}, {7, 7}};
    for (const auto& c : cases) {
        BIStream in = over(bytes);
        auto* back = dynamic_cast<Actor*>(readEntityFile(in, String(), false, c.levelArgument).peek());
        ASSERT_NE(back, nullptr);
        // A placed character's "Level" is turned into experience at start.
        EXPECT_EQ(back->level, 0) << c.levelArgument;
        // Experience never maps below level 1, so the argument 0 reads back as 1, hence the max.
        EXPECT_EQ(levelForExperience(back->sheet.base.traits[Traits::Experience]), std::max(c.level, 1))
            << c.levelArgument;
        EXPECT_EQ(back->rosterIndex, 2);
        Entity* hand = back->getHandItem(0).peek();
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(hand->displayName, "held");
        EXPECT_FALSE(back->equipmentOverrideSet[2]);
        // The waiting item's removal takes effect at the flush; only then does its old override
        // handle find nothing.
        world->flushDeletedEntities();
        EXPECT_EQ(world->lookup(back->equipmentOverride[2]), world->getNullEntity());
    }
}

TEST_F(ActorTest, removingOverridesLeavesTheSlotItems) {
    Actor* actor = Actor::createRegistered();
    Entity* held = makeItem();
    Entity* waiting = makeItem();
    actor->equipment.edit()[1] = held->getHandle();
    actor->equipmentOverride[1] = waiting->getHandle();
    // Slots 0 and 2 are flagged without holding an override, so the removal must also cope with a
    // flag whose slot is empty.
    actor->equipmentOverrideSet = {true, true, true};
    actor->removeEquipmentOverrides();
    world->flushDeletedEntities();
    EXPECT_EQ(actor->equipmentOverrideSet, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(world->lookup(actor->equipmentOverride[1]), world->getNullEntity());
    EXPECT_EQ(world->lookup(actor->equipment[1]), held);
}

}  // namespace
