// The brain's firing mode: a blast that would catch a friend makes it fall back
// to the cheapest mode; neutrals do not count, and the check waits two seconds.

#include <gtest/gtest.h>

#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A body that stands on the map for the blast search.
class BlastBody : public Entity {
public:
    // The body is registered but has no place yet; lay() puts it on the map, and the blast search
    // depends on that.
    static BlastBody* make(std::int32_t player) {
        auto* b = static_cast<BlastBody*>(Entity::setUpNewEntity(new BlastBody(), Entity::classType(), true));
        b->playerIndex = player;
        return b;
    }
    bool isAlive() override { return true; }
    bool isIdle() override { return true; }
    const Attributes& getAttributes() override { return sheet; }
    // Every item is allowed, so a weapon judged unusable is not refused on the character's
    // account.
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override {
        ActionResult ok;
        ok.code = 0;
        return ok;
    }
    EntityHandle getActiveHandItem() override { return hand; }
    // The flag is ignored and the pack is returned as set; the item in hand is not added to it.
    EntityHandleList getInventory(bool) override { return pack; }
    Attributes sheet;
    EntityHandle hand;
    EntityHandleList pack;
};

// The ammunition stack. It does not claim to be a weapon, which also makes it the wrong item to
// hand to evaluateWeapon.
class Grenades : public Entity {
public:
    std::int32_t getCount() override { return count; }
    std::int32_t count = 40;
};

/// A launcher with a blast radius; its mode choices are recorded.
class Launcher : public Entity {
public:
    bool isWeapon() override { return true; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    bool canFire() override { return true; }
    float getRange(EntityHandle) override { return 30.0f; }
    float getDamageRadius() override { return 3.0f; }
    // Both mode choices only count and report success; mode itself stays as SetUp left it, so the
    // counters are the sole trace of what the brain chose.
    bool selectBestMode() override {
        ++best;
        return true;
    }
    bool selectCheapestMode() override {
        ++cheapest;
        return true;
    }
    // Takes the first item without checking that it fits, and gives an empty handle for an empty
    // list.
    EntityHandle findAmmo(const EntityHandleList& items) override { return items.empty() ? EntityHandle() : items[0]; }
    WeaponMode mode;
    int best = 0;
    int cheapest = 0;
};

/// An item that fires at the range the test sets.
class RangedItem : public itemtest::TestItem {
public:
    // Sets the weapon flag as well as the range, since a plain TestItem is not taken for a weapon
    // by itself.
    static RangedItem* make(float range) {
        auto* item = static_cast<RangedItem*>(Entity::setUpNewEntity(new RangedItem(), TestItem::type(), true));
        item->weapon = true;
        item->range = range;
        return item;
    }
    float getRange(EntityHandle) override { return range; }
    bool canFire() override { return true; }
    float range = 0.0f;
};

template <class T>
T* makeEntity() {
    return static_cast<T*>(Entity::setUpNewEntity(new T(), Entity::classType(), true));
}

class BrainWeaponTest : public itemtest::ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        worldtest::makePlayers(*world, 5, {1});
        // A side of its own each, so each pair's relation is its own.
        for (std::int32_t i = 1; i < 5; ++i) world->players[static_cast<std::size_t>(i)].info.team = i;
        // The number decides how a bystander is seen: -10 makes player 2 a foe, 10 makes player 3
        // a friend and 0 leaves player 4 neutral.
        world->setRelation(-10, 1, 2);
        world->setRelation(10, 1, 3);
        world->setRelation(0, 1, 4);
        // The clock the weapon check is compared with. A check made now stores 10, and the tests
        // choose lastWeaponCheck relative to it.
        world->nextTickTime = 10.0f;
        gun = makeEntity<Launcher>();
        gun->mode.enabled = 1;
        ammo = makeEntity<Grenades>();
        shooter = BlastBody::make(1);
        shooter->sheet.skills[Skills::SmallGuns] = 90;
        shooter->sheet.stats[Stats::Perception] = 10;
        shooter->hand = gun->getHandle();
        shooter->pack = {ammo->getHandle()};
        lay(shooter, Vector3(10.0f, 0.0f, 10.0f));
        foe = BlastBody::make(2);
        // Five units from the shooter: within the launcher's range of 30, and far enough that the
        // blast of radius 3 does not reach the shooter.
        lay(foe, Vector3(15.0f, 0.0f, 10.0f));
        brain = BaseAI::createRegistered();
        brain->attached = shooter->getHandle();
        shooter->attached = brain->getHandle();
        brain->currentTarget = foe->getHandle();
    }

    Launcher* gun = nullptr;
    Grenades* ammo = nullptr;
    BlastBody* shooter = nullptr;
    BlastBody* foe = nullptr;
    BaseAI* brain = nullptr;
};

TEST_F(BrainWeaponTest, aFriendInTheBlastGivesTheCheapestModeAndANeutralIsIgnored) {
    // The bystander stands at 13 and the foe at 15, so they are 2 apart and the blast of 3 covers
    // both. The last row has nobody nearby and shows that a low count, 9 against 40, is enough by
    // itself for the cheapest mode.
    const struct {
        const char* name;
        std::int32_t bystander;  // player; 0 none
        std::int32_t ammoLeft;
        int cheapest;
    } cases[] = {
        {"only the foe in the blast", 0, 40, 0},
        {"a friend beside the foe", 3, 40, 1},
        {"a neutral beside the foe", 4, 40, 0},
        {"a second foe beside the foe", 2, 40, 0},
        {"few rounds left", 0, 9, 1},
    };
    for (const auto& c : cases) {
        BlastBody* other = nullptr;
        if (c.bystander != 0) {
            other = BlastBody::make(c.bystander);
            // On the line of fire, short of the target, inside the blast.
            lay(other, Vector3(13.0f, 0.0f, 10.0f));
        }
        ammo->count = c.ammoLeft;
        // The launcher is shared by all rows, so its counters start again for each. Setting the
        // last check to 0 puts it 10 seconds back, which lets the check run every time.
        gun->best = gun->cheapest = 0;
        brain->lastWeaponCheck = 0.0f;
        EXPECT_EQ(brain->prepareWeapon(), gun->getHandle()) << c.name;
        // The best mode is asked for in every row, even where the cheapest one is chosen as well.
        EXPECT_EQ(gun->best, 1) << c.name;
        EXPECT_EQ(gun->cheapest, c.cheapest) << c.name;
        EXPECT_EQ(brain->lastWeaponCheck, 10.0f) << c.name;
        // A bystander left standing would be in the next row's blast too and could change its
        // result.
        if (other != nullptr) other->remove();
    }
}

TEST_F(BrainWeaponTest, theWeaponIsCheckedAtMostEveryTwoSeconds) {
    // At time 10, a last check at 8.5 is too recent, while one at 8.0 is exactly two seconds old
    // and counts as due. The weapon is returned in either case; only the choice of mode is
    // skipped.
    brain->lastWeaponCheck = 8.5f;
    EXPECT_EQ(brain->prepareWeapon(), gun->getHandle());
    EXPECT_EQ(gun->best, 0) << "1.5 s after the last check";
    brain->lastWeaponCheck = 8.0f;
    brain->prepareWeapon();
    EXPECT_EQ(gun->best, 1);
}

TEST_F(BrainWeaponTest, aWeaponTheCharacterMayNotUseOrCannotFeedIsUnusable) {
    // The same empty list goes into all three calls, so the different answers come from the weapon
    // handle alone. An empty handle is accepted and judged unusable.
    const EntityHandleList none;
    EXPECT_FALSE(brain->evaluateWeapon(gun->getHandle(), foe->worldPosition(), none).unusable);
    EXPECT_TRUE(brain->evaluateWeapon(ammo->getHandle(), foe->worldPosition(), none).unusable) << "not a weapon";
    EXPECT_TRUE(brain->evaluateWeapon(EntityHandle(), foe->worldPosition(), none).unusable);
}

TEST_F(BrainWeaponTest, aWeaponWithALongerReachIsTakenIntoTheHandOnlyOnceTheCharacterCarriesIt) {
    const struct {
        const char* name;
        bool carried;
    } cases[] = {
        {"the rifle in the pack", true},
        {"the rifle at the feet", false},
    };
    for (const auto& c : cases) {
        itemtest::LimbActor* actor = itemtest::LimbActor::make();
        actor->playerIndex = 1;
        // The foe is 5 units away: the pistol's range of 3 falls short and the rifle's 25 reaches,
        // so the brain has a reason to change weapons.
        place(actor, Vector3(20.0f, 0.0f, 10.0f));
        actor->updateMapCells();
        actor->sheet.current.derived[Derived::MaxActionPoints] = 10;
        actor->status.actionPoints = 10.0f;
        RangedItem* pistol = RangedItem::make(3.0f);
        RangedItem* rifle = RangedItem::make(25.0f);
        const std::int32_t hand = actor->getCurrentHand();
        // These steps are asserted because the row means nothing unless the pistol is first
        // carried and then in the hand.
        ASSERT_EQ(actor->addToInventory(pistol->getHandle(), 1, 0).code, 0) << c.name;
        ASSERT_EQ(actor->equip(pistol->getHandle(), hand, 0).code, 0) << c.name;
        if (c.carried) {
            ASSERT_EQ(actor->addToInventory(rifle->getHandle(), 1, 0).code, 0) << c.name;
        } else {
            // Half a unit from the actor, near enough to be picked up but not part of its
            // inventory.
            lay(rifle, Vector3(20.5f, 0.0f, 10.0f));
        }
        BaseAI* mind = BaseAI::createRegistered();
        mind->attached = actor->getHandle();
        actor->attached = mind->getHandle();
        mind->currentTarget = foe->getHandle();

        // Starts after the setup, so a warning about the inventory can only come from
        // prepareWeapon, for instance from equipping a rifle that is not carried.
        testsupport::WarningCapture warnings;
        const EntityHandle held = mind->prepareWeapon();
        EXPECT_FALSE(warnings.contains("inventory")) << c.name;
        if (c.carried) {
            EXPECT_EQ(held, rifle->getHandle()) << c.name;
            EXPECT_TRUE(actor->inventoryHas(pistol->getHandle())) << c.name << ": the pistol goes into the pack";
        } else {
            // The pick-up plays first; the hand keeps the pistol until the rifle is carried.
            EXPECT_EQ(held, pistol->getHandle()) << c.name;
            EXPECT_EQ(actor->pendingPickUpItem, rifle->getHandle()) << c.name;
            EXPECT_FALSE(actor->hasItem(rifle->getHandle())) << c.name;
        }
        // Each row builds its own actor and brain; removing them keeps the first pair out of the
        // second row, while the foe is shared.
        mind->remove();
        actor->remove();
    }
}

}  // namespace
