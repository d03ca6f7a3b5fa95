/*
 * Drives hits, kills, injuries and hand-item mishaps through Actor and checks what each leaves
 * behind. A test usually sets the attacker's target, hands takeDamage a message built by hitOf,
 * then reads the victim's status together with the counters of the computer side's controller, the
 * relation between the sides and the hurt reports. The target matters because a hit on a team mate
 * who was not aimed at counts as an accident. Three actors stand in a row along x, a on the human
 * side and b and c on the computer side, each starting with 70 hit points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/CommandLine.h"
#include "game/core/GameData.h"
#include "game/entity/actor/tests/ActorCombatFixture.h"
#include "game/entity/ai/BaseAI.h"

namespace {

using combattest::CombatTest;
using combattest::TestActor;

// Bits of a critical's hitEffects: this one is read back from the last hit, the next is set on a
// hit to make it injure its body location.
constexpr std::uint16_t kKnockedOver = 1u << 2;
constexpr std::uint16_t kInjury = 1u << 3;
// Index into the optional trait flags. The tests set it in the current sheet directly, so no
// recalculation is needed.
constexpr int kRageTrait = 22;

// A unit vector in the ground plane, measured from +Z towards +X: 0 degrees gives (0, 0, 1) and 90
// gives (1, 0, 0). The angle is relative to the facing only for an actor that looks along +Z.
Vector3 atAngleFromFacing(float degrees) {
    const double r = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    return Vector3(static_cast<float>(std::sin(r)), 0.0f, static_cast<float>(std::cos(r)));
}

class ActorDamageTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        a = makeActor(kHuman, Vector3(50.0f, 0.0f, 50.0f));
        b = makeActor(kComputer, Vector3(54.0f, 0.0f, 50.0f));
        c = makeActor(kComputer, Vector3(58.0f, 0.0f, 50.0f));
        controller = controllerOf(kComputer);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override {
        // The hook is shared by all actors and may still hold a lambda that refers to a test's
        // local counters, so it is emptied before the base class tears anything down.
        Actor::combatEffectHook() = nullptr;
        CombatTest::TearDown();
    }
    // Null when the actor has no brain attached or the attached entity is not a BaseAI.
    BaseAI* brainOf(Actor* actor) { return dynamic_cast<BaseAI*>(world->lookup(actor->attached)); }

    TestActor* a = nullptr;
    TestActor* b = nullptr;
    TestActor* c = nullptr;
    Controller* controller = nullptr;
};

// Hits in order on the generated scenario: after each, the hit points, the
// events and taunts of the computer side, the relation of the computer side
// towards the human side and the hurt reports of the human side.
TEST_F(ActorDamageTest, aSequenceOfHitsChangesHitPointsEventsTauntsAndRelations) {
    world->gameSettings.friendlyFire = 0.25f;
    struct Row {
        const char* what;
        // The first three numbers index the actors array below. The columns from events onwards
        // are running totals over the whole sequence, not the change made by one hit, so the rows
        // depend on their order.
        int attacker;  // 0 a, 1 b, 2 c
        int victim;
        int aimedAt;  // the attacker's attack target: -1 none
        std::int32_t damage;
        std::int32_t victimHitPoints;
        std::int32_t events;
        std::int32_t taunts;
        std::int32_t relation;
        std::size_t hurtReports;
    };
    // Hit points of c run 70 - 5 = 65, then 65 - trunc(9 x 0.25) = 63, then 63 - 100 = -37: they
    // are not held at zero. The accident in the second row adds no event, taunt or relation
    // change. The last blow lowers the relation by 4, from -6 to -10.
    const Row rows[] = {
        {"human hits computer", 0, 2, 2, 5, 65, 1, 1, -6, 0},
        {"team mate hits by accident: friendly fire", 1, 2, 0, 9, 63, 1, 1, -6, 0},
        {"computer hits human: reported to the screens", 2, 0, 0, 4, 66, 1, 1, -6, 1},
        {"human kills computer: hit and kill worsen relations", 0, 2, 2, 100, -37, 2, 2, -10, 1},
    };
    TestActor* actors[] = {a, b, c};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestActor* attacker = actors[row.attacker];
        TestActor* victim = actors[row.victim];
        // Has to be set before the hit, because takeDamage judges from it whether a team mate was
        // struck on purpose. A negative index stands for no target.
        attacker->currentAttack.target = row.aimedAt >= 0 ? actors[row.aimedAt]->getHandle() : EntityHandle();
        victim->takeDamage(hitOf(attacker, victim, row.damage));
        EXPECT_EQ(victim->status.hitPoints, row.victimHitPoints);
        EXPECT_EQ(controller->eventsReceived, row.events);
        EXPECT_EQ(controller->tauntsAsked, row.taunts);
        EXPECT_EQ(world->getRelation(kComputer, kHuman), row.relation);
        EXPECT_EQ(handler.hurts.size(), row.hurtReports);
    }
    // The last event comes from the fatal blow: the victim reports it and names its killer as the
    // source.
    EXPECT_EQ(controller->lastEventName, "tookDamage");
    EXPECT_EQ(controller->lastEventReporter, c->getHandle());
    EXPECT_EQ(controller->lastEventSource, a->getHandle());
    EXPECT_EQ(controller->lastTauntKind, 4);
    ASSERT_EQ(handler.hurts.size(), 1u);
    EXPECT_EQ(handler.hurts[0].player, kHuman);
    EXPECT_EQ(handler.hurts[0].attacker, c->getHandle());
    EXPECT_EQ(handler.hurts[0].member, a->getHandle());
    // The kill: the killer's bookkeeping and its player's.
    EXPECT_FALSE(c->isAlive());
    // "Death" is the posture; the action is the death variant, here the plain one.
    EXPECT_EQ(c->posture, "Death");
    EXPECT_EQ(c->currentAction, "");
    EXPECT_EQ(c->sequenceName, "Death");
    // The death is dated one tick ahead of the current one.
    EXPECT_EQ(c->deathTick, world->tickCount + 1);
    EXPECT_TRUE(c->corpseSettled != 0);
    EXPECT_EQ(a->quantityRecords.size(), 1u);
    // Kill counts are indexed by the place of the victim's race in the race list, while
    // quantityRecords takes one position for each kill.
    EXPECT_EQ(a->killCounts[static_cast<std::size_t>(gameData().findRaceIndex(c->getRaceType()))], 1);
    EXPECT_EQ(world->players[kHuman].killPositions.size(), 1u);
    EXPECT_EQ(world->players[kHuman].getKillCount(kComputer), 1);
    EXPECT_EQ(a->reputation, 0) << "the victim's side was an enemy";
    // A dead actor takes no more hits.
    c->takeDamage(hitOf(a, c, 5));
    EXPECT_EQ(c->status.hitPoints, -37);
    EXPECT_EQ(controller->eventsReceived, 2);
}

TEST_F(ActorDamageTest, aTeamMatesHitStirsNothingWhileAnotherTeamsHitStirsEventDirectionAndBrain) {
    // Aiming at a makes the hit on c an accident.
    b->currentAttack.target = a->getHandle();
    c->takeDamage(hitOf(b, c, 3));
    EXPECT_EQ(controller->eventsReceived, 0);
    EXPECT_EQ(c->attackDirection, Vector3());
    EXPECT_EQ(brainOf(c)->lastHurtTick, -1);
    EXPECT_EQ(controller->tauntsAsked, 0);

    // A tick count that could not be mistaken for the -1 of a brain that has not been hurt yet.
    world->tickCount = 17;
    c->takeDamage(hitOf(a, c, 3));
    EXPECT_EQ(controller->eventsReceived, 1);
    // Points from the victim to the attacker and keeps its length: 50 - 58 = -8 along x.
    EXPECT_EQ(c->attackDirection, Vector3(-8.0f, 0.0f, 0.0f));
    EXPECT_EQ(brainOf(c)->lastHurtTick, 17);
    EXPECT_EQ(controller->lastTauntUnit, c->getHandle());
    EXPECT_EQ(controller->lastTauntKind, 4);
}

TEST_F(ActorDamageTest, aStandingBusyActorFlinchesOnlyAboveATenthOfItsHitPoints) {
    // An actor that is not idle walks here, and a flinch shows as its action changing to Recoil.
    // The limit is exclusive, so exactly a tenth, 7 of 70, does not interrupt the walk.
    c->idle = false;
    c->takeDamage(hitOf(a, c, 7));
    EXPECT_EQ(c->currentAction, "Walk") << "7 is not above 70 / 10";
    c->takeDamage(hitOf(a, c, 8));
    EXPECT_EQ(c->currentAction, "Recoil");
    // Standing still, an actor does not flinch at all.
    c->currentAction = "Stand";
    c->takeDamage(hitOf(a, c, 20));
    EXPECT_EQ(c->currentAction, "Stand");
}

TEST_F(ActorDamageTest, bloodSpattersGrowWithTheLogarithmOfTheDamageAndDoubleAtTheHighestViolence) {
    struct Row {
        std::int32_t violence;
        std::int32_t damage;
        int effects;
        int spatters;
    };
    // Damage of 2 is too small to show anything. From 3 to 100 the spatters grow only from one to
    // three, and violence 3 turns those three into six while the effect itself still comes once.
    // Violence 0 shows neither.
    const Row rows[] = {{1, 2, 0, 0}, {1, 3, 1, 1}, {1, 100, 1, 3}, {3, 100, 1, 6}, {0, 100, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "violence " << row.violence << ", damage " << row.damage);
        int effects = 0;
        int spatters = 0;
        // Called once for the effect and once for each spatter. The conditional yields the counter
        // itself, so the increment lands on the one that the flag picks.
        Actor::combatEffectHook() = [&](Actor&, const CombatMessage&, bool spatter) {
            ++(spatter ? spatters : effects);
        };
        world->gameSettings.violenceLevel = row.violence;
        // Refilled for each row so that 100 points of damage cannot kill c, which would end its
        // reaction to later hits.
        c->status.hitPoints = 1000;
        c->takeDamage(hitOf(a, c, row.damage));
        EXPECT_EQ(effects, row.effects);
        EXPECT_EQ(spatters, row.spatters);
    }
}

TEST_F(ActorDamageTest, aClimbingActorFallsOffAndIsMarkedKnockedOver) {
    c->climbing = true;
    // Damage of 3 is below a tenth of 70, so the fall comes from climbing and not from the
    // strength of the hit. The knocked-over bit is read from the hit the actor keeps in lastHit.
    c->takeDamage(hitOf(a, c, 3));
    EXPECT_NE(c->lastHit.critical.hitEffects & kKnockedOver, 0);
    EXPECT_EQ(c->currentAction, "Fallforward");
}

TEST_F(ActorDamageTest, friendlyFireScalesAccidentalHitsAndImmunityKeepsOnlyTheCriticalExtra) {
    world->gameSettings.friendlyFire = 0.25f;
    b->currentAttack.target = a->getHandle();
    c->takeDamage(hitOf(b, c, 9));
    EXPECT_EQ(c->status.hitPoints, 68) << "trunc(9 x 0.25) = 2";

    c->status.hitPoints = 70;
    // Immunity removes the accidental damage entirely, where friendly fire alone would let 2
    // points through. It stays set for the deliberate hit that follows, which still costs the full
    // 9.
    c->immuneFriendly = 1;
    c->takeDamage(hitOf(b, c, 9));
    EXPECT_EQ(c->status.hitPoints, 70);

    // A deliberate hit by a friend is not an accident.
    b->currentAttack.target = c->getHandle();
    c->takeDamage(hitOf(b, c, 9));
    EXPECT_EQ(c->status.hitPoints, 61);
}

// Adds a fixed 3 to the extra damage before passing the injury on, so the test knows exactly how
// much an injury should cost.
class ExtraInjuryActor : public TestActor {
public:
    ActionResult injureLocation(std::int32_t location, std::int32_t& extra) override {
        extra += 3;
        return Actor::injureLocation(location, extra);
    }
};

TEST_F(ActorDamageTest, anImmuneFriendStillTakesTheExtraDamageOfACriticalEffect) {
    // Built by hand because makeActor returns a plain TestActor. Children, side and hit points
    // therefore have to be set here.
    auto* victim = Entity::createOfClass<ExtraInjuryActor>(Actor::classType(), true);
    victim->createChildren();
    victim->playerIndex = kComputer;
    victim->status.hitPoints = 70;
    victim->immuneFriendly = 1;
    b->currentAttack.target = a->getHandle();
    CombatMessage hit = hitOf(b, victim, 9);
    // The injury bit sends takeDamage on to injureLocation with the body location below. Its extra
    // damage is added after the friend's 9 has been reduced to 0, leaving 70 - 3 = 67.
    hit.critical.hitEffects = kInjury;
    hit.bodyLocation = 7;
    victim->takeDamage(hit);
    EXPECT_EQ(victim->status.hitPoints, 67) << "0 for the friend's hit, 3 for the injury";
    EXPECT_TRUE(victim->injured[7] != 0);
}

TEST_F(ActorDamageTest, aKnockBackFromBehindFallsForwardAndFromTheFrontBackward) {
    struct Row {
        float degrees;
        const char* action;
    };
    // The vector is the way the blow travels. At 45 degrees it runs along with the facing and
    // pushes the actor onto its front; at 150 degrees it runs against the facing and throws it on
    // its back.
    for (const Row row : {Row{45.0f, "Fallforward"}, Row{150.0f, "Fallback"}}) {
        SCOPED_TRACE(row.degrees);
        c->orientation.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
        // Wakes the actor for the second row. Its unconsciousTime is not reset, so that row starts
        // from 5 and ends at 10.
        c->unconscious = 0;
        const ActionResult r = c->knockBack(atAngleFromFacing(row.degrees), 5, true, false);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(c->currentAction, row.action);
        EXPECT_TRUE(c->isKnockedDown());
        EXPECT_TRUE(c->isUnconscious());
        EXPECT_FLOAT_EQ(c->unconsciousTime, row.degrees == 45.0f ? 5.0f : 10.0f);
    }
}

TEST_F(ActorDamageTest, aRagingActorIgnoresItsInjuriesUnlessAskedRaw) {
    // Location 7 is the right leg and 8 the left. The argument asks for the raw injury: with
    // false, rage hides a crippled leg; with true, the stored flag answers.
    c->injured[7] = 1;
    c->injured[8] = 1;
    EXPECT_TRUE(c->isRightLegCrippled(false));
    c->sheet.current.optionalTraits.flags[kRageTrait] = 1;
    EXPECT_FALSE(c->isRightLegCrippled(false));
    EXPECT_TRUE(c->isRightLegCrippled(true));
    EXPECT_FALSE(c->isLeftLegCrippled(false));
    EXPECT_TRUE(c->isLeftLegCrippled(true));
}

TEST_F(ActorDamageTest, knockOutIndefinitelyWaitsForAHealAndEmptiesTheActionPoints) {
    c->status.actionPoints = 6.0f;
    EXPECT_EQ(c->knockOut(false, true).code, 0);
    // A negative time marks a knock-out with no end of its own, while the ordinary one below lasts
    // 25.
    EXPECT_FLOAT_EQ(c->unconsciousTime, -1.0f);
    EXPECT_TRUE(c->isUnconscious());
    EXPECT_FLOAT_EQ(c->status.actionPoints, 0.0f);
    EXPECT_EQ(b->knockOut(false, false).code, 0);
    EXPECT_FLOAT_EQ(b->unconsciousTime, 25.0f);
}

TEST_F(ActorDamageTest, injuriesAreCheckedAndTauntedPerLocation) {
    // Passed to every call as a running sum. It is still 0 at the end, so none of these injuries
    // adds damage by itself.
    std::int32_t extra = 0;
    // Locations 0 and 9 are just outside the range. A bad location and a repeated injury share
    // code 1 and differ in the reason only.
    ActionResult r = c->injureLocation(0, extra);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "badLocation");
    r = c->injureLocation(9, extra);
    EXPECT_EQ(r.reason, "badLocation");
    EXPECT_EQ(c->injureLocation(7, extra).code, 0);
    EXPECT_EQ(controller->lastTauntKind, 10);
    r = c->injureLocation(7, extra);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "alreadyDone");
    // Read beforehand so that the concussion is checked as a drop of 2, whatever modifier was
    // there already.
    const std::int32_t perception = c->sheet.modifiers.stats[Stats::Perception];
    EXPECT_EQ(c->injureLocation(2, extra).code, 0);
    EXPECT_EQ(controller->lastTauntKind, 6);
    EXPECT_EQ(c->sheet.modifiers.stats[Stats::Perception], perception - 2) << "concussed";
    EXPECT_TRUE(c->isConcussed(false));
    // A machine has no torso or groin to hurt.
    b->sheet.current.traits[Traits::Race] = 20;
    EXPECT_EQ(b->injureLocation(1, extra).code, 32);
    EXPECT_EQ(b->injureLocation(6, extra).code, 32);
    EXPECT_EQ(extra, 0);
}

TEST_F(ActorDamageTest, aSmallCorpseIsFlattenedALargeOneOnlyWhenItIsAHollox) {
    struct Row {
        const char* race;
        bool flattened;
    };
    for (const Row row : {Row{"VorrakPup", true}, Row{"QEL", true}, Row{"RobotWalker", false}, Row{"Hollox", true}}) {
        SCOPED_TRACE(row.race);
        c->itemType = row.race;
        // Stands the box up again, 8 high, since a flattened corpse from the row before would be
        // only 1 high.
        c->farCorner = c->position + Integer3(2, 8, 2);
        // Called directly, without a death, and each call still records a death position. That
        // gives the four entries checked after the loop.
        c->makeCorpse();
        EXPECT_EQ(c->farCorner.y - c->position.y, row.flattened ? 1 : 8);
        EXPECT_EQ(c->corpseSettled, 0);
    }
    EXPECT_EQ(world->players[kComputer].deathPositions.size(), 4u);
}

TEST_F(ActorDamageTest, killBookkeepingSkipsARaceOutsideTheListAndRageGainsActionPoints) {
    // A list of two makes race 1 the last that can be counted. A kill of any other race must leave
    // both counters alone but still add its position.
    a->killCounts.assign(2, 0);
    c->itemType = "Sereth";  // race 1
    a->addKill(c->getHandle());
    EXPECT_EQ(a->killCounts[1], 1);
    c->itemType = "Hollox";  // race 32, beyond the short list
    a->addKill(c->getHandle());
    EXPECT_EQ(a->killCounts[0] + a->killCounts[1], 1);
    c->itemType = "NoSuchRace";
    a->addKill(c->getHandle());
    EXPECT_EQ(a->killCounts[0] + a->killCounts[1], 1);
    EXPECT_EQ(a->quantityRecords.size(), 3u);

    std::vector<std::int32_t> counts;
    // The answer of 2 matches the length of the list, not the single kill counted in it.
    EXPECT_EQ(a->getKillCounts(counts), 2);
    // The kill positions stop growing where a saved game could no longer hold them.
    a->quantityRecords.assign(Actor::kMaxKillPositions, Vector3());
    a->addKill(c->getHandle());
    EXPECT_EQ(a->quantityRecords.size(), static_cast<std::size_t>(Actor::kMaxKillPositions));

    a->sheet.current.derived[Derived::MaxActionPoints] = 20;
    // Starting from 0 makes the reading below equal to the gain: a third of the victim's level
    // plus 2, at most 10. Level 3 would give 3, and level 24 reaches the cap.
    a->status.actionPoints = 0.0f;
    a->sheet.current.optionalTraits.flags[kRageTrait] = 1;
    a->addKill(c->getHandle());
    const float level = static_cast<float>(levelForExperience(c->sheet.current.traits[Traits::Experience]));
    EXPECT_FLOAT_EQ(a->status.actionPoints, std::min(level * 0.33333334f + 2.0f, 10.0f));
}

TEST_F(ActorDamageTest, aKillByAHumanOfAnUntargetedComputerCharacterLowersTheRelationByTwo) {
    // Starting at 0 lets the two costs be read straight from the result. Aiming at b makes the
    // death of c an untargeted kill.
    world->setRelation(0, kComputer, kHuman);
    a->currentAttack.target = b->getHandle();
    c->status.hitPoints = 1;
    c->takeDamage(hitOf(a, c, 5));
    EXPECT_FALSE(c->isAlive());
    EXPECT_EQ(world->getRelation(kComputer, kHuman), -3) << "1 for the hit, 2 for the kill";
}

TEST_F(ActorDamageTest, aDisarmedPopupTurretIgnoresHits) {
    // The sprite path is what makes c a popup turret. While it is disarmed a hit is dropped before
    // it costs hit points or raises an event; once armed it loses the usual 5.
    c->spritePath = "sprites/robots/PopupTurret.spr";
    c->turretArmed = 0;
    c->takeDamage(hitOf(a, c, 5));
    EXPECT_EQ(c->status.hitPoints, 70);
    EXPECT_EQ(controller->eventsReceived, 0);
    c->turretArmed = 1;
    c->takeDamage(hitOf(a, c, 5));
    EXPECT_EQ(c->status.hitPoints, 65);
}

TEST_F(ActorDamageTest, theStunEndsLaterWithEachStunAndStacksNoModifiers) {
    world->gameClock = 1000;
    c->stun(2.0f);
    EXPECT_TRUE(c->isStunned(false));
    EXPECT_EQ(c->stunEndTime, 3000);
    const Attributes modifiers = c->sheet.modifiers;
    // The clock has not moved, so one more second is added to the end already set, 3000 + 1000,
    // and does not restart from the clock, which would give 2000. The sheet's modifiers must stay
    // as the first stun left them.
    c->stun(1.0f);
    EXPECT_EQ(c->stunEndTime, 4000);
    EXPECT_TRUE(c->sheet.modifiers == modifiers);
}

}  // namespace

namespace {

using combattest::TestWeapon;

// Stands for bare fists, which can be neither dropped nor broken: both attempts answer code 4 and
// leave the slot and the weapon as they were.
class UnarmedWeapon : public TestWeapon {
public:
    bool isUnarmedWeapon() override { return true; }
};

TEST_F(ActorDamageTest, aDroppedWeaponLandsAtTheActorsFeetWhileFistsStay) {
    TestWeapon* gun = makeWeapon();
    // The slots are read through the plain index but written through edit().
    c->equipment.edit()[1] = gun->getHandle();
    std::int32_t extra = 0;
    EXPECT_EQ(c->dropHandItem(1, extra).code, 0);
    EXPECT_TRUE(c->equipment[1].isNull());
    EXPECT_EQ(gun->worldPosition(), c->worldPosition());
    EXPECT_EQ(c->dropHandItem(1, extra).code, 4) << "an empty hand";
    EXPECT_EQ(c->dropHandItem(3, extra).code, 4) << "not an equipment slot";

    auto* fists = Entity::createOfClass<UnarmedWeapon>(Entity::classType(), true);
    c->equipment.edit()[0] = fists->getHandle();
    EXPECT_EQ(c->dropHandItem(0, extra).code, 4);
    EXPECT_EQ(c->equipment[0], fists->getHandle());
    EXPECT_EQ(extra, 0);
}

TEST_F(ActorDamageTest, aWeaponBreaksOnceAndFistsNever) {
    TestWeapon* gun = makeWeapon();
    c->equipment.edit()[0] = gun->getHandle();
    EXPECT_EQ(c->damageHandItem(0).code, 0);
    EXPECT_TRUE(gun->broken);
    const ActionResult again = c->damageHandItem(0);
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.reason, "alreadyDone");
    auto* fists = Entity::createOfClass<UnarmedWeapon>(Entity::classType(), true);
    c->equipment.edit()[1] = fists->getHandle();
    EXPECT_EQ(c->damageHandItem(1).code, 4);
    EXPECT_FALSE(fists->broken);
}

TEST_F(ActorDamageTest, aSelfHitFiresTheLoadedWeaponOrElseAddsExtraDamage) {
    TestWeapon* gun = makeWeapon();
    // Equal bounds fix the damage at 4, so the result does not depend on a roll.
    gun->minDamage = 4;
    gun->maxDamage = 4;
    gun->loaded = 1;
    c->equipment.edit()[0] = gun->getHandle();
    // Looking along +Z puts the origin of the shot two units in front of the actor on that axis.
    c->orientation.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
    std::int32_t extra = 0;
    EXPECT_EQ(c->hitSelf(extra).code, 0);
    EXPECT_EQ(gun->loaded, 0) << "the round was spent";
    EXPECT_EQ(c->status.hitPoints, 66) << "one round of 4";
    EXPECT_EQ(c->lastHit.attacker, c->getHandle());
    EXPECT_EQ(c->lastHit.origin, c->worldPosition() + Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(extra, 0);
    // Empty now: nothing is fired, the failure costs extra damage instead.
    EXPECT_EQ(c->hitSelf(extra).code, 0);
    EXPECT_GE(extra, 3);
    EXPECT_LT(extra, 10);
    // The extra damage accumulates, so it is cleared before the critical failure, whose range of 6
    // to 14 is higher than the 3 to 9 of the plain one. The gun is still empty here.
    extra = 0;
    EXPECT_EQ(c->criticalSelf(extra).code, 0);
    EXPECT_GE(extra, 6);
    EXPECT_LT(extra, 15);
}

TEST_F(ActorDamageTest, developerSwitchesWorkOnlyWithCheatsAndNeverInMultiplayer) {
    struct Row {
        const char* what;
        bool cheats;
        std::uint8_t multiplayer;
        std::int32_t humanAfter;
        std::int32_t computerAfter;
    };
    // Both switches are on in every row, so the rows differ only in what permits them. When
    // permitted, the human keeps its 70 and the computer character drops to 0; otherwise each
    // loses the plain 5.
    const Row rows[] = {
        {"cheats on", true, 0, 70, 0},
        {"cheats off", false, 0, 65, 65},
        {"multiplayer", true, 1, 65, 65},
    };
    // The start state is global, so a copy is put back after the loop.
    const StartState saved = startState();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        startState().cheatsEnabled = row.cheats;
        startState().protectHumanUnits = true;
        startState().oneHitKills = true;
        world->multiplayer = row.multiplayer;
        a->status.hitPoints = 70;
        b->status.hitPoints = 70;
        a->applyDamage(c->getHandle(), 1, 5, 0, String("normal"), nullptr);
        b->applyDamage(c->getHandle(), 1, 5, 0, String("normal"), nullptr);
        EXPECT_EQ(a->status.hitPoints, row.humanAfter);
        EXPECT_EQ(b->status.hitPoints, row.computerAfter);
        // Revived for the next row.
        b->makeDead = 0;
        b->posture = "Stand";
    }
    startState() = saved;
    world->multiplayer = 0;
}

// Killing one's own side costs the main character reputation: the first living
// member, also when the first member has already fallen.
TEST_F(ActorDamageTest, killingAnAllyCostsTheFirstLivingMemberReputation) {
    TestActor* second = makeActor(kHuman, Vector3(50.0f, 0.0f, 54.0f));
    TestActor* third = makeActor(kHuman, Vector3(50.0f, 0.0f, 58.0f));
    // Removes the first member, so that second becomes the first one living.
    a->takeDamage(hitOf(b, a, 500));
    ASSERT_FALSE(a->isAlive());
    // Read after the first death, so nothing that death may have changed enters the comparison.
    const std::int32_t before = second->reputation;
    // Here second is both the killer and the first living member, and it has not been given third
    // as its target.
    third->takeDamage(hitOf(second, third, 500));
    ASSERT_FALSE(third->isAlive());
    EXPECT_EQ(second->reputation, before - 10) << "an untargeted kill of the own side";
    EXPECT_EQ(a->reputation, 0) << "the fallen first member answers for nothing";
}

}  // namespace
