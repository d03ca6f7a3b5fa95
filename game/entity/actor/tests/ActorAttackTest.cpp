/*
 * Checks how an actor starts an attack, reloads its weapon and passes a hit on, using two actors
 * four units apart and a test weapon in the attacker's hand 0. An attack call first decides
 * whether it may go ahead, then stops the actor, turns it, fills currentAttack and starts the
 * Attack animation. The damage itself is dealt later from that message, which the last test does
 * by hand with applyAttackHit. Refusals are told apart by how far this sequence got: whether the
 * actor was stopped, and whether the message was filled.
 */
#include <gtest/gtest.h>

#include "game/core/Tables.h"
#include "game/entity/actor/tests/ActorCombatFixture.h"
#include "game/entity/combat/Attack.h"

namespace {

using combattest::CombatTest;
using combattest::TestActor;
using combattest::TestWeapon;

// Counts lines, not occurrences: a line holding the text twice adds one. Tests use it to make sure
// a reason is reported exactly once.
std::size_t countOf(const testsupport::WarningCapture& warnings, const char* part) {
    std::size_t n = 0;
    for (const std::string& line : warnings.lines()) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

class ActorAttackTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        attacker = makeActor(kHuman, Vector3(50.0f, 0.0f, 50.0f));
        target = makeActor(kComputer, Vector3(54.0f, 0.0f, 50.0f));
        weapon = makeWeapon();
        weapon->loaded = 2;
        // More than the 2 rounds loaded, so the magazine and not the firing mode limits an attack.
        weapon->mode.ammoUsage = 5;
        attacker->equipment.edit()[0] = weapon->getHandle();
        attacker->status.actionPoints = 10.0f;
        // The target stands along x while the attacker looks along z, so an attack has to turn it
        // by a quarter circle, which makes the turn visible.
        attacker->orientation.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
    }

    TestActor* attacker = nullptr;
    TestActor* target = nullptr;
    TestWeapon* weapon = nullptr;
};

// The aim point is half the height of the target's box above its position: 8 map units are 2 world
// units, so y is 1.0. Row 2 of the orientation is the look direction, whose x becomes 1 once the
// attacker faces the target.
TEST_F(ActorAttackTest, anAttackOnAnEntityFacesItAimsHalfWayUpAndStartsTheAnimation) {
    const HitChance r = attacker->attackEntity(target->getHandle(), 2, false);
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(attacker->stops, 1);
    EXPECT_EQ(attacker->currentAction, "Attack");
    const CombatMessage& m = attacker->currentAttack;
    EXPECT_EQ(m.attacker, attacker->getHandle());
    EXPECT_EQ(m.target, target->getHandle());
    EXPECT_EQ(m.weapon, weapon->getHandle());
    EXPECT_EQ(m.bodyLocation, 2);
    EXPECT_EQ(m.rounds, 2) << "min(2 loaded, 5 used)";
    EXPECT_EQ(m.aimPoint, Vector3(54.0f, 1.0f, 50.0f)) << "a box 8 map units high";
    EXPECT_FLOAT_EQ(attacker->orientation.row(2).x, 1.0f);
    EXPECT_EQ(attacker->getAttackTarget(), target->getHandle());
}

// With both at one point there is no direction to look along, so the orientation is left as it is
// instead of being built from a zero vector. The attack is still prepared, and an empty weapon
// gives min(0, 5) = 0 rounds without a failure.
TEST_F(ActorAttackTest, aTargetOnTheAttackersOwnPositionIsNotTurnedToButTheAttackIsPrepared) {
    target->setWorldPosition(attacker->worldPosition());
    const Matrix3 before = attacker->orientation;
    weapon->loaded = 0;
    const HitChance r = attacker->attackEntity(target->getHandle(), 0, false);
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(attacker->orientation.row(2), before.row(2));
    EXPECT_EQ(attacker->currentAttack.target, target->getHandle());
    EXPECT_EQ(attacker->currentAttack.rounds, 0) << "an empty weapon";
}

// The order of the checks shows in the stop count. A busy attacker is refused before it is
// stopped, so its action runs on; an invalid target is found after the stop. Neither touches the
// action or fills the message.
TEST_F(ActorAttackTest, aRefusedAttackStartsNothing) {
    struct Row {
        const char* what;
        bool idle;
        // A walk is a move, and a moving attacker may attack; a recoil is neither.
        const char* action;
        bool sneaking;
        std::uint16_t failures;
        int stops;
    };
    const Row rows[] = {
        {"a busy attacker is not even stopped", false, "Recoil", false, HitFailure::kAttackerBusy, 0},
        {"an enemy that sneaks cannot be targeted", true, "Walk", true, HitFailure::kInvalidTarget, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        attacker->idle = row.idle;
        attacker->stops = 0;
        attacker->currentAction = row.action;
        target->sneakLink = row.sneaking ? makeWeapon()->getHandle() : EntityHandle();
        const HitChance r = attacker->attackEntity(target->getHandle(), 0, false);
        // Compares just the expected bit, since a refusal may set others beside it.
        EXPECT_EQ(r.failures & row.failures, row.failures);
        EXPECT_EQ(attacker->stops, row.stops);
        EXPECT_EQ(attacker->currentAction, row.action);
        EXPECT_TRUE(attacker->currentAttack.target.isNull());
    }
    // Counted over both rows: the sneaking target gives the one warning, and the busy attacker
    // gives none.
    EXPECT_EQ(countOf(warnings, "Client side cheating"), 1u);
}

// The permission check comes before the stop. Its refusal is not visible in failures, which stays
// 0; it shows in the unchanged action and in the reported reason.
TEST_F(ActorAttackTest, anItemTheActorMayNotUseStartsNothingAndReportsOneReason) {
    attacker->allowed.code = 4;
    attacker->allowed.reason = "cannotUseItem";
    attacker->currentAction = "Walk";
    const HitChance r = attacker->attackEntity(target->getHandle(), 0, false);
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(r.chance, 0);
    EXPECT_EQ(attacker->currentAction, "Walk");
    EXPECT_EQ(attacker->stops, 0);
    EXPECT_EQ(countOf(warnings, "cannotUseItem"), 1u);
}

// A position has no body to aim at, so the aim point is raised by a fixed 0.5. No hit chance is
// worked out, which is why chance and raw are 0 although the attack starts.
TEST_F(ActorAttackTest, anAttackOnAPositionAimsHalfAUnitAboveItWithNoTarget) {
    const HitChance r = attacker->attackPosition(Vector3(50.0f, 0.0f, 53.0f), 0);
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(r.chance, 0);
    EXPECT_EQ(r.raw, 0);
    const CombatMessage& m = attacker->currentAttack;
    EXPECT_EQ(m.aimPoint, Vector3(50.0f, 0.5f, 53.0f));
    EXPECT_TRUE(m.target.isNull());
    EXPECT_EQ(m.bodyLocation, 0);
    EXPECT_EQ(m.rounds, 2);
    EXPECT_EQ(attacker->currentAction, "Attack");
}

// The points are compared before anything is loaded. One point short gives code 8 with no load and
// nothing paid, and exactly enough loads once and leaves 0.
TEST_F(ActorAttackTest, reloadingPaysTheCostOnlyWhenItLoads) {
    Entity* ammo = makeWeapon();
    weapon->fits = ammo->getHandle();
    const float cost = static_cast<float>(Tables::getActionCost(String("reload"), attacker->getHandle()));
    attacker->sheet.current.derived[Derived::MaxActionPoints] = 50;

    attacker->status.actionPoints = cost - 1.0f;
    EXPECT_EQ(attacker->reloadWeapon(0, ammo->getHandle()).code, 8);
    EXPECT_TRUE(weapon->loads.empty());

    attacker->status.actionPoints = cost;
    EXPECT_EQ(attacker->reloadWeapon(0, ammo->getHandle()).code, 0);
    ASSERT_EQ(weapon->loads.size(), 1u);
    EXPECT_FLOAT_EQ(attacker->status.actionPoints, 0.0f);

    // Not a weapon in the other hand.
    EXPECT_EQ(attacker->reloadWeapon(1, ammo->getHandle()).code, 4);
}

// Three outcomes without a load: 16 when the inventory holds nothing that fits, 0 when the weapon
// takes no ammunition, and 4 when the active hand is empty. None of the first two costs points, so
// all 50 remain.
TEST_F(ActorAttackTest, reloadingTheActiveWeaponSearchesTheInventory) {
    attacker->sheet.current.derived[Derived::MaxActionPoints] = 50;
    attacker->status.actionPoints = 50.0f;
    // Nothing that fits: out of ammunition.
    EXPECT_EQ(attacker->reloadActiveWeapon().code, 16);
    // A weapon that needs no ammunition.
    weapon->ammoType = "None";
    EXPECT_EQ(attacker->reloadActiveWeapon().code, 0);
    EXPECT_TRUE(weapon->loads.empty());
    EXPECT_FLOAT_EQ(attacker->status.actionPoints, 50.0f);
    // No weapon in the hand.
    attacker->activeHand = 1;
    EXPECT_EQ(attacker->reloadActiveWeapon().code, 4);
}

// The last run starts at -10 and the window is 10000 milliseconds. At 9989 the distance is 9999
// and still inside; at 9990 it is 10000 and outside.
TEST_F(ActorAttackTest, anActorRanRecentlyOnlyDuringTheFirst9990MillisecondsAfterStart) {
    EXPECT_EQ(attacker->lastRunTime, -10);
    world->gameClock = 9989;
    EXPECT_TRUE(attacker->ranRecently());
    world->gameClock = 9990;
    EXPECT_FALSE(attacker->ranRecently());
}

TEST_F(ActorAttackTest, clearingTheCombatMessagesResetsBoth) {
    attacker->attackEntity(target->getHandle(), 2, false);
    attacker->lastHit.damage = 7;
    attacker->clearCombatMessages();
    EXPECT_TRUE(attacker->currentAttack == CombatMessage());
    EXPECT_TRUE(attacker->lastHit == CombatMessage());
    EXPECT_FLOAT_EQ(attacker->getKnockDownChance(3.0f), 0.3f);
}

}  // namespace

namespace {

// Minimum and maximum damage are equal to take the weapon's roll out of the result, and the
// message is cut to one round. The test checks that hit points drop, not by how much, because the
// target's own damage rules have the last word.
TEST_F(ActorAttackTest, aResolvedHitReachesTheTargetActorsDamageRules) {
    weapon->minDamage = 10;
    weapon->maxDamage = 10;
    attacker->attackEntity(target->getHandle(), 0, false);
    CombatMessage m = attacker->currentAttack;
    m.rounds = 1;
    applyAttackHit(m, 1.0f);
    EXPECT_LT(target->status.hitPoints, 70);
    EXPECT_EQ(target->lastHit.attacker, attacker->getHandle());
    EXPECT_EQ(controllerOf(kComputer)->eventsReceived, 1) << "the computer side heard of the hit";
}

}  // namespace
