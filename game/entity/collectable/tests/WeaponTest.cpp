/*
 * Checks weapons and ammunition stacks from several sides: registry order, the stream and binary
 * stored forms, firing modes, loading and unloading, damage figures, network commands and stack
 * merging. The fixture builds a rifle or an ammunition stack, and each test then drives the weapon
 * directly, through a Wearer's inventory and equipment, or through a NetCommand. Rounds live
 * either in an inventory stack or in the entity named by a weapon's loadedAmmo handle, so the
 * loading tests check both sides of a transfer. Start settings are shared between tests and are
 * reset in TearDown. Removed entities are only expected to be gone after flush().
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/net/NetCommand.h"
#include "tests/support/WarningCapture.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

// The default usage of 0 gives a mode that fires with an empty magazine, so tests about rounds
// have to pass a usage of their own.
WeaponMode enabledMode(std::int32_t ammoUsage = 0) {
    WeaponMode m;
    m.enabled = 1;
    m.ammoUsage = ammoUsage;
    return m;
}

class WeaponTest : public ItemTest {
protected:
    // The start state outlives a single test. Without this reset, the free ammunition switched on
    // in one test would let empty rifles fire in later ones.
    void TearDown() override {
        resetStartStateForTests();
        ItemTest::TearDown();
    }

    /// A rifle taking the default ammunition type, magazine of 20.
    Weapon* makeRifle() {
        Weapon* weapon = Weapon::createRegistered();
        weapon->ammoType = Ammo::ammoTypes()[Ammo::kDefaultType];
        weapon->magazineCapacity = 20;
        // Only slot 0 is enabled and nothing is loaded, so a fresh rifle has one usable mode and
        // cannot fire until a test sets loadedAmmo or loads a stack.
        weapon->modes[0] = enabledMode(1);
        return weapon;
    }

    /// A stack of the default ammunition type; its name tells stacks apart.
    Ammo* makeAmmo(std::int32_t count, const char* name = "rounds") {
        Ammo* ammo = Ammo::createRegistered();
        ammo->count = count;
        ammo->displayName = name;
        return ammo;
    }

    /// A stack carried by the wearer.
    EntityHandle carried(Wearer& wearer, Ammo* ammo) {
        // The whole stack is offered. A refusal is recorded as a non-fatal failure, so the handle
        // is returned even then and the test goes on.
        EXPECT_EQ(wearer.addToInventory(ammo->getHandle(), ammo->count, 0).code, 0);
        return ammo->getHandle();
    }

    // Adds up stacks by display name and skips handles that no longer resolve. Rounds in a
    // magazine are not counted, which lets a test tell loaded rounds from carried ones of the same
    // name.
    std::int32_t inventoryCount(Wearer& wearer, const char* name) {
        std::int32_t n = 0;
        for (EntityHandle item : wearer.getInventory(true)) {
            Entity* entity = item.resolve();
            if (entity != nullptr && entity->displayName == name) n += entity->getCount();
        }
        return n;
    }

    /// The command as the actor's own order.
    static NetCommand command(std::uint8_t opcode, Entity& actor, std::uint32_t value, bool flag0) {
        NetCommand c;
        c.opcode = opcode;
        // Only the index part of the actor's handle goes into the command; the value and the flag
        // are packed together by the call below.
        c.actor = actor.getHandle().index;
        c.setFlagsValue(value, flag0);
        return c;
    }
};

TEST_F(WeaponTest, weaponKeepsItsRegistryPlaceAndAmmoComesAfterIt) {
    const std::int32_t weapon = findEntityClassIndex(String("Weapon"));
    ASSERT_GE(weapon, 0);
    // The three classes must stay neighbours in the order Sneak, Weapon, Ammo. Registering another
    // class between them shifts the indices and fails here.
    EXPECT_EQ(weapon, findEntityClassIndex(String("Sneak")) + 1);
    EXPECT_EQ(findEntityClassIndex(String("Ammo")), weapon + 1);
    for (const char* name : {"Weapon", "Ammo"}) {
        Entity::ClassType* type = entityClassAt(findEntityClassIndex(String(name)));
        ASSERT_NE(type, nullptr);
        // This is an exact comparison, so a further class flag fails it just as a missing
        // kPlaceable does.
        EXPECT_EQ(type->getClassFlags(), Entity::ClassType::kPlaceable) << name;
        Entity* made = type->create(true);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className, name);
        EXPECT_TRUE(made->isCollectable());
    }
}

TEST_F(WeaponTest, aNewAmmoStackHasTheDefaultTypeAndNormalDamage) {
    Ammo* ammo = Ammo::createRegistered();
    ASSERT_EQ(Ammo::ammoTypes().size(), 20u);
    EXPECT_EQ(Ammo::ammoTypes()[0], "None");
    EXPECT_EQ(ammo->getAmmoType(), Ammo::ammoTypes()[2]);
    EXPECT_EQ(ammo->getAmmoVariant(), "None");
    EXPECT_EQ(ammo->getDamageBaseType(), "normal");
    EXPECT_EQ(ammo->getDamageSpecialType(), "normal");
    EXPECT_TRUE(ammo->getImpactFX().empty());
    EXPECT_TRUE(ammo->getImpactSound().empty());
    EXPECT_TRUE(ammo->isAmmo());
    EXPECT_EQ(ammo->getInventoryCategory(), "ammo");
    EXPECT_TRUE(ammo->dealsNormalDamage());
}

TEST_F(WeaponTest, ammoWithoutAnImpactSoundLeavesTheSoundToTheWeaponMode) {
    Ammo* ammo = makeAmmo(5);
    ammo->impactSoundFx = "none";
    ammo->impactFx = "sprites/fx/ammo.spr";
    // An ASSERT inside a lambda returns from the lambda only. If writing failed, the test would
    // still go on to read whatever bytes came out.
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(ammo->writeStream(out, false)); });
    Ammo* read = Ammo::createRegistered();
    BIStream in = over(bytes);
    ASSERT_TRUE(read->readStream(in, false));
    // The sound was set to the word "none" but comes back empty from the stored form. The empty
    // value is what makes the weapon fall back to its mode below.
    EXPECT_TRUE(read->getImpactSound().empty());

    Weapon* rifle = makeRifle();
    rifle->modes[0].impactSoundFx = "bullet";
    rifle->modes[0].impactFx = "sprites/fx/mode.spr";
    EXPECT_EQ(rifle->getImpactSound(), "bullet");
    rifle->loadedAmmo = read->getHandle();
    // Sound and effect fall back separately: with the same stack loaded, the sound still comes
    // from the mode while the effect comes from the ammunition.
    EXPECT_EQ(rifle->getImpactSound(), "bullet");
    EXPECT_EQ(rifle->getImpactFX(), "sprites/fx/ammo.spr");
}

TEST_F(WeaponTest, storedFormsOfAnotherVersionAreRefusedAndKeepTheDefaults) {
    // The casts give both list elements one type, so the same body runs for an ammunition stack
    // and for a weapon.
    for (Entity* entity : {static_cast<Entity*>(Ammo::createRegistered()), static_cast<Entity*>(makeRifle())}) {
        std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(entity->writeBinary(out, true)); });
        // The binary form opens with the version as four bytes, lowest first. The explicit length
        // is needed because the literal holds zero bytes, at which a plain C string would end.
        ASSERT_EQ(bytes.substr(0, 4), std::string("\x01\0\0\0", 4));
        // Changing the lowest byte turns version 1 into version 2 and leaves the rest of the data
        // intact, so the version alone causes the refusal.
        bytes[0] = 2;
        Entity* read = entity->getClassType().create(true);
        // Taken before the read, so the check below shows that a refused read has not overwritten
        // the field.
        const String typeBefore = read->getAmmoType();
        testsupport::WarningCapture warnings;
        BIStream in = over(bytes);
        EXPECT_FALSE(read->readBinary(in));
        EXPECT_TRUE(warnings.contains("incorrect version")) << entity->className.c_str();
        EXPECT_EQ(read->getAmmoType(), typeBefore);
        EXPECT_EQ(read->getCount(), 1);
    }
}

TEST_F(WeaponTest, aWeaponRoundTripsItsFieldsAndModesThroughBothForms) {
    Weapon* rifle = makeRifle();
    rifle->modes[1] = enabledMode(3);
    rifle->modes[1].displayName = "Burst";
    // Slots 2 and 3 stay disabled, so this mode lies behind a gap and cannot be selected. It must
    // be stored all the same, because the check compares the complete set of modes.
    rifle->modes[4] = enabledMode(9);
    rifle->currentMode = 1;
    rifle->targeted = true;
    rifle->minimumDamage = 7;
    rifle->maximumDamage = 12;
    rifle->damageRadius = 1.5f;
    rifle->soundType = "rifle";
    rifle->weaponPerk = "Night Scope";
    rifle->modifiers.stats[Stats::Strength] = 2;
    // Shared by both forms, so a field dropped from either one fails the same expectation. The
    // radius of 1.5 has an exact float value, which allows a plain equality test.
    auto check = [&](Weapon& read) {
        EXPECT_EQ(read.modes, rifle->modes);
        EXPECT_EQ(read.currentMode, 1);
        EXPECT_TRUE(read.targeted);
        EXPECT_EQ(read.minimumDamage, 7);
        EXPECT_EQ(read.maximumDamage, 12);
        EXPECT_EQ(read.damageRadius, 1.5f);
        EXPECT_EQ(read.soundType, "rifle");
        EXPECT_EQ(read.weaponPerk, "Night Scope");
        EXPECT_EQ(read.magazineCapacity, 20);
        EXPECT_EQ(read.ammoType, rifle->ammoType);
        EXPECT_EQ(read.modifiers.stats[Stats::Strength], 2);
    };
    const std::string stream = written([&](BOStream& out) { ASSERT_TRUE(rifle->writeStream(out, false)); });
    Weapon* fromStream = Weapon::createRegistered();
    BIStream in = over(stream);
    ASSERT_TRUE(fromStream->readStream(in, false));
    check(*fromStream);
    const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(rifle->writeBinary(out, true)); });
    Weapon* fromBinary = Weapon::createRegistered();
    BIStream bin = over(binary);
    ASSERT_TRUE(fromBinary->readBinary(bin));
    check(*fromBinary);
}

TEST_F(WeaponTest, onlyTheModesBeforeTheFirstGapAreUsable) {
    Weapon* weapon = Weapon::createRegistered();
    EXPECT_EQ(weapon->getModeCount(), 0);
    weapon->modes[0] = enabledMode();
    weapon->modes[1] = enabledMode();
    weapon->modes[3] = enabledMode();
    // Slots 0, 1 and 3 are enabled. Counting stops at the empty slot 2 and gives 2, not 3.
    EXPECT_EQ(weapon->getModeCount(), 2);
    weapon->currentMode = 1;
    // With two usable modes a step in either direction lands on the other one. This shows that
    // slot 3 is not reached, not which way the flag turns; the test with three modes settles that.
    weapon->cycleMode(false);
    EXPECT_EQ(weapon->currentMode, 0);
    weapon->cycleMode(true);
    EXPECT_EQ(weapon->currentMode, 1);
    // Slot 3 is enabled but lies behind the gap, so the request is ignored and mode 1 stays. A
    // negative request is treated differently: -4 selects mode 0.
    weapon->setMode(3);
    EXPECT_EQ(weapon->currentMode, 1);
    weapon->setMode(-4);
    EXPECT_EQ(weapon->currentMode, 0);
}

TEST_F(WeaponTest, aStoredModePastTheUsableOnesWarnsAndFallsBackToTheFirst) {
    struct Case {
        // With modes 0 and 1 usable, 5 is a real slot that is not enabled, while 1000 and -3 lie
        // outside the six slots altogether.
        std::int32_t stored;
    } const cases[] = {{5}, {1000}, {-3}};
    for (const Case& c : cases) {
        Weapon* weapon = makeRifle();
        weapon->modes[1] = enabledMode(2);
        weapon->modes[0].maximumRange = 7.0f;
        weapon->currentMode = c.stored;
        const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(weapon->writeStream(out, false)); });
        Weapon* read = Weapon::createRegistered();
        BIStream in = over(bytes);
        ASSERT_TRUE(read->readStream(in, false));
        // Reading keeps the bad number as it was stored. The correction happens later, when the
        // current mode is first asked for.
        EXPECT_EQ(read->currentMode, c.stored);
        testsupport::WarningCapture warnings;
        // Every per-mode query stays inside the six slots.
        if (c.stored != 5) {
            // This must run before getCurrentWeaponMode(), which sets currentMode to 0 and would
            // hide the out-of-range value. The 7 is the range given to mode 0, so that slot is the
            // one used.
            EXPECT_EQ(read->getRange(EntityHandle()), 7.0f) << c.stored;
        }
        // Comparing addresses shows that the weapon's own slot 0 is returned, not a copy or a
        // separate fallback object.
        EXPECT_EQ(&read->getCurrentWeaponMode(), &read->modes[0]) << c.stored;
        EXPECT_EQ(read->currentMode, 0);
        EXPECT_TRUE(warnings.contains("Invalid mode(" + std::to_string(c.stored) + ") requested from weapon"))
            << c.stored;
    }
}

TEST_F(WeaponTest, aBurstStartsWithFewerRoundsThanItUsesAndEmptiesTheMagazine) {
    Weapon* rifle = makeRifle();
    rifle->modes[0] = enabledMode(5);
    Ammo* ammo = makeAmmo(3);
    rifle->loadedAmmo = ammo->getHandle();
    // The mode uses 5 rounds and only 3 are loaded. One round is enough to start; consumeAmmo()
    // then takes the 3 that are there and still reports success.
    EXPECT_TRUE(rifle->canFire());
    EXPECT_TRUE(rifle->consumeAmmo());
    EXPECT_EQ(rifle->getAmmoCount(), 0);
    EXPECT_FALSE(rifle->canFire());
    EXPECT_FALSE(rifle->consumeAmmo());
    // The empty stack stays in the magazine.
    EXPECT_EQ(rifle->loadedAmmo, ammo->getHandle());
    // A mode that needs no rounds fires regardless; a disabled one never.
    rifle->modes[0].ammoUsage = 0;
    EXPECT_TRUE(rifle->canFire());
    rifle->modes[0].enabled = 0;
    rifle->currentMode = 0;
    EXPECT_FALSE(rifle->canFire());
}

TEST_F(WeaponTest, freeAmmunitionHoldsOnlyOutsideMultiplayer) {
    Weapon* rifle = makeRifle();
    rifle->modes[0] = enabledMode(5);
    EXPECT_FALSE(rifle->canFire());
    startState().noAmmoCost = true;
    // The magazine is empty throughout, so this result comes from the setting alone. consumeAmmo()
    // likewise succeeds with nothing to take.
    EXPECT_TRUE(rifle->canFire());
    EXPECT_TRUE(rifle->consumeAmmo());
    // The setting is still on here, yet the empty rifle is refused again: multiplayer overrides
    // it.
    world->multiplayer = 1;
    EXPECT_FALSE(rifle->canFire());
    world->multiplayer = 0;
}

TEST_F(WeaponTest, loadingTopsUpTheMagazineFromTheInventoryStack) {
    Wearer* wearer = Wearer::make();
    Weapon* rifle = makeRifle();
    rifle->loadedAmmo = makeAmmo(12)->getHandle();
    const EntityHandle stack = carried(*wearer, makeAmmo(30));
    EXPECT_EQ(rifle->findAmmo(wearer->getInventory(true)), stack);
    const ActionResult r = rifle->loadAmmo(stack, wearer->getHandle());
    EXPECT_EQ(r.code, 0);
    // The magazine holds 12 of 20, so 8 rounds move: 12 + 8 = 20 loaded and 30 - 8 = 22 left in
    // the stack.
    EXPECT_EQ(rifle->getAmmoCount(), 20);
    EXPECT_EQ(inventoryCount(*wearer, "rounds"), 22);
    // The carried stack was only partly used, so its handle still works for a second try. The full
    // magazine then refuses without taking any rounds.
    const ActionResult full = rifle->loadAmmo(stack, wearer->getHandle());
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.reason, "weaponFull");
    EXPECT_EQ(inventoryCount(*wearer, "rounds"), 22);
}

TEST_F(WeaponTest, anotherVariantFirstGoesBackToTheInventory) {
    Wearer* wearer = Wearer::make();
    Weapon* rifle = makeRifle();
    rifle->loadedAmmo = makeAmmo(5, "standard")->getHandle();
    Ammo* piercing = makeAmmo(10, "piercing");
    piercing->ammoVariant = "Armor Piercing";
    const EntityHandle stack = carried(*wearer, piercing);
    // A magazine holding rounds only takes more of the same.
    EXPECT_TRUE(rifle->findAmmo(wearer->getInventory(true)).isNull());
    // Naming the stack outright does what findAmmo() would not offer. The 5 standard rounds go
    // back to the inventory first, then all 10 piercing ones are loaded, so the count is 10 and
    // not 15.
    EXPECT_EQ(rifle->loadAmmo(stack, wearer->getHandle()).code, 0);
    EXPECT_EQ(inventoryCount(*wearer, "standard"), 5);
    EXPECT_EQ(inventoryCount(*wearer, "piercing"), 0);
    EXPECT_EQ(rifle->getAmmoCount(), 10);
    EXPECT_EQ(rifle->getAmmoVariant(), "Armor Piercing");
}

TEST_F(WeaponTest, theWrongAmmunitionIsRefused) {
    Wearer* wearer = Wearer::make();
    Weapon* fist = Weapon::createRegistered();
    fist->modes[0] = enabledMode();
    // The capacity leaves room for rounds, so the refusal below is about the type and not about a
    // full magazine. The weapon's ammoType is left at its initial value.
    fist->magazineCapacity = 20;
    const EntityHandle rounds = carried(*wearer, makeAmmo(10));
    ActionResult r = fist->loadAmmo(rounds, wearer->getHandle());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "wrongAmmo");
    EXPECT_EQ(fist->getDamageBaseType(), "normal");
    EXPECT_TRUE(fist->findAmmo(wearer->getInventory(true)).isNull());

    Weapon* rifle = makeRifle();
    Ammo* fuel = makeAmmo(10, "fuel");
    fuel->ammoType = Ammo::ammoTypes()[Ammo::kFlamerFuel];
    r = rifle->loadAmmo(carried(*wearer, fuel), wearer->getHandle());
    EXPECT_EQ(r.reason, "wrongAmmo");
    // Something that is not ammunition at all.
    r = rifle->loadAmmo(fist->getHandle(), wearer->getHandle());
    // An item that is not ammunition gets a different code and no reason text, unlike the
    // "wrongAmmo" refusals with code 1.
    EXPECT_EQ(r.code, 0x20);
    EXPECT_TRUE(r.reason.empty());
    EXPECT_EQ(rifle->getAmmoCount(), 0);
    // None of the refused attempts may have cost the wearer any of the 10 carried rounds.
    EXPECT_EQ(inventoryCount(*wearer, "rounds"), 10);
}

TEST_F(WeaponTest, roundsThatAreNotInTheUsersInventoryAreNotLoaded) {
    Wearer* wearer = Wearer::make();
    Weapon* rifle = makeRifle();
    // This stack is never added to the wearer's inventory. Passing a valid handle is not enough,
    // and after the refusal neither the magazine nor the stack has changed.
    Ammo* onTheGround = makeAmmo(10);
    const ActionResult r = rifle->loadAmmo(onTheGround->getHandle(), wearer->getHandle());
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(rifle->getAmmoCount(), 0);
    EXPECT_EQ(onTheGround->getCount(), 10);
}

TEST_F(WeaponTest, roundsWithNowhereToGoStayInTheMagazine) {
    itemtest::UseTarget* noInventory = itemtest::UseTarget::make();
    Weapon* rifle = makeRifle();
    Ammo* rounds = makeAmmo(5);
    rifle->loadedAmmo = rounds->getHandle();
    // With true the rounds are meant for the user's inventory. This target has none, so the result
    // is null and the 5 rounds stay loaded instead of being lost.
    EXPECT_TRUE(rifle->unloadAmmo(noInventory->getHandle(), true).isNull());
    EXPECT_EQ(rifle->getAmmoCount(), 5);
    // Unloading to the caller hands the stack over; an empty one is removed.
    EXPECT_EQ(rifle->unloadAmmo(EntityHandle(), false), rounds->getHandle());
    EXPECT_TRUE(rifle->loadedAmmo.get().isNull());
    const EntityHandle empty = makeAmmo(0)->getHandle();
    rifle->loadedAmmo = empty;
    EXPECT_TRUE(rifle->unloadAmmo(EntityHandle(), false).isNull());
    // The removal of the empty stack is checked only after pending removals have been carried out.
    flush();
    EXPECT_TRUE(gone(empty));
}

TEST_F(WeaponTest, damageTypesFollowTheAmmunitionAsTheDefaultsSay) {
    Weapon* rifle = makeRifle();
    // A rifle that takes ammunition has no base damage type while nothing is loaded. The weapon
    // without an ammunition type in the wrong-ammunition test reports "normal" instead.
    EXPECT_TRUE(rifle->getDamageBaseType().empty());
    EXPECT_EQ(rifle->getAmmoVariant(), "None");
    Ammo* poison = makeAmmo(4);
    poison->specialDamageType = "poison";
    poison->baseDamageType = "gas";
    rifle->loadedAmmo = poison->getHandle();
    EXPECT_EQ(rifle->getDamageBaseType(), "gas");
    // The base type already follows the loaded stack, but the weapon's own special type still
    // wins. Only after that default is set to "None" does the stack's "poison" show through.
    EXPECT_EQ(rifle->getDamageSpecialType(), "normal");
    rifle->defaultSpecialDamageType = "None";
    EXPECT_EQ(rifle->getDamageSpecialType(), "poison");
    // A stale handle reads as nothing loaded and is cleared.
    poison->remove();
    flush();
    EXPECT_EQ(rifle->getAmmoCount(), 0);
    EXPECT_TRUE(rifle->loadedAmmo.get().isNull());
}

TEST_F(WeaponTest, targetedShotsNeedAModeThatCanCallThem) {
    Wearer* wearer = Wearer::make();
    Weapon* rifle = makeRifle();
    // Writing the equipment slot directly makes the wearer the holder without going through
    // equipItem(), which would also load rounds and pick a mode.
    wearer->equipment.edit()[0] = rifle->getHandle();
    rifle->executeCommand(command(NetCommand::SetTargetedShot, *wearer, 1, false));
    EXPECT_FALSE(rifle->targeted);
    // Switching on is refused because the current mode cannot call shots; switching off succeeds
    // in any case.
    EXPECT_FALSE(rifle->setTargeted(true));
    EXPECT_TRUE(rifle->setTargeted(false));
    rifle->modes[0].canCallShot = 1;
    rifle->executeCommand(command(NetCommand::SetTargetedShot, *wearer, 1, false));
    EXPECT_TRUE(rifle->targeted);
    EXPECT_TRUE(rifle->isTargetedShot(wearer->getHandle()));
    // The trait belongs to the user, so isTargetedShot() can say no although the weapon itself was
    // just set to targeted.
    wearer->sheet.current.optionalTraits.flags[Weapon::kNoCalledShotsTrait] = 1;
    EXPECT_FALSE(rifle->isTargetedShot(wearer->getHandle()));
    rifle->executeCommand(command(NetCommand::SetTargetedShot, *wearer, 0, false));
    EXPECT_FALSE(rifle->targeted);
}

TEST_F(WeaponTest, onlyTheHolderCyclesTheMode) {
    Wearer* holder = Wearer::make();
    Wearer* other = Wearer::make();
    Weapon* rifle = makeRifle();
    rifle->modes[1] = enabledMode(3);
    rifle->modes[2] = enabledMode(6);
    holder->equipment.edit()[1] = rifle->getHandle();
    rifle->executeCommand(command(NetCommand::CycleWeaponMode, *other, 0, false));
    EXPECT_EQ(rifle->currentMode, 0);
    // The mode now allows called shots, so the refusal that follows can only come from the sender
    // not holding the rifle.
    rifle->modes[0].canCallShot = 1;
    rifle->executeCommand(command(NetCommand::SetTargetedShot, *other, 1, false));
    EXPECT_FALSE(rifle->targeted);
    rifle->executeCommand(command(NetCommand::CycleWeaponMode, *holder, 0, false));
    EXPECT_EQ(rifle->currentMode, 1);
    // The flag reverses the direction. From mode 1 it steps back to 0, and the next step wraps
    // round to 2, the last usable mode.
    rifle->executeCommand(command(NetCommand::CycleWeaponMode, *holder, 0, true));
    EXPECT_EQ(rifle->currentMode, 0);
    rifle->executeCommand(command(NetCommand::CycleWeaponMode, *holder, 0, true));
    EXPECT_EQ(rifle->currentMode, 2);
    rifle->executeCommand(command(NetCommand::Reload, *holder, 0, false));
    EXPECT_EQ(rifle->currentMode, 2);
}

TEST_F(WeaponTest, damageScalesWithTheModeAndTheUsersPerks) {
    Wearer* user = Wearer::make();
    Weapon* rifle = makeRifle();
    rifle->minimumDamage = 10;
    rifle->maximumDamage = 20;
    rifle->modes[0].damageMultiplier = 1.5f;
    // 10 × 1.5 = 15, with no perk involved yet.
    EXPECT_EQ(rifle->getMinDamage(user->getHandle()), 15);
    user->sheet.current.perks[Weapon::kRangedDamagePerk] = 2;
    // The figures fit 15 percent per perk rank with the fraction dropped: 15 × 1.3 = 19.5 becomes
    // 19, and the maximum is 20 × 1.5 × 1.3 = 39.
    EXPECT_EQ(rifle->getMinDamage(user->getHandle()), 19);
    EXPECT_EQ(rifle->getMaxDamage(user->getHandle()), 39);
    // Blows add the melee damage instead of the ranged perk.
    rifle->modes[0].weaponSkill = "meleeWeapons";
    user->sheet.current.derived[Derived::MeleeDamage] = 4;
    // 10 × 1.5 + 4 = 19: the melee damage is added after the multiplier, as (10 + 4) × 1.5 would
    // give 21. The two ranged ranks are still set but do not count.
    EXPECT_EQ(rifle->getMinDamage(user->getHandle()), 19);
    // Fire damage with the fire perk.
    Weapon* flamer = Weapon::createRegistered();
    flamer->modes[0] = enabledMode();
    flamer->defaultBaseDamageType = "fire";
    flamer->minimumDamage = 20;
    // Cleared so that only the fire perk can raise the result: 20 × 1.15 = 23.
    user->sheet.current.perks[Weapon::kRangedDamagePerk] = 0;
    user->sheet.current.perks[Weapon::kFireDamagePerk] = 1;
    EXPECT_EQ(flamer->getMinDamage(user->getHandle()), 23);
}

TEST_F(WeaponTest, modeSelectionPrefersDamageOrThrift) {
    Weapon* rifle = makeRifle();
    rifle->modes[0] = enabledMode(1);
    rifle->modes[1] = enabledMode(5);
    rifle->modes[2] = enabledMode(1);
    rifle->modes[2].damageMultiplier = 2.0f;
    EXPECT_TRUE(rifle->selectBestMode());
    // Mode 1 wins with 5 rounds per shot although mode 2 has twice the multiplier. That fits
    // weighing rounds times multiplier: 1, 5 and 2 for the three modes.
    EXPECT_EQ(rifle->currentMode, 1);
    EXPECT_TRUE(rifle->selectCheapestMode());
    // Modes 0 and 2 both use one round; mode 0 is the one chosen.
    EXPECT_EQ(rifle->currentMode, 0);
    rifle->modes[0].spread = "Cone";
    // With a "Cone" spread on mode 0 the call reports failure, even though mode 2 costs the same
    // and was given no such spread.
    EXPECT_FALSE(rifle->selectCheapestMode());
    Weapon* none = Weapon::createRegistered();
    EXPECT_FALSE(none->selectCheapestMode());
    EXPECT_EQ(none->currentMode, 0);
}

TEST_F(WeaponTest, equippingLoadsFromTheInventoryAndUnequippingGivesTheRoundsBack) {
    Wearer* wearer = Wearer::make();
    Weapon* rifle = makeRifle();
    rifle->modes[1] = enabledMode(4);
    carried(*wearer, makeAmmo(25));
    ASSERT_EQ(wearer->equipItem(rifle->getHandle(), 0, 0).code, 0);
    EXPECT_TRUE(rifle->isEffectApplied());
    EXPECT_EQ(rifle->getAmmoCount(), 20);
    // Equipping also picks a mode: the one using 4 rounds is selected over mode 0, which uses 1.
    EXPECT_EQ(rifle->currentMode, 1);
    EXPECT_EQ(inventoryCount(*wearer, "rounds"), 5);
    EntityHandleList attached;
    rifle->collectAttached(attached);
    ASSERT_EQ(attached.size(), 1u);
    // The loaded stack is a separate entity, and the weapon must report it as attached to it.
    EXPECT_EQ(attached[0], rifle->loadedAmmo);
    ASSERT_EQ(wearer->unequipItem(0, 0).code, 0);
    EXPECT_FALSE(rifle->isEffectApplied());
    EXPECT_EQ(rifle->getAmmoCount(), 0);
    // The 20 rounds from the magazine rejoin the 5 left in the inventory, giving the original 25.
    EXPECT_EQ(inventoryCount(*wearer, "rounds"), 25);
}

TEST_F(WeaponTest, roundsAndWeaponsAreConservedOverRandomMergesAndSplits) {
    // Rifles loaded alike, unloaded, loaded differently, and one stack of two
    // loaded rifles as mission data may hold it.
    std::vector<EntityHandle> rifles;
    // Each pair is a weapon count and the rounds loaded in that stack. The counts add up to 10 and
    // the rounds to 37, the totals asserted below.
    const std::int32_t loads[][2] = {{1, 10}, {1, 10}, {1, 0}, {1, 0}, {1, 7}, {2, 10}, {3, 0}};
    for (const auto& load : loads) {
        Weapon* rifle = makeRifle();
        rifle->count = load[0];
        // A load of 0 leaves the handle unset, so these rifles have no ammunition entity at all
        // rather than an empty one.
        if (load[1] > 0) rifle->loadedAmmo = makeAmmo(load[1])->getHandle();
        rifles.push_back(rifle->getHandle());
    }
    // The list is captured by reference, so parts added later are counted too. Handles of stacks
    // that were merged away stay in the list and are skipped, because the cast of a null pointer
    // is null as well.
    auto totals = [&rifles]() {
        std::pair<std::int64_t, std::int64_t> weaponsAndRounds{0, 0};
        for (EntityHandle handle : rifles) {
            auto* rifle = dynamic_cast<Weapon*>(liveEntity(handle));
            if (rifle == nullptr) continue;
            weaponsAndRounds.first += rifle->getCount();
            weaponsAndRounds.second += rifle->getAmmoCount();
        }
        return weaponsAndRounds;
    };
    const auto before = totals();
    ASSERT_EQ(before, (std::pair<std::int64_t, std::int64_t>{10, 37}));

    // The fixed seed repeats the same sequence on each run, so a reported step number can be
    // reproduced.
    std::mt19937 random(121);
    int merges = 0;
    for (int step = 0; step < 400; ++step) {
        Entity* a = liveEntity(rifles[random() % rifles.size()]);
        Entity* b = liveEntity(rifles[random() % rifles.size()]);
        if (a == nullptr) continue;
        if (random() % 2 == 0) {
            if (b != nullptr && b != a) {
                // Yields 1 up to the full count, so partial and complete merges both occur. It
                // relies on a live stack holding at least one weapon, as a count of 0 would divide
                // by zero.
                const auto wanted = static_cast<std::int32_t>(random() % static_cast<unsigned>(b->getCount())) + 1;
                merges += a->mergeStack(b->getHandle(), wanted) ? 1 : 0;
            }
        } else {
            const auto wanted = static_cast<std::int32_t>(random() % static_cast<unsigned>(a->getCount())) + 1;
            const EntityHandle part = a->splitStack(wanted);
            // The handle may be that of the stack itself, for example when nothing had to be
            // separated. Adding it again would count the same weapons twice.
            if (liveEntity(part) != nullptr && part != a->getHandle()) rifles.push_back(part);
        }
        flush();
        // Checked after each step, so a failure points at the merge or split that gained or lost
        // something.
        ASSERT_EQ(totals(), before) << "step " << step;
    }
    // If no merge ever succeeded, the totals would hold trivially, so at least one must have gone
    // through.
    EXPECT_GT(merges, 0) << "empty rifles still stack";
}

}  // namespace
