// The carried weight kept between questions: after every kind of change to
// what the actor carries it answers exactly what working it out afresh does.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/usable/Inventory.h"
#include "game/world/CurrentWorld.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;
using itemtest::TestItem;

// Comparing bits is stricter than comparing floats: it also tells 0 from -0, and it leaves no
// tolerance in which a stale or differently rounded sum could hide. memcpy is the well-defined way
// to read the bits.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// The weight as the rules state it, item by item, with no shortcut.
float literalWeight(Entity* entity) {
    // The cast gives null for a null entity as well, so dead handles and things that are not
    // collectable both weigh 0.
    auto* item = dynamic_cast<Collectable*>(entity);
    if (item == nullptr) return 0.0f;
    // The unlisted part of a stack doesn't weigh, and the difference stops at 0: a count of 3 with
    // 2 unlisted weighs as 1, a count of 1 with 2 unlisted as 0. Working in double keeps the
    // subtraction from overflowing.
    const double counted = std::max<double>(static_cast<double>(item->count.get()) - item->nlCount.get(), 0.0);
    // Multiplied in double and rounded to float once. Since results are compared bit for bit,
    // rounding at another point could already make a difference.
    float total = static_cast<float>(static_cast<double>(item->weight.get()) * counted);
    if (auto* weapon = dynamic_cast<Weapon*>(entity)) total += literalWeight(liveEntity(weapon->loadedAmmo));
    return total;
}

// The order of the additions matters, because float addition is not associative. Inventory items
// are summed among themselves first, then the equipment is added slot by slot. An actor whose
// inventory is gone weighs what it has equipped.
float literalWeight(Actor& actor) {
    float total = 0.0f;
    if (auto* holder = dynamic_cast<Inventory*>(liveEntity(actor.inventory))) {
        float listed = 0.0f;
        for (EntityHandle handle : holder->items) listed += literalWeight(liveEntity(handle));
        total = listed;
    }
    for (EntityHandle handle : actor.equipment) total += literalWeight(liveEntity(handle));
    return total;
}

// Keeps holder pointed at the actor's inventory, so tests can change the contents without going
// through the actor. Such changes must still reach the kept weight.
class ActorCarriedWeightTest : public ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        actor = LimbActor::make();
        holder = dynamic_cast<Inventory*>(liveEntity(actor->inventory));
        ASSERT_NE(holder, nullptr);
    }

    Collectable* makeItem(float weight, std::int32_t count, const char* name) {
        Collectable* item = Collectable::createRegistered();
        item->weight = weight;
        item->count = count;
        item->displayName = name;
        return item;
    }

    Ammo* makeAmmo(std::int32_t count) {
        Ammo* ammo = Ammo::createRegistered();
        // This weight has no exact binary form, so sums with it expose any difference in rounding
        // or in the order of additions.
        ammo->weight = 0.013f;
        ammo->count = count;
        ammo->displayName = "rounds";
        return ammo;
    }

    Weapon* makeWeapon(float weight) {
        Weapon* weapon = Weapon::createRegistered();
        weapon->weight = weight;
        weapon->displayName = "rifle";
        // The random test uses this flag to decide whether an item goes into an equipment slot.
        weapon->setUnique(true);
        return weapon;
    }

    /// The kept answer first (a stale one would show), then a fresh one, then the rules'.
    void expectExact(const std::string& step) {
        const float kept = actor->getWeight();
        const float fresh = actor->sumCarriedWeight();
        EXPECT_EQ(bitsOf(kept), bitsOf(fresh)) << step << ": kept " << kept << ", fresh " << fresh;
        EXPECT_EQ(bitsOf(actor->getWeight()), bitsOf(fresh)) << step << " asked again";
        EXPECT_EQ(bitsOf(fresh), bitsOf(literalWeight(*actor))) << step;
    }

    LimbActor* actor = nullptr;
    Inventory* holder = nullptr;
};

// The steps share one actor and build on each other: the rifle must be in hand before it is
// loaded, and loaded before rounds are spent. A new step belongs where its items still exist. The
// weight is asked after each step, so each change meets an answer that was kept just before.
TEST_F(ActorCarriedWeightTest, everyKindOfChangeIsSeenAtTheNextQuestion) {
    Collectable* kit = makeItem(1.5f, 2, "kit");
    Ammo* rounds = makeAmmo(40);
    Ammo* loaded = makeAmmo(20);
    Weapon* rifle = makeWeapon(7.25f);
    Collectable* vest = makeItem(9.0f, 1, "vest");
    expectExact("empty");

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"kit listed", [&] { ASSERT_EQ(holder->addToInventory(kit->getHandle(), 2, 0).code, 0); }},
        {"rounds listed", [&] { ASSERT_EQ(holder->addToInventory(rounds->getHandle(), 40, 0).code, 0); }},
        {"count set", [&] { kit->setCount(5); }},
        {"count assigned", [&] { kit->count = 3; }},
        {"count lowered", [&] { kit->count -= 1; }},
        {"count raised", [&] { ++kit->count; }},
        {"unlisted part", [&] { kit->setNLCount(1); }},
        {"unlisted part assigned", [&] { kit->nlCount = 2; }},
        {"weight changed", [&] { kit->weight = 2.75f; }},
        {"weapon in hand",
         [&] {
             // A failed ASSERT inside these lambdas leaves the lambda alone. The loop goes on, so
             // later steps may fail as a consequence of the first.
             EntityHandle out;
             ASSERT_EQ(actor->putInSlot(rifle->getHandle(), out, 0, 0).code, 0);
         }},
        {"weapon loaded", [&] { rifle->loadedAmmo = loaded->getHandle(); }},
        {"rounds spent", [&] { loaded->setCount(loaded->getCount() - 3); }},
        {"armour worn",
         [&] {
             EntityHandle out;
             ASSERT_EQ(actor->putInSlot(vest->getHandle(), out, 2, 0).code, 0);
         }},
        {"part of a stack taken out",
         [&] {
             // Taking 15 of the 40 rounds splits the stack, and the part taken out comes back as
             // the result's subject. It is removed from the World so that it doesn't stay behind
             // belonging to nobody.
             const ActionResult taken = holder->removeFromInventory(rounds->getHandle(), 15, 0);
             ASSERT_EQ(taken.code, 0);
             if (Entity* split = liveEntity(taken.subject)) split->remove();
         }},
        {"stack merged",
         [&] {
             // More rounds of the same kind join the stack already listed, so the weight changes
             // through that stack's count.
             Ammo* more = makeAmmo(5);
             ASSERT_EQ(holder->addToInventory(more->getHandle(), 5, 0).code, 0);
         }},
        {"loaded rounds removed from the World", [&] { loaded->remove(); }},
        {"listed item removed from the World", [&] { kit->remove(); }},
        {"removals flushed", [&] { theWorld->flushDeletedEntities(); }},
        {"armour taken off",
         [&] {
             // Slot 2 is where the vest was put earlier; taking it off hands the item back, and it
             // is removed here because no one holds it.
             EntityHandle out;
             ASSERT_EQ(actor->removeFromSlot(2, out).code, 0);
             if (Entity* off = liveEntity(out)) off->remove();
         }},
        {"listed item at count 0",
         [&] {
             Collectable* spent = makeItem(4.0f, 1, "spent");
             ASSERT_EQ(holder->addToInventory(spent->getHandle(), 1, 0).code, 0);
             // Asked in between so that the weight with the item is kept. Without this the listing
             // and the drop to 0 would be seen as one change, and a missed count change would go
             // unnoticed.
             actor->getWeight();
             spent->count = 0;
         }},
        {"list edited directly",
         [&] {
             Collectable* loose = makeItem(0.5f, 3, "loose");
             // Goes past addToInventory, so the change has to be noticed from the edit of the list
             // itself.
             holder->items.edit().push_back(loose->getHandle());
         }},
        {"inventory replaced",
         [&] {
             Inventory* other = Inventory::createRegistered();
             Collectable* heavy = makeItem(30.0f, 1, "heavy");
             ASSERT_EQ(other->addToInventory(heavy->getHandle(), 1, 0).code, 0);
             actor->inventory = other->getHandle();
             // Moves the test's pointer along, so that the next step removes the inventory the
             // actor now uses.
             holder = other;
         }},
        {"inventory gone",
         [&] {
             // The actor keeps a handle to an inventory that no longer exists, and just the
             // equipment is left to weigh. This step has to stay last, since holder must not be
             // used after it.
             holder->remove();
             theWorld->flushDeletedEntities();
         }},
    };
    for (const Step& step : steps) {
        step.change();
        expectExact(step.name);
    }
}

// Mixes the kinds of change in orders the fixed list doesn't cover. The seed is constant and
// std::mt19937 is fully specified, so a failing step fails again at the same number.
TEST_F(ActorCarriedWeightTest, randomChangesAgreeWithTheFreshSumAfterEach) {
    std::mt19937 random(1234);
    // Gives 0 to n - 1. n must be above 0, since the remainder by zero is undefined.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    std::vector<EntityHandle> made;
    // The list also keeps handles of items that have since been removed, so a pick may miss. After
    // eight tries it gives up with null, which the cases below have to check for.
    auto anyLive = [&]() -> Collectable* {
        for (int tries = 0; tries < 8 && !made.empty(); ++tries) {
            if (auto* item = dynamic_cast<Collectable*>(
                    liveEntity(made[static_cast<std::size_t>(pick(static_cast<int>(made.size())))]))) {
                return item;
            }
        }
        return nullptr;
    };
    for (int step = 0; step < 600; ++step) {
        const int kind = pick(10);
        Collectable* item = anyLive();
        switch (kind) {
            case 0: {
                // One in three new items is ammunition. Other items weigh from 0 to 9.75 in
                // quarters, so weightless stacks occur too.
                Collectable* fresh = pick(3) == 0
                                         ? static_cast<Collectable*>(makeAmmo(1 + pick(30)))
                                         : makeItem(0.25f * static_cast<float>(pick(40)), 1 + pick(5), "thing");
                made.push_back(fresh->getHandle());
                // The result is ignored: a refused or merged item is just another state in which
                // the kept and fresh weights must agree.
                holder->addToInventory(fresh->getHandle(), fresh->getCount(), 0);
                break;
            }
            case 1:
                if (item != nullptr) item->setCount(pick(6));
                break;
            case 2:
                // Up to 2 unlisted, which can be more than the count and so reaches the case where
                // the difference is held at 0.
                if (item != nullptr) item->nlCount = pick(3);
                break;
            case 3:
                if (item != nullptr) item->weight = 0.1f * static_cast<float>(pick(100));
                break;
            case 4:
                if (item != nullptr && pick(2) == 0) item->remove();
                break;
            case 5:
                theWorld->flushDeletedEntities();
                break;
            case 6:
                // An emptied stack is skipped, because its count of 0 would go into pick as n.
                // Otherwise 1 up to the whole stack is taken.
                if (item != nullptr && item->getCount() > 0) {
                    const ActionResult taken =
                        holder->removeFromInventory(item->getHandle(), 1 + pick(item->getCount()), 0);
                    if (taken.code == 0) made.push_back(taken.subject);
                }
                break;
            case 7: {
                EntityHandle out;
                // Unique items go into one of the slots 0 to 2; in any other case, a null item
                // included, a slot is emptied. Refusals are fine here as well.
                if (item != nullptr && item->isUnique())
                    actor->putInSlot(item->getHandle(), out, pick(3), 0);
                else
                    actor->removeFromSlot(pick(3), out);
                break;
            }
            case 8: {
                Weapon* gun = makeWeapon(2.0f + static_cast<float>(pick(8)));
                made.push_back(gun->getHandle());
                // About half of the guns carry ammunition, so weapons with and without a second
                // weight beneath them both turn up.
                if (pick(2) == 0) gun->loadedAmmo = makeAmmo(1 + pick(20))->getHandle();
                EntityHandle out;
                actor->putInSlot(gun->getHandle(), out, pick(2), 0);
                break;
            }
            default:
                // Fires one round from the weapon in slot 0, stopping at 0 so the count doesn't go
                // negative.
                if (auto* gun = dynamic_cast<Weapon*>(liveEntity(actor->equipment[0]))) {
                    if (Entity* ammo = liveEntity(gun->loadedAmmo)) ammo->setCount(std::max(ammo->getCount() - 1, 0));
                }
                break;
        }
        expectExact("step " + std::to_string(step) + " kind " + std::to_string(kind));
        // Stops at the first mismatch, whose step and kind are in the message; going on would bury
        // it under hundreds of follow-up failures.
        if (HasFailure()) return;
    }
}

// A kept weight holds for the World it was worked out in. The same handles find nothing in another
// World, so answering 6 there from memory would be wrong.
TEST_F(ActorCarriedWeightTest, anotherWorldIsAskedAfresh) {
    Collectable* kit = makeItem(3.0f, 2, "kit");
    ASSERT_EQ(holder->addToInventory(kit->getHandle(), 2, 0).code, 0);
    EXPECT_EQ(actor->getWeight(), 6.0f);
    {
        // Nothing of the actor's is in an empty World.
        World other;
        // Declared after the other World, so it is destroyed first and the actor's World is
        // current again before the other one goes.
        const CurrentWorld current(&other);
        EXPECT_EQ(actor->getWeight(), 0.0f);
    }
    // The question there dropped the links it could not find, as working it out always does.
    expectExact("back in the actor's World");
}

// The weight is asked once before the plain field changes, so an answer could have been kept.
// Since no notice is given of the change, an item like this must keep the actor from relying on a
// kept weight at all.
TEST_F(ActorCarriedWeightTest, itemsThatWeighByOtherMeansAreAskedEveryTime) {
    TestItem* odd = TestItem::make();
    odd->weight = 2.0f;
    odd->count = 1;
    EntityHandle out;
    ASSERT_EQ(actor->putInSlot(odd->getHandle(), out, 0, 0).code, 0);
    EXPECT_EQ(actor->getWeight(), 2.0f);
    // A plain field of the test item: no held-item change is counted.
    odd->weight = 5.0f;
    EXPECT_EQ(actor->getWeight(), 5.0f);
}

// The epoch is the counter that tells a kept weight it is out of date. If the reset at each tick
// moved it, each kept weight would last one tick at most and keeping it would gain nothing.
TEST_F(ActorCarriedWeightTest, theNullEntityResetAtEveryTickIsNoChange) {
    Collectable* kit = makeItem(3.0f, 2, "kit");
    ASSERT_EQ(holder->addToInventory(kit->getHandle(), 2, 0).code, 0);
    EXPECT_EQ(actor->getWeight(), 6.0f);
    const std::uint64_t before = helditems::epoch();
    theWorld->resetNullEntity();
    EXPECT_EQ(helditems::epoch(), before) << "a kept weight outlives the tick";
    kit->count = 1;
    theWorld->resetNullEntity();
    // The reset must not put the counter back to an earlier value either, or the kit's drop from 2
    // to 1 would be lost and the actor would still answer 6.
    EXPECT_NE(helditems::epoch(), before) << "a change made before the reset still counts";
    expectExact("after the reset");
}

}  // namespace
