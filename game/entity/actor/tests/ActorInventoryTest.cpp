// The actor's slots, inventory, moves to and from the ground, equip rules,
// reach and trap checks, with test-double items.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/usable/Inventory.h"
#include "tests/support/WarningCapture.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;
using itemtest::reportedKeys;
using itemtest::TestItem;

/// An inventory that refuses one item.
class RefusingInventory : public Inventory {
public:
    // The default ActionResult stands for a failed add, which the callers under test must notice
    // by its code. Every other item goes through the ordinary Inventory code, so merging, counting
    // and hooks behave as usual.
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override {
        if (item == refused) return ActionResult();
        return Inventory::addToInventory(item, count, option);
    }
    // Null until a test sets it, so the item can first be placed normally and be refused only from
    // then on.
    EntityHandle refused;
};

// Swaps the actor's inventory for a refusing one and returns it so that the test can choose the
// refused item. Call it before giving the actor anything to carry, because the previous inventory
// is removed and its contents are not moved over.
RefusingInventory* giveRefusingInventory(Actor* actor) {
    auto* holder = Entity::createOfClass<RefusingInventory>(Inventory::classType(), true);
    // The old inventory has to be removed while the actor's handle still leads to it; the next
    // line overwrites that handle. The resolved pointer is used unchecked, so the actor must
    // already own a live inventory.
    actor->inventory.edit().resolve()->remove();
    actor->inventory = holder->getHandle();
    return holder;
}

TEST_F(ActorItemsTest, slotsOutsideZeroToTwoAreRefusedAndNothingChanges) {
    LimbActor* actor = LimbActor::make();
    TestItem* item = TestItem::make();
    // The valid slots are 0, 1 and 2, so 3 and -1 are the nearest values outside on either side,
    // and 100 is far beyond. Each must be refused by the range check before it can be used as an
    // index.
    for (std::int32_t slot : {3, -1, 100}) {
        EntityHandle out;
        ActionResult put = actor->putInSlot(item->getHandle(), out, slot, 0);
        EXPECT_EQ(put.code, 1) << slot;
        EXPECT_EQ(put.reason, "invalidSlot") << slot;
        ActionResult removed = actor->removeFromSlot(slot, out);
        EXPECT_EQ(removed.reason, "invalidSlot") << slot;
        EXPECT_TRUE(actor->getHandItem(slot).isNull()) << slot;
    }
    // The item records its hook calls in order. An empty list shows that the slot was rejected
    // before the item was told anything, not equipped and then rolled back.
    EXPECT_TRUE(item->hooks.empty());
    EXPECT_FALSE(actor->isEquipped(item->getHandle()));
}

TEST_F(ActorItemsTest, armourTheActorMayNotWearIsRefusedAndTheOldArmourStays) {
    LimbActor* actor = LimbActor::make();
    actor->sheet.current.stats[Stats::Strength] = 5;
    TestItem* old = TestItem::make();
    TestItem* heavy = TestItem::make();
    heavy->strengthNeeded = 6;
    EntityHandle displaced;
    ASSERT_EQ(actor->putInSlot(old->getHandle(), displaced, 2, 0).code, 0);
    // Strength 5 against a need of 6 fails by one. The requirement check has to come before the
    // old armour is taken off: the old item's hooks below show "equip 2" and no "unequip", so it
    // never left the slot even for a moment.
    ActionResult r = actor->putInSlot(heavy->getHandle(), displaced, 2, 0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "badRequirements");
    EXPECT_EQ(actor->getHandItem(2), old->getHandle());
    EXPECT_EQ(old->hooks, (std::vector<std::string>{"equip 2"}));
    // An item the actor already holds is not put into a second place.
    EXPECT_EQ(actor->putInSlot(old->getHandle(), displaced, 0, 0).code, 4);
    // The actor's own handle is refused with the same code 4 as an item already held, so an actor
    // cannot end up in its own slot.
    EXPECT_EQ(actor->putInSlot(actor->getHandle(), displaced, 0, 0).code, 4);
}

TEST_F(ActorItemsTest, anEmptySlotIsRemovedWithNoItemAndAnOccupiedOneDisplacesItsItem) {
    LimbActor* actor = LimbActor::make();
    // The out handle starts with a live item on purpose. Removing from an empty slot succeeds with
    // code 0, and only the cleared handle tells the caller that nothing came out, so a stale value
    // must not survive the call.
    EntityHandle removed = TestItem::make()->getHandle();
    ActionResult r = actor->removeFromSlot(1, removed);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(removed.isNull());

    TestItem* first = TestItem::make();
    TestItem* second = TestItem::make();
    EntityHandle displaced;
    ASSERT_EQ(actor->putInSlot(first->getHandle(), displaced, 1, 0).code, 0);
    EXPECT_TRUE(displaced.isNull());
    ASSERT_EQ(actor->putInSlot(second->getHandle(), displaced, 1, 0).code, 0);
    EXPECT_EQ(displaced, first->getHandle());
    // The displaced item gets "unequip" but no "pickedUp": putInSlot only hands it back through
    // the out handle, and stowing it is left to the caller. Compare equip, which does put it into
    // the inventory.
    EXPECT_EQ(first->hooks, (std::vector<std::string>{"equip 1", "unequip"}));
    EXPECT_EQ(actor->getHandItem(1), second->getHandle());

    // An item that refuses to leave keeps its slot, and the new one is not placed.
    second->removable = false;
    // With the second item fixed in its slot, the removal step fails and putInSlot stops there.
    // The third item's empty hook list shows that it was not equipped before the slot was known to
    // be free.
    TestItem* third = TestItem::make();
    r = actor->putInSlot(third->getHandle(), displaced, 1, 0);
    EXPECT_EQ(r.reason, "cannotRemove");
    EXPECT_EQ(actor->getHandItem(1), second->getHandle());
    EXPECT_TRUE(third->hooks.empty());
}

TEST_F(ActorItemsTest, equippingMovesOneUnitFromTheInventoryAndStowsWhatTheHandHeld) {
    LimbActor* actor = LimbActor::make();
    TestItem* captured = TestItem::make();
    captured->transferable = false;
    ASSERT_EQ(actor->addToInventory(captured->getHandle(), 1, 1).code, 0);
    EntityHandle taken;
    // Code 0 does not prove that the item was equipped. An item that is not transferable stays in
    // the inventory and the call still reports success, so a caller that needs to know must look
    // at the slot.
    EXPECT_EQ(actor->equip(captured->getHandle(), taken, 0).code, 0);
    EXPECT_TRUE(actor->inventoryHas(captured->getHandle())) << "an item that cannot be equipped stays";
    EXPECT_FALSE(actor->isEquipped(captured->getHandle()));

    TestItem* knife = TestItem::make();
    TestItem* pistol = TestItem::make();
    ASSERT_EQ(actor->addToInventory(knife->getHandle(), 1, 1).code, 0);
    ASSERT_EQ(actor->addToInventory(pistol->getHandle(), 1, 1).code, 0);
    ASSERT_EQ(actor->equip(knife->getHandle(), taken, 0).code, 0);
    EXPECT_EQ(taken, knife->getHandle());
    ASSERT_EQ(actor->equip(pistol->getHandle(), taken, 0).code, 0);
    EXPECT_EQ(actor->getHandItem(0), pistol->getHandle());
    EXPECT_TRUE(actor->inventoryHas(knife->getHandle())) << "the old hand item went into the inventory";
    // The list traces the knife's whole path: "pickedUp" when added to the inventory, "dropped"
    // when equip takes it out again, "equip 0" in the hand, then "unequip" and a second "pickedUp"
    // when the pistol displaces it and it is stowed. A changed order here means that equip moves
    // items in a different sequence.
    EXPECT_EQ(knife->hooks, (std::vector<std::string>{"pickedUp", "dropped", "equip 0", "unequip", "pickedUp"}));
}

TEST_F(ActorItemsTest, deathMovesWholeStacksFromTheHandsAndTheCorpseItemIntoTheInventory) {
    LimbActor* actor = LimbActor::make();
    // The first argument is the stack's count and the second tells which items count as matching,
    // so the grenades (4) and the rounds below (3) are counted apart.
    TestItem* grenades = TestItem::make(3, 4);
    EntityHandle out;
    ASSERT_EQ(actor->putInSlot(grenades->getHandle(), out, 0, 0).code, 0);
    ASSERT_EQ(liveEntity(actor->getHandItem(0))->getCount(), 3);
    // The corpse item is itself an inventory here, so dropAllOnDeath must move its contents one by
    // one into the actor's inventory and then clear the corpseItem handle.
    Inventory* corpse = Inventory::createRegistered();
    TestItem* rounds = TestItem::make(5, 3);
    TestItem* knife = TestItem::make();
    ASSERT_EQ(corpse->addToInventory(rounds->getHandle(), 5, 0).code, 0);
    ASSERT_EQ(corpse->addToInventory(knife->getHandle(), 1, 0).code, 0);
    actor->corpseItem = corpse->getHandle();

    actor->dropAllOnDeath();
    EXPECT_EQ(actor->countMatching(grenades->getHandle()), 3) << "the whole hand stack";
    EXPECT_EQ(actor->countMatching(rounds->getHandle()), 5) << "the whole corpse stack";
    EXPECT_TRUE(actor->inventoryHas(knife->getHandle()));
    // getHandItem would answer a punch weapon for an empty first hand. This actor was given none,
    // so null really means that the slot is empty.
    EXPECT_TRUE(actor->getHandItem(0).isNull());
    EXPECT_TRUE(actor->corpseItem.isNull());
    // Removal takes effect in the World at the flush. Without it, a stack that had been marked for
    // deletion by mistake could still pass the check below.
    world->flushDeletedEntities();
    for (TestItem* item : {grenades, rounds}) {
        EXPECT_NE(liveEntity(item->getHandle()), nullptr) << "nothing was destroyed";
    }
}

TEST_F(ActorItemsTest, aDisplacedItemTheInventoryRefusesIsDestroyedWithItsLogLine) {
    LimbActor* actor = LimbActor::make();
    RefusingInventory* holder = giveRefusingInventory(actor);
    TestItem* old = TestItem::make();
    old->displayName = "rusty knife";
    TestItem* fresh = TestItem::make();
    EntityHandle out;
    ASSERT_EQ(actor->putInSlot(old->getHandle(), out, 0, 0).code, 0);
    ASSERT_EQ(actor->addToInventory(fresh->getHandle(), 1, 1).code, 0);
    // Set only now, after the old item is in the hand. The next equip displaces it, tries to stow
    // it and is refused, and since the fresh item already occupies the slot, the old one has
    // nowhere to go and is destroyed.
    holder->refused = old->getHandle();
    // The capture must exist before equip is called, because the warning is written during that
    // call.
    testsupport::WarningCapture warnings;
    EXPECT_EQ(actor->equip(fresh->getHandle(), out, 0).code, 0);
    EXPECT_EQ(actor->getHandItem(0), fresh->getHandle());
    EXPECT_TRUE(warnings.contains("rusty knife: destroying item that failed invAdd"));
    // The flag is read before any flush, while the object behind the pointer still exists.
    EXPECT_TRUE(old->deleted);
}

// The opposite outcome to a displaced item: here the slot is still free after the refusal, so
// unequipItem puts the armour back instead of destroying it and reports the failure in its code.
TEST_F(ActorItemsTest, anUnequippedItemTheInventoryRefusesGoesBackIntoItsSlot) {
    LimbActor* actor = LimbActor::make();
    RefusingInventory* holder = giveRefusingInventory(actor);
    TestItem* armour = TestItem::make();
    EntityHandle out;
    ASSERT_EQ(actor->putInSlot(armour->getHandle(), out, 2, 0).code, 0);
    holder->refused = armour->getHandle();
    EXPECT_NE(actor->unequipItem(armour->getHandle(), out).code, 0);
    EXPECT_EQ(actor->getHandItem(2), armour->getHandle());
    EXPECT_FALSE(actor->inventoryHas(armour->getHandle()));
    // Not held at all: code 0 and nothing changes.
    TestItem* stranger = TestItem::make();
    EXPECT_EQ(actor->unequipItem(stranger->getHandle(), out).code, 0);
    EXPECT_EQ(actor->removeEquipped(stranger->getHandle(), out).code, 0);
    // Unlike the two calls above, dropEquipped answers 4 for an item that is not held, so code 0
    // from one of these methods does not mean the same as from another.
    EXPECT_EQ(actor->dropEquipped(stranger->getHandle(), out).code, 4);
}

// A brain puts away a gun it cannot fire: the gun must stay the actor's, so
// that it goes with the actor instead of lingering ownerless in the World.
TEST_F(ActorItemsTest, aHandPutAwayKeepsItsItemInTheInventoryAndTheItemGoesWithTheActor) {
    LimbActor* actor = LimbActor::make();
    RefusingInventory* holder = giveRefusingInventory(actor);
    TestItem* knife = TestItem::make();
    EntityHandle out;
    ASSERT_EQ(actor->putInSlot(knife->getHandle(), out, 0, 0).code, 0);
    holder->refused = knife->getHandle();
    EXPECT_NE(actor->unequipHand(0).code, 0);
    EXPECT_EQ(actor->getHandItem(0), knife->getHandle()) << "refused, it stays in hand";
    EXPECT_EQ(actor->unequipHand(2).reason, "invalidSlot") << "armour is not a hand";

    TestItem* gun = TestItem::make();
    ASSERT_EQ(actor->putInSlot(gun->getHandle(), out, 1, 0).code, 0);
    ActionResult put = actor->unequipHand(1);
    EXPECT_EQ(put.code, 0);
    // The subject names the item that was put away; unequipHand has no out parameter, so this is
    // how a caller learns which one it was.
    EXPECT_EQ(put.subject, gun->getHandle());
    EXPECT_TRUE(actor->getHandItem(1).isNull());
    EXPECT_TRUE(actor->inventoryHas(gun->getHandle()));

    // The handles are copied before the flush, since the item pointers must not be used once the
    // entities are gone. The knife is still in the hand and the gun in the inventory, so both ways
    // of belonging to the actor are covered.
    const EntityHandle knifeHandle = knife->getHandle();
    const EntityHandle gunHandle = gun->getHandle();
    actor->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(liveEntity(knifeHandle), nullptr);
    EXPECT_EQ(liveEntity(gunHandle), nullptr);
}

TEST_F(ActorItemsTest, dropAnyLooksAtTheSlotsFirstAndRemoveAnyAtTheInventoryFirst) {
    LimbActor* actor = LimbActor::make();
    place(actor, Vector3(10.0f, 0.0f, 10.0f));
    auto* holder = dynamic_cast<Inventory*>(actor->inventory.edit().resolve());
    ASSERT_NE(holder, nullptr);
    // A damaged state with the item in both places shows which is searched first.
    TestItem* both = TestItem::make();
    // The slot and the item list are written directly because the normal route refuses a second
    // place: putInSlot answers 4 for an item that the actor already holds.
    actor->equipment.edit()[0] = both->getHandle();
    holder->items.edit().push_back(both->getHandle());
    EntityHandle out;
    ASSERT_EQ(actor->removeAny(both->getHandle(), out, 1).code, 0);
    EXPECT_FALSE(actor->inventoryHas(both->getHandle()));
    EXPECT_TRUE(actor->isEquipped(both->getHandle()));
    // removeAny took the inventory's entry, so it is put back to give dropAny both places to
    // choose from again.
    holder->items.edit().push_back(both->getHandle());
    ASSERT_EQ(actor->dropAny(both->getHandle(), out, 1).code, 0);
    EXPECT_FALSE(actor->isEquipped(both->getHandle()));
    EXPECT_TRUE(actor->inventoryHas(both->getHandle()));
    // A footprint that is not zero marks an item as lying on the map; one that is picked up has it
    // reset to zero.
    EXPECT_FALSE(both->footprint.isZero()) << "it lies on the ground";

    TestItem* stranger = TestItem::make();
    EXPECT_EQ(actor->dropAny(stranger->getHandle(), out, 1).code, 4);
    EXPECT_EQ(actor->removeAny(stranger->getHandle(), out, 1).code, 4);
}

TEST_F(ActorItemsTest, encumbranceIsReportedOnceOnTheWayOverAndOnceOnTheWayBack) {
    LimbActor* actor = LimbActor::make();
    // With a limit of 10 the load goes 6, 12, 13 and then back to 12 and 6. Only the steps 6 to 12
    // and 12 to 6 cross the limit, so each direction is reported once; going from 12 to 13, or
    // back to 12, stays silent.
    actor->sheet.current.derived[Derived::MaxCarryWeight] = 10;
    TestItem* light = TestItem::make();
    light->weight = 6.0f;
    TestItem* heavy = TestItem::make();
    heavy->weight = 6.0f;
    TestItem* more = TestItem::make();
    more->weight = 1.0f;
    ASSERT_EQ(actor->addToInventory(light->getHandle(), 1, 1).code, 0);
    EXPECT_TRUE(reportedKeys().empty());
    ASSERT_EQ(actor->addToInventory(heavy->getHandle(), 1, 1).code, 0);
    ASSERT_EQ(actor->addToInventory(more->getHandle(), 1, 1).code, 0);
    EXPECT_EQ(reportedKeys(), std::vector<std::string>{"encumbered"});
    EXPECT_FLOAT_EQ(actor->getWeight(), 13.0f);
    EntityHandle out;
    ASSERT_EQ(actor->removeFromInventory(more->getHandle(), out, 1).code, 0);
    ASSERT_EQ(actor->removeFromInventory(heavy->getHandle(), out, 1).code, 0);
    EXPECT_EQ(reportedKeys(), (std::vector<std::string>{"encumbered", "encumberedNot"}));
    // A null item is refused with its log line.
    testsupport::WarningCapture warnings;
    EXPECT_EQ(actor->addToInventory(EntityHandle(), out, 1, true).code, 4);
    EXPECT_TRUE(warnings.contains("Tried to add null entity to inventory"));
}

TEST_F(ActorItemsTest, emptyHandsAnswerTheNaturalWeaponsAndAStaleSlotIsCleared) {
    LimbActor* actor = LimbActor::make();
    TestItem* punch = TestItem::make();
    TestItem* kick = TestItem::make();
    actor->punchWeapon = punch->getHandle();
    actor->kickWeapon = kick->getHandle();
    EXPECT_EQ(actor->getHandItem(0), punch->getHandle());
    EXPECT_EQ(actor->getHandItem(1), kick->getHandle());
    EXPECT_TRUE(actor->getHandItem(2).isNull());
    TestItem* gone = TestItem::make();
    // The handle is written directly and its item then deleted, leaving a slot that points at
    // nothing. getHandItem must treat it like an empty one and answer the punch weapon, and
    // afterwards the stored handle reads null.
    actor->equipment.edit()[0] = gone->getHandle();
    gone->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(actor->getHandItem(0), punch->getHandle());
    EXPECT_TRUE(actor->equipment[0].isNull());
}

TEST_F(ActorItemsTest, crippledLimbsForbidTheirWeapons) {
    struct Case {
        const char* what;
        bool leftArm, rightArm, leg;
        int which;  // 0 item in slot 0, 1 item in slot 1, 2 punch, 3 kick, 4 armour
        const char* reason;
    };
    // Each hand depends on one arm: slot 0 and the punch on the left, slot 1 on the right, and the
    // kick on a leg. Armour is allowed even with all of them crippled. The rows with an empty
    // reason show that an injury elsewhere forbids nothing.
    const Case cases[] = {
        {"left arm, first hand", true, false, false, 0, "leftArmBroken"},
        {"right arm, first hand", false, true, false, 0, ""},
        {"right arm, second hand", false, true, false, 1, "rightArmBroken"},
        {"left arm, punch", true, false, false, 2, "leftArmBroken"},
        {"leg, kick", false, false, true, 3, "legBroken"},
        {"leg, punch", false, false, true, 2, ""},
        {"all, armour", true, true, true, 4, ""},
    };
    for (const Case& c : cases) {
        LimbActor* actor = LimbActor::make();
        TestItem* item = TestItem::make();
        EntityHandle out;
        // Cases 0 and 1 are slot numbers already; only armour needs translating, from 4 to slot 2.
        if (c.which <= 1 || c.which == 4) actor->equipment.edit()[c.which == 4 ? 2 : c.which] = item->getHandle();
        if (c.which == 2) actor->punchWeapon = item->getHandle();
        if (c.which == 3) actor->kickWeapon = item->getHandle();
        actor->leftArm = c.leftArm;
        actor->rightArm = c.rightArm;
        // Only the right leg is crippled, so one bad leg is enough to forbid the kick.
        actor->rightLeg = c.leg;
        // The second argument is 0 in every case, including the item in slot 1, so the limb is
        // chosen by where the actor holds the item and not by this number.
        ActionResult r = actor->checkItemAllowed(item->getHandle(), 0);
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(r.code, c.reason[0] != 0 ? 1 : 0) << c.what;
    }
}

TEST_F(ActorItemsTest, strengthPerksCountForTheWeaponTestOnly) {
    struct Case {
        const char* what;
        std::int32_t needed;
        std::int32_t strongRank;
        bool heavyPerk;
        const char* skill;
        bool standing;
        bool allowed;
    };
    // Strength is 5 throughout. One rank of perk 67 gives 8, which meets a need of 8 but not of 9.
    // Perk 74 on top lets a need of 10 pass, but only for big guns or energy weapons and only
    // while standing; crouching or small guns fall back to 8 and are refused.
    const Case cases[] = {
        {"no perk", 6, 0, false, "smallGuns", true, false},
        {"one rank adds 3", 8, 1, false, "smallGuns", true, true},
        {"one rank, not 4", 9, 1, false, "smallGuns", true, false},
        {"big guns standing", 10, 1, true, "bigGuns", true, true},
        {"energy weapons standing", 10, 1, true, "energyWeapons", true, true},
        {"big guns crouching", 10, 1, true, "bigGuns", false, false},
        {"small guns with the perk", 10, 1, true, "smallGuns", true, false},
    };
    for (const Case& c : cases) {
        LimbActor* actor = LimbActor::make();
        actor->sheet.current.stats[Stats::Strength] = 5;
        actor->sheet.current.perks[67] = c.strongRank;
        actor->sheet.current.perks[74] = c.heavyPerk ? 1 : 0;
        actor->posture = c.standing ? actornames::kStand : actornames::kCrouch;
        TestItem* weapon = TestItem::make();
        weapon->weapon = true;
        weapon->strengthNeeded = c.needed;
        weapon->mode.weaponSkill = c.skill;
        EXPECT_EQ(actor->checkItemAllowed(weapon->getHandle(), 0).code == 0, c.allowed) << c.what;
        // The bonuses count for the comparison alone. If the check raised the stored Strength and
        // left it so, every later test of that actor would pass too easily.
        EXPECT_EQ(actor->sheet.current.stats[Stats::Strength], 5) << c.what;
        // Not a weapon: the perks do not count.
        weapon->weapon = false;
        // Every need in the table is above 5, so without the weapon flag each row must be refused,
        // including those that the perks allowed a moment ago.
        EXPECT_EQ(actor->checkItemAllowed(weapon->getHandle(), 0).code == 0, c.needed <= 5) << c.what;
    }
    LimbActor* actor = LimbActor::make();
    TestItem* broken = TestItem::make();
    broken->broken = true;
    EXPECT_EQ(actor->checkItemAllowed(broken->getHandle(), 0).reason, "brokenItem");
}

TEST_F(ActorItemsTest, aTrappedTargetIsFoundFirstAndSetOffAtTheActorOnTheNextTouch) {
    // A successful detection only marks the target on the first touch and the trap goes off on the
    // second. A failed one sets it off at once.
    for (bool detects : {true, false}) {
        LimbActor* actor = LimbActor::make();
        place(actor, Vector3(30.0f, 0.0f, 30.0f));
        TestItem* container = TestItem::make();
        TestItem* trap = TestItem::make();
        trap->trap = true;
        trap->detects = detects;
        // The trap lies well away from the actor at (30, 0, 30), so finding it at the actor's
        // position later proves that setting it off moved it there.
        lay(trap, Vector3(5.0f, 0.0f, 5.0f));
        container->setTrapLink(trap->getHandle());
        EntityHandle target = container->getHandle();
        ActionResult first = actor->checkTrapOn(target);
        // Both outcomes answer code 1 with the trap as subject, so only the reason tells a found
        // trap from one that has gone off.
        EXPECT_EQ(first.code, 1);
        EXPECT_EQ(first.subject, trap->getHandle());
        if (!detects) {
            EXPECT_EQ(first.reason, "trapBooby");
            EXPECT_EQ(trap->detonations, 1) << "the failed roll set it off";
            EXPECT_TRUE(actor->trapFound.isNull());
            continue;
        }
        EXPECT_EQ(first.reason, "trapFound");
        // What is remembered is the container that was touched, not the trap linked to it. The
        // next check of the same target recognises it by this handle and skips the detection.
        EXPECT_EQ(actor->trapFound, container->getHandle());
        EXPECT_EQ(trap->detonations, 0);
        ActionResult second = actor->checkTrapOn(target);
        EXPECT_EQ(second.reason, "trapBooby");
        EXPECT_EQ(trap->detonations, 1);
        EXPECT_EQ(trap->worldPosition(), actor->worldPosition());
        EXPECT_FALSE(trap->footprint.isZero());
    }
    LimbActor* actor = LimbActor::make();
    EntityHandle plain = TestItem::make()->getHandle();
    EXPECT_EQ(actor->checkTrapOn(plain).code, 0);
}

TEST_F(ActorItemsTest, onlyItemsLyingCloseOnTheMapAreWithinReach) {
    LimbActor* actor = LimbActor::make();
    place(actor, Vector3(10.0f, 0.0f, 10.0f));
    TestItem* near = TestItem::make();
    lay(near, Vector3(10.5f, 0.0f, 10.0f));
    TestItem* far = TestItem::make();
    lay(far, Vector3(20.0f, 0.0f, 10.0f));
    TestItem* carried = TestItem::make();
    // The carried item stands exactly where the actor does, so distance cannot be what puts it out
    // of reach; being in another actor's inventory must be.
    carried->setWorldPosition(actor->worldPosition());
    LimbActor* other = LimbActor::make();
    ASSERT_EQ(other->addToInventory(carried->getHandle(), 1, 1).code, 0);
    EXPECT_TRUE(actor->isWithinReach(near->getHandle()));
    EXPECT_FALSE(actor->isWithinReach(far->getHandle()));
    EXPECT_FALSE(actor->isWithinReach(carried->getHandle())) << "in another's inventory";
    EntityHandle out;
    // pickUpItem reports an item that is too far away with its own code, 256, while checkReach
    // gives the reason "outOfRange". The far item is 10 units off and the near one half a unit.
    EXPECT_EQ(actor->pickUpItem(far->getHandle(), out, 1, false).code, 256);
    EXPECT_EQ(actor->checkReach(far->getHandle(), 0).reason, "outOfRange");
    EXPECT_EQ(actor->checkReach(near->getHandle(), 0).code, 0);
    ASSERT_EQ(actor->pickUpItem(near->getHandle(), out, 1, false).code, 0);
    EXPECT_TRUE(actor->inventoryHas(near->getHandle()));
    EXPECT_TRUE(near->footprint.isZero());
}

TEST_F(ActorItemsTest, theActiveHandTakesZeroOrOneOnly) {
    LimbActor* actor = LimbActor::make();
    actor->setActiveHand(1);
    EXPECT_EQ(actor->getCurrentHand(), 1);
    EXPECT_EQ(actor->getOtherHand(), 0);
    // Both values are ignored silently, leaving hand 1 active, so the setter gives its caller no
    // sign that a value was rejected.
    actor->setActiveHand(2);
    actor->setActiveHand(-1);
    EXPECT_EQ(actor->getCurrentHand(), 1);
    actor->toggleActiveHand();
    EXPECT_EQ(actor->getCurrentHand(), 0);
}

TEST_F(ActorItemsTest, aRespawnedActorTakesOverTheOldOnesItems) {
    LimbActor* old = LimbActor::make();
    LimbActor* fresh = LimbActor::make();
    TestItem* weapon = TestItem::make();
    TestItem* armour = TestItem::make();
    TestItem* ration = TestItem::make();
    TestItem* ownOld = TestItem::make();
    EntityHandle out;
    ASSERT_EQ(old->putInSlot(weapon->getHandle(), out, 0, 0).code, 0);
    ASSERT_EQ(old->putInSlot(armour->getHandle(), out, 2, 0).code, 0);
    ASSERT_EQ(old->addToInventory(ration->getHandle(), 1, 1).code, 0);
    // The new actor's own item sits in slot 1, which is empty on the old actor. It is deleted all
    // the same, so the takeover clears the new actor's slots as a whole and not just those about
    // to be filled.
    ASSERT_EQ(fresh->putInSlot(ownOld->getHandle(), out, 1, 0).code, 0);
    fresh->takeOverEquipment(old->getHandle());
    EXPECT_EQ(fresh->getHandItem(0), weapon->getHandle());
    EXPECT_EQ(fresh->getHandItem(2), armour->getHandle());
    EXPECT_TRUE(fresh->inventoryHas(ration->getHandle()));
    EXPECT_TRUE(ownOld->deleted);
    EXPECT_FALSE(old->isEquipped(weapon->getHandle()));
    EXPECT_TRUE(old->getInventory(false).empty());
}

TEST_F(ActorItemsTest, anItemTheMissionPutInASlotOutlivesTheActorOnceItLeftThatSlot) {
    // As a mission's start leaves it: the slot holds the item its override names.
    LimbActor* old = LimbActor::make();
    TestItem* weapon = TestItem::make();
    EntityHandle out;
    ASSERT_EQ(old->putInSlot(weapon->getHandle(), out, 0, 0).code, 0);
    old->equipmentOverrideSet[0] = true;
    old->equipmentOverride[0] = weapon->getHandle();
    // A respawn hands it on, and the old body goes.
    LimbActor* fresh = LimbActor::make();
    // The takeover has to precede the old actor's removal, which takes along what the actor still
    // holds. The override on the old actor still names the weapon, and that alone must not get it
    // deleted with the body.
    fresh->takeOverEquipment(old->getHandle());
    old->remove();
    world->flushDeletedEntities();
    EXPECT_FALSE(weapon->deleted);
    EXPECT_EQ(fresh->getHandItem(0), weapon->getHandle());
}

TEST_F(ActorItemsTest, countsAndNamesCoverTheSlotsAndTheInventory) {
    LimbActor* actor = LimbActor::make();
    TestItem* packed = TestItem::make(5, 7);
    TestItem* held = TestItem::make(2, 7);
    TestItem* other = TestItem::make(9, 8);
    held->setTagName("rounds");
    EntityHandle out;
    ASSERT_EQ(actor->addToInventory(packed->getHandle(), 5, 1).code, 0);
    ASSERT_EQ(actor->addToInventory(other->getHandle(), 9, 1).code, 0);
    ASSERT_EQ(actor->putInSlot(held->getHandle(), out, 1, 0).code, 0);
    TestItem* sample = TestItem::make(1, 7);
    // Adds the 5 packed and the 2 held units of kind 7 and leaves out the 9 of kind 8. The sample
    // is only a pattern: it is not carried, and hasItem, which looks for that very item, answers
    // false for it below.
    EXPECT_EQ(actor->countMatching(sample->getHandle()), 7);
    EXPECT_TRUE(actor->isEquippedByName("rounds"));
    EXPECT_FALSE(actor->isEquippedByName(""));
    EXPECT_TRUE(actor->hasItemNamed("rounds"));
    EXPECT_TRUE(actor->hasItem(other->getHandle()));
    EXPECT_FALSE(actor->hasItem(sample->getHandle()));
}

TEST_F(ActorItemsTest, settingATagNameKeepsTheWorldsTagIndexInStep) {
    TestItem* item = TestItem::make();
    item->setTagName("crate");
    EntityHandleList found;
    world->tagIndex.findAll("crate", found);
    EXPECT_EQ(found, EntityHandleList{item->getHandle()});
    // The name was already filed by setTagName, so start must not file the item a second time.
    item->start();
    world->tagIndex.findAll("crate", found);
    EXPECT_EQ(found, EntityHandleList{item->getHandle()}) << "filed once";
    item->setTagName("box");
    // The list still holds the item from the previous search, so an empty result also shows that
    // findAll replaces the list's contents and does not append to them.
    world->tagIndex.findAll("crate", found);
    EXPECT_TRUE(found.empty());
    world->tagIndex.findAll("box", found);
    EXPECT_EQ(found, EntityHandleList{item->getHandle()});
    EXPECT_EQ(item->getTagName(), "box");
}

}  // namespace

namespace {

TEST_F(ActorItemsTest, aFoundTrapStaysFoundThroughTheActorsStoredFields) {
    LimbActor* actor = LimbActor::make();
    TestItem* container = TestItem::make();
    actor->trapFound = container->getHandle();
    // An ASSERT inside the lambda leaves only the lambda, not the test, so after a failed write
    // the test would carry on with whatever bytes were produced.
    const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(actor->writeStream(out, false)); });
    // Reading into a second actor ensures that the handle comes from the stored bytes and not from
    // a field that was already set.
    LimbActor* back = LimbActor::make();
    BIStream in = persisttest::over(bytes);
    ASSERT_TRUE(back->readStream(in, false));
    EXPECT_EQ(back->trapFound, container->getHandle());
}

}  // namespace

namespace {

TEST_F(ActorItemsTest, aRefillTheHandCannotTakeIsStowedNotLost) {
    LimbActor* actor = LimbActor::make();
    TestItem* grenade = TestItem::make(1, 5);
    grenade->removable = false;
    TestItem* stack = TestItem::make(3, 5);
    EntityHandle out;
    ASSERT_EQ(actor->putInSlot(grenade->getHandle(), out, 1, 0).code, 0);
    ASSERT_EQ(actor->addToInventory(stack->getHandle(), 3, 1).code, 0);
    EntityHandle spent;
    // Releasing takes one unit from the stack of 3 as a refill, but the grenade refuses to leave,
    // so the hand cannot take it. The unit must return to the inventory, leaving 3 there and 1 in
    // the hand, 4 in all.
    EXPECT_EQ(actor->releaseHandItem(1, spent).reason, "cannotRemove");
    EXPECT_EQ(actor->getHandItem(1), grenade->getHandle());
    EXPECT_EQ(stack->count, 3) << "the copy merged back into its stack";
    // A refill put back without merging would show up as a second entry.
    EXPECT_EQ(actor->getInventory(false).size(), 1u);
    EXPECT_EQ(actor->countMatching(stack->getHandle()), 4);

    // A dead hand answers code 4.
    actor->kickWeapon = EntityHandle();
    EXPECT_EQ(actor->releaseHandItem(0, spent).code, 4);
}

}  // namespace

namespace {

TEST_F(ActorItemsTest, aNewBarterInventoryRemovesThePreviousOneAndTheActorsRemovalTheLast) {
    LimbActor* actor = LimbActor::make();
    EXPECT_TRUE(actor->getBarterInventoryHandle().isNull()) << "no table is open";
    Inventory* first = Inventory::createRegistered();
    Inventory* second = Inventory::createRegistered();
    TestItem* offered = TestItem::make();
    ASSERT_EQ(first->addToInventory(offered->getHandle(), 1, 0).code, 0);
    const EntityHandle firstHandle = first->getHandle();
    const EntityHandle offeredHandle = offered->getHandle();
    const EntityHandle secondHandle = second->getHandle();

    actor->setBarterInventoryHandle(firstHandle);
    EXPECT_EQ(actor->getBarterInventoryHandle(), firstHandle);
    // Setting the same handle again must be recognised, or the actor would remove the inventory
    // that it is about to keep.
    actor->setBarterInventoryHandle(firstHandle);
    EXPECT_NE(liveEntity(firstHandle), nullptr) << "handing over the same one keeps it";
    actor->setBarterInventoryHandle(secondHandle);
    world->flushDeletedEntities();
    EXPECT_EQ(liveEntity(firstHandle), nullptr);
    EXPECT_EQ(liveEntity(offeredHandle), nullptr) << "the inventory goes with what it holds";
    EXPECT_EQ(actor->getBarterInventoryHandle(), secondHandle);

    // The handle is no part of the stored character.
    const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(actor->writeStream(out, false)); });
    // The open table belongs to the running game only: a character read back from storage starts
    // with none, even though the stored one had a table open at the time of writing.
    LimbActor* back = LimbActor::make();
    BIStream in = persisttest::over(bytes);
    ASSERT_TRUE(back->readStream(in, false));
    EXPECT_TRUE(back->getBarterInventoryHandle().isNull());

    actor->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(liveEntity(secondHandle), nullptr) << "an open table's inventory does not outlive its character";
}

TEST_F(ActorItemsTest, aSwappedInventoryLeavesTheOldOneInTheWorld) {
    LimbActor* actor = LimbActor::make();
    const EntityHandle own = actor->getInventoryHandle();
    Inventory* stock = Inventory::createRegistered();
    TestItem* ware = TestItem::make();
    ASSERT_EQ(stock->addToInventory(ware->getHandle(), 1, 1).code, 0);
    // Unlike the barter handle, this setter does not remove what it replaces. The caller has to
    // keep the old handle, as this test does, or the actor no longer leads to that inventory.
    actor->setInventoryHandle(stock->getHandle());
    world->flushDeletedEntities();
    ASSERT_NE(liveEntity(own), nullptr);
    EXPECT_EQ(actor->getInventory(false), EntityHandleList{ware->getHandle()});
    actor->setInventoryHandle(own);
    // The ware stayed with the stock inventory: the swap changes which inventory the actor uses
    // and moves no items between them.
    EXPECT_TRUE(actor->getInventory(false).empty());
}

}  // namespace
