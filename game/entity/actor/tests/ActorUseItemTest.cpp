// Using items and empty hands on targets, effect links, and a randomised run
// of item moves after which no item has two holders.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/usable/Inventory.h"
#include "game/world/Player.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;
using itemtest::TestItem;

// Records the loot requests instead of showing a window, so a test can check who asked to loot
// whom and how often.
class LootWindow : public WorldHandler {
public:
    void openLoot(EntityHandle actor, EntityHandle target) override { opened.push_back({actor, target}); }
    std::vector<std::pair<EntityHandle, EntityHandle>> opened;
};

class UseItemTest : public ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        // Makes 0, 1 and 2 valid player numbers; the tests use 1 and 2 as the two sides.
        world->players.resize(3);
        world->handler = &window;
    }
    void TearDown() override {
        // The window is a member of the fixture, so the world lets go of it before the base class
        // tears down.
        world->handler = nullptr;
        ActorItemsTest::TearDown();
    }
    // The player number decides how others treat the actor: the same number makes a squad mate.
    LimbActor* actorAt(const Vector3& at, std::int32_t player) {
        LimbActor* actor = LimbActor::make();
        place(actor, at);
        actor->playerIndex = player;
        return actor;
    }
    LootWindow window;
};

TEST_F(UseItemTest, emptyHandsLootCorpsesAndSquadMatesAndLetOtherTargetsDoTheirOwnUse) {
    LimbActor* user = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    LimbActor* mate = actorAt(Vector3(10.5f, 0.0f, 10.0f), 1);
    LimbActor* corpse = actorAt(Vector3(10.0f, 0.0f, 10.5f), 2);
    // Having no hit points is what makes this actor a corpse.
    corpse->status.hitPoints = 0;
    LimbActor* stranger = actorAt(Vector3(10.5f, 0.0f, 10.5f), 2);
    TestItem* door = TestItem::make();
    for (Entity* e : {static_cast<Entity*>(mate), static_cast<Entity*>(corpse), static_cast<Entity*>(stranger)}) {
        e->updateMapCells();
    }
    lay(door, Vector3(9.5f, 0.0f, 10.0f));

    for (Entity* target : {static_cast<Entity*>(mate), static_cast<Entity*>(corpse)}) {
        window.opened.clear();
        // Cleared before each use, so that the check below can only pass if this very call set the
        // target.
        user->interactionTarget = EntityHandle();
        EXPECT_EQ(user->useEntity(EntityHandle(), target->getHandle()).code, 0);
        ASSERT_EQ(window.opened.size(), 1u);
        EXPECT_EQ(window.opened[0].first, user->getHandle());
        EXPECT_EQ(window.opened[0].second, target->getHandle());
        EXPECT_EQ(user->interactionTarget, target->getHandle());
    }
    window.opened.clear();
    ActionResult r = user->useEntity(EntityHandle(), door->getHandle());
    EXPECT_EQ(r.subject, door->getHandle()) << "the door's own use";
    EXPECT_EQ(door->uses, 1);
    EXPECT_EQ(door->lastUser, user->getHandle());
    // With empty hands the target receives its own handle, as a raw number, in the option
    // argument.
    EXPECT_EQ(EntityHandle::fromRaw(static_cast<std::uint32_t>(door->lastOption)), door->getHandle());
    EXPECT_TRUE(window.opened.empty());

    // Without a game window the target still becomes the interaction target.
    world->handler = nullptr;
    user->interactionTarget = EntityHandle();
    EXPECT_EQ(user->useEntity(EntityHandle(), mate->getHandle()).code, 0);
    EXPECT_EQ(user->interactionTarget, mate->getHandle());

    // Sight is needed even for a target that was usable a moment ago; code 256 reports the lack of
    // it.
    user->sees = false;
    EXPECT_EQ(user->useEntity(EntityHandle(), door->getHandle()).code, 256);
}

TEST_F(UseItemTest, anItemIsRefusedWhenNotCarriedBrokenOrUsedOnAWreckButATrapMayBe) {
    LimbActor* user = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    LimbActor* patient = actorAt(Vector3(10.5f, 0.0f, 10.0f), 1);
    LimbActor* corpse = actorAt(Vector3(10.0f, 0.0f, 10.5f), 2);
    corpse->status.hitPoints = 0;
    TestItem* pill = TestItem::make();
    // A successful use takes one unit of an expendable item away, which the last lines of the test
    // rely on.
    pill->expendable = true;
    // The pill has not been given to the user yet, so this is the refusal for an item that is not
    // carried.
    EXPECT_EQ(user->useEntity(pill->getHandle(), patient->getHandle()).code, 32);
    ASSERT_EQ(user->addToInventory(pill->getHandle(), 1, 1).code, 0);
    pill->broken = true;
    EXPECT_EQ(user->useEntity(pill->getHandle(), patient->getHandle()).reason, "brokenItem");
    // Mended again, so that the next refusal can only come from the target being a corpse.
    pill->broken = false;
    EXPECT_EQ(user->useEntity(pill->getHandle(), corpse->getHandle()).code, 64);
    EXPECT_TRUE(user->inventoryHas(pill->getHandle())) << "a refused use leaves the item";
    EXPECT_EQ(pill->uses, 0);

    TestItem* mine = TestItem::make();
    // A trap is exempt from the corpse rule: the same target that gave code 64 for the pill is
    // accepted here.
    mine->trap = true;
    ASSERT_EQ(user->addToInventory(mine->getHandle(), 1, 1).code, 0);
    EXPECT_EQ(user->useEntity(mine->getHandle(), corpse->getHandle()).code, 0);
    EXPECT_EQ(mine->uses, 1);

    // The pill that was refused three times still works on a living target, so the refusals left
    // nothing behind on it.
    EXPECT_EQ(user->useEntity(pill->getHandle(), patient->getHandle()).code, 0);
    EXPECT_EQ(pill->uses, 1);
    EXPECT_FALSE(user->hasItem(pill->getHandle())) << "the used unit left the actor";
}

TEST_F(UseItemTest, aConsumedHandItemIsRefilledFromALikeStack) {
    LimbActor* user = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    // One unit in hand and four in the stack, both of kind 3, which is what makes them alike.
    TestItem* inHand = TestItem::make(1, 3);
    inHand->expendable = true;
    TestItem* stack = TestItem::make(4, 3);
    stack->expendable = true;
    EntityHandle out;
    ASSERT_EQ(user->putInSlot(inHand->getHandle(), out, 0, 0).code, 0);
    ASSERT_EQ(user->addToInventory(stack->getHandle(), 4, 1).code, 0);
    ASSERT_EQ(user->useEntity(inHand->getHandle(), user->getHandle()).code, 0);
    EXPECT_EQ(inHand->uses, 1) << "the item taken out performs the use";
    EXPECT_FALSE(user->isEquipped(inHand->getHandle()));
    // The refill is a new entity split off the stack, not the used item put back, so it must not
    // carry the mark of having been applied.
    auto* copy = dynamic_cast<TestItem*>(user->getHandItem(0).resolve());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, inHand);
    EXPECT_EQ(copy->kind, 3);
    EXPECT_FALSE(copy->applied);
    EXPECT_EQ(stack->count, 3);
    // Five units less the one used: three in the stack and one in hand.
    EXPECT_EQ(user->countMatching(stack->getHandle()), 4);
}

TEST_F(UseItemTest, aTrappedItemIsFoundOrSetOffAndNotUsed) {
    for (bool detects : {true, false}) {
        LimbActor* user = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
        TestItem* box = TestItem::make();
        TestItem* trap = TestItem::make();
        trap->trap = true;
        trap->detects = detects;
        // The trap hangs on the box by a link and is not carried itself. Whether it detects
        // decides between being found and going off; in both cases the use of the box stops there.
        box->setTrapLink(trap->getHandle());
        ASSERT_EQ(user->addToInventory(box->getHandle(), 1, 1).code, 0);
        ActionResult r = user->useEntity(box->getHandle(), user->getHandle());
        EXPECT_EQ(r.reason, detects ? "trapFound" : "trapBooby");
        EXPECT_EQ(box->uses, 0);
    }
}

TEST_F(UseItemTest, anActorWithABrainStartsAnItemUseAtOnceAndCompletesItWhenTheManipulationEnds) {
    LimbActor* user = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    ASSERT_TRUE(user->hasBrain());
    // Enough action points to begin the use at once, so nothing has to wait in the queue.
    user->sheet.current.derived[Derived::MaxActionPoints] = 10;
    user->status.actionPoints = 10.0f;
    TestItem* kit = TestItem::make();
    ASSERT_EQ(user->addToInventory(kit->getHandle(), 1, 1).code, 0);
    EXPECT_EQ(user->useItem(kit->getHandle(), user->getHandle(), 1).code, 0);
    EXPECT_TRUE(user->actionQueue.empty());
    // The item and the target are only remembered at this stage; the effect comes when the
    // manipulation ends.
    EXPECT_EQ(user->pendingUseItem, kit->getHandle());
    EXPECT_EQ(user->pendingUseTarget, user->getHandle());
    EXPECT_EQ(kit->uses, 0) << "the use takes effect when the manipulation has played";
    // No sprite is played here. The manipulation action is set by hand and the idle update is
    // called directly, which finishes the pending use and clears it.
    user->currentAction = actornames::kMagic;
    user->updateIdleAction();
    EXPECT_EQ(kit->uses, 1);
    EXPECT_TRUE(user->pendingUseItem.isNull());
}

TEST_F(UseItemTest, effectLinksKeepDuplicatesAndEndByName) {
    LimbActor* user = LimbActor::make();
    TestItem* drug = TestItem::make();
    TestItem* food = TestItem::make();
    drug->setTagName("strengthChem");
    user->addEffectLink(drug->getHandle());
    user->addEffectLink(food->getHandle());
    // The same handle is added a second time on purpose: the list keeps the order of adding and
    // both entries, while the null handle after it is dropped.
    user->addEffectLink(drug->getHandle());
    user->addEffectLink(EntityHandle());
    EXPECT_EQ(user->effectLinks, (EntityHandleList{drug->getHandle(), food->getHandle(), drug->getHandle()}));
    // A name that matches no link must leave the list as it is and end no effect.
    user->removeEffectLinksByName("nothing");
    EXPECT_EQ(user->effectLinks.size(), 3u);
    EXPECT_EQ(drug->effectsEnded, 0);
    user->removeEffectLinksByName("strengthChem");
    EXPECT_EQ(user->effectLinks, EntityHandleList{food->getHandle()});
    // Both links to the drug go, but its effects end once and not once per link, and the entity is
    // removed with them.
    EXPECT_EQ(drug->effectsEnded, 1);
    EXPECT_TRUE(drug->deleted);
    // The food is now linked twice, so the empty list below shows that removing by handle takes
    // out every entry for it.
    user->addEffectLink(food->getHandle());
    user->removeEffectLink(food->getHandle());
    EXPECT_TRUE(user->effectLinks.empty());
}

// Random sequences of equip, unequip, drop, pick-up, give and take between
// two actors and the ground: afterwards every item has exactly one holder
// or lies on the map.
TEST_F(UseItemTest, noItemIsOwnedTwiceAfterRandomMoves) {
    // A fixed seed makes a given build repeat the same moves, so the run and step in a failure
    // message lead back to the same state.
    std::mt19937 rng(20261213);
    for (int run = 0; run < 20; ++run) {
        LimbActor* actors[2] = {actorAt(Vector3(10.0f, 0.0f, 10.0f), 1), actorAt(Vector3(10.5f, 0.0f, 10.5f), 1)};
        std::vector<EntityHandle> items;
        for (int i = 0; i < 8; ++i) {
            // Small ranges on purpose: 1 to 3 units of only three kinds make like stacks meet
            // often.
            TestItem* item = TestItem::make(1 + static_cast<int>(rng() % 3), static_cast<int>(rng() % 3));
            // About one item in eight cannot be removed or transferred, which brings the refusal
            // paths into the mix.
            item->removable = rng() % 8 != 0;
            item->transferable = rng() % 8 != 0;
            // Items start on the map. A footprint that is not zero is how the code below tells
            // that an item is lying there.
            lay(item, Vector3(10.0f + 0.1f * static_cast<float>(i), 0.0f, 10.2f));
            items.push_back(item->getHandle());
        }
        // An empty list yields a null handle, which avoids a remainder by zero and also tries the
        // moves with nothing to move.
        auto pick = [&](const EntityHandleList& from) {
            return from.empty() ? EntityHandle() : from[rng() % from.size()];
        };
        // Scans the entity table afresh on each call, because moves can split a stack into new
        // items or delete one, so a list made at the start would go out of date.
        auto allItems = [&]() {
            EntityHandleList live;
            for (const EntityTableSlot& slot : theWorld->table()) {
                auto* item = dynamic_cast<TestItem*>(slot.entity);
                if (item != nullptr && !item->deleted) live.push_back(item->getHandle());
            }
            return live;
        };
        for (int step = 0; step < 60; ++step) {
            LimbActor* actor = actors[rng() % 2];
            LimbActor* other = actor == actors[0] ? actors[1] : actors[0];
            const std::int32_t slot = static_cast<std::int32_t>(rng() % 3);
            EntityHandle out;
            switch (rng() % 7) {
                case 0:
                    // Results of the moves are ignored here, as a refusal is a legal outcome; what
                    // counts is who holds the items afterwards.
                    actor->equip(pick(actor->getInventory(false)), out, slot);
                    break;
                case 1:
                    // The slot may be empty, in which case a null handle is passed on.
                    actor->unequipItem(actor->equipment[static_cast<std::size_t>(slot)], out);
                    break;
                case 2:
                    actor->dropAny(pick(actor->getInventory(false)), out, 1 + static_cast<int>(rng() % 2));
                    break;
                case 3:
                    actor->dropFromSlot(slot, out);
                    break;
                case 4: {
                    EntityHandleList lying;
                    for (EntityHandle h : allItems()) {
                        if (!h.resolve()->footprint.isZero()) lying.push_back(h);
                    }
                    actor->pickUpItem(pick(lying), out, 1 + static_cast<int>(rng() % 3), rng() % 2 == 0);
                    break;
                }
                case 5: {
                    // Give: out of the giver, into the taker, back to the giver when refused.
                    EntityHandle given;
                    // This break leaves the switch, not the step loop: nothing came out of the
                    // giver, so there is nothing to hand over.
                    if (other->removeAny(pick(other->getInventory(false)), given, 1).code != 0) break;
                    EntityHandle added;
                    // Between the removal and this call the item has no holder. If the taker
                    // refuses it, it has to go back to the giver, or the count below would find 0
                    // holders.
                    if (actor->addToInventory(given, added, 1, true).code != 0)
                        other->addToInventory(given, added, 1, true);
                    break;
                }
                default:
                    actor->takeAllFrom(other->getHandle());
                    break;
            }
            // Flushing first clears out stacks that a move used up, so the count sees live items
            // only.
            theWorld->flushDeletedEntities();
            for (EntityHandle h : allItems()) {
                // Lying on the map counts as one holder, and each slot or inventory entry adds
                // another. An item both in a slot and in an inventory gives 2, a lost one gives 0;
                // only 1 is right.
                int holders = h.resolve()->footprint.isZero() ? 0 : 1;
                for (LimbActor* a : actors) {
                    holders += static_cast<int>(std::count(a->equipment.begin(), a->equipment.end(), h));
                    // Reads the raw list of the inventory entity, so an item entered twice there
                    // is counted twice.
                    const auto& held = dynamic_cast<Inventory*>(a->inventory.edit().resolve())->items;
                    holders += static_cast<int>(std::count(held.begin(), held.end(), h));
                }
                ASSERT_EQ(holders, 1) << "run " << run << " step " << step;
            }
        }
        // The actors go first, then the items still left, and the flush empties the table of both,
        // so that the next run counts only its own items.
        for (LimbActor* a : actors) a->remove();
        for (EntityHandle h : allItems()) h.resolve()->remove();
        theWorld->flushDeletedEntities();
    }
}

}  // namespace
