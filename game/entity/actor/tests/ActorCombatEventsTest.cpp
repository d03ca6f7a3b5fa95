/*
 * Checks what an actor's attack does when it reaches its impact frame: ammunition and action
 * points spent, damage dealt, listeners alerted, overwatch and sneaking ended, muzzle light shown.
 * The first tests take the whole path, from attackEntity through world ticks until the weapon's
 * loaded count falls. The later ones fill currentAttack through prepareAttackOn and call
 * onSequenceEvent or alertListeners themselves, so no animation is needed. The weapon and listener
 * doubles steer the attack and record it, so their fields have to be set before the event is
 * fired.
 */
#include <gtest/gtest.h>

#include "game/entity/actor/tests/ActorCombatFixture.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/unusable/Light.h"

namespace {

using combattest::CombatTest;
using combattest::TestActor;
using combattest::TestWeapon;

/// An actor whose sight of others a test decides.
class Listener : public TestActor {
public:
    // The answer does not depend on who is asked about, so a listener with sees off is blind to
    // attacker and impact alike.
    bool lineOfSightTo(EntityHandle) override { return sees; }
    bool sees = true;
};

/// A weapon with a firing cost, a user-destroying flag and a record of
/// its user's hit points while the attack is resolved.
class CostWeapon : public TestWeapon {
public:
    std::int32_t getUseCost(EntityHandle) override { return cost; }
    bool destroysUser() override { return destroys; }
    float getRange(EntityHandle) override { return range; }
    std::int32_t getMinDamage(EntityHandle target) override {
        // getMinDamage is called while the attack is being resolved, which makes it a window on
        // the user's state at that moment. A user that resolves to the null entity is skipped and
        // the record keeps its old value.
        if (Entity* user = user_.resolve(); user != theWorld->getNullEntity()) userHitPointsSeen = user->getHitPoints();
        return TestWeapon::getMinDamage(target);
    }
    // With the 10 points the fixture gives the attacker, one paid shot leaves 10 - 4 = 6.
    std::int32_t cost = 4;
    bool destroys = false;
    float range = 100.0f;
    EntityHandle user_;
    // -1 means no reading has been taken yet.
    std::int32_t userHitPointsSeen = -1;
};

class ActorCombatEventsTest : public CombatTest {
protected:
    void SetUp() override {
        // The players, their relations and the computer's controller come from the base set-up, so
        // it has to run before any actor is placed.
        CombatTest::SetUp();
        // The World seeds its generator from the clock.
        world->getRandom().seed = 1234;
        attacker = place<TestActor>(kHuman, Vector3(50.0f, 0.0f, 50.0f));
        target = place<TestActor>(kComputer, Vector3(54.0f, 0.0f, 50.0f));
        weapon = Entity::createOfClass<CostWeapon>(Entity::classType(), true);
        weapon->user_ = attacker->getHandle();
        // One round is spent per shot, so loaded falling from 3 to 2 is the sign by which the tick
        // loops know that the shot was resolved.
        weapon->loaded = 3;
        weapon->mode.ammoUsage = 1;
        // Equal bounds leave the damage no spread; tests that need an unhurt target set both to 0.
        weapon->minDamage = 12;
        weapon->maxDamage = 12;
        attacker->equipment.edit()[0] = weapon->getHandle();
        attacker->status.actionPoints = 10.0f;
        attacker->sheet.current.derived[Derived::MaxActionPoints] = 10;
        attacker->sheet.current.skills[Skills::SmallGuns] = 250;
        attacker->orientation.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
    }

    /// makeActor for a class of the test's own.
    template <class T>
    T* place(std::int32_t player, const Vector3& at, std::int32_t hitPoints = 70) {
        // T supplies the overrides, while the class type handed to the world is that of a plain
        // Actor, so T needs no registration of its own.
        auto* actor = Entity::createOfClass<T>(Actor::classType(), true);
        actor->createChildren();
        actor->playerIndex = player;
        actor->sheet.current.derived[Derived::MaxHitPoints] = 70;
        actor->status.hitPoints = hitPoints;
        actor->currentAction = "Walk";
        actor->setWorldPosition(at);
        actor->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        const Vector3 c = at + actor->drawingOffset;
        // The box is kept in quarters of a world unit. For x = 50 the offset gives 49.75, times 4
        // is 199, and the far corner is 201, so the box is centred on 200, the actor's own point.
        actor->position = Integer3(static_cast<std::int32_t>(c.x * 4.0f), static_cast<std::int32_t>(c.y * 4.0f),
                                   static_cast<std::int32_t>(c.z * 4.0f));
        actor->farCorner = actor->position + Integer3(2, 8, 2);
        // Has to follow the two corners above, because the actor is filed in the map by its box.
        actor->updateMapCells();
        // Player 0 or below joins no squad. The base set-up makes three players, so the other
        // valid indexes are 1 and 2.
        if (player > 0) world->players[static_cast<std::size_t>(player)].addMember(actor->getHandle());
        return actor;
    }

    /// currentAttack as attackEntity leaves it, without the animation.
    void prepareAttackOn(Entity* on) {
        // Starting from a blank message keeps the origin, damage or target of an earlier case out
        // of the next one.
        attacker->currentAttack = CombatMessage();
        attacker->currentAttack.attacker = attacker->getHandle();
        // Without an entity the target handle is null and the aim point is zero; such a caller
        // sets the aim point itself afterwards.
        attacker->currentAttack.target = on != nullptr ? on->getHandle() : EntityHandle();
        attacker->currentAttack.weapon = weapon->getHandle();
        attacker->currentAttack.rounds = 1;
        attacker->currentAttack.aimPoint = on != nullptr ? on->worldPosition() : Vector3();
        // The impact event fires the shot only during this action, so leaving the line out would
        // make onSequenceEvent do nothing.
        attacker->currentAction = "Attack";
    }

    TestActor* attacker = nullptr;
    TestActor* target = nullptr;
    CostWeapon* weapon = nullptr;
};

TEST_F(ActorCombatEventsTest, anAttackStartedByAttackEntityResolvesAtTheImpactFrameOfTheWorldsTick) {
    const std::vector<persisttest::SequenceSpec> sequences = {
        {"default", {0}}, {"StandAttack", {0, -43, 4, 8, 0, 1, 2}}, {"StandWalk", {0, 1}}, {"StandBreathe", {0, 1}}};
    writeSprite("sprites/fighter.spr", sequences);
    ASSERT_TRUE(attacker->setSprite("sprites/fighter.spr"));
    ASSERT_TRUE(target->setSprite("sprites/fighter.spr"));
    // Posture and action together name the sequence: "Stand" and "Attack" give the "StandAttack"
    // asserted below.
    attacker->posture = "Stand";
    // Stands four units beyond the target and belongs to the same player, so it should hear the
    // shot but take no damage from it.
    Listener* bystander = place<Listener>(kComputer, Vector3(58.0f, 0.0f, 50.0f));
    Controller* controller = controllerOf(kComputer);
    ASSERT_NE(controller, nullptr);

    const HitChance r = attacker->attackEntity(target->getHandle(), 0, false);
    ASSERT_EQ(r.failures, 0);
    ASSERT_EQ(std::string(attacker->sequenceName.c_str()), "StandAttack");
    EXPECT_EQ(target->status.hitPoints, 70) << "nothing happens before the impact frame";

    // The limit of 20 turns an attack that is never resolved into failed expectations instead of
    // an endless loop.
    for (int tick = 0; tick < 20 && weapon->loaded == 3; ++tick) {
        // Makes the attacker due at this very tick if its next think lies later, so that its
        // animation moves on with each tick. An earlier time is kept.
        attacker->nextEngineThink = std::min(static_cast<float>(attacker->nextEngineThink), world->nextTickTime);
        world->tick();
    }
    EXPECT_EQ(weapon->loaded, 2) << "the shot's ammunition is spent";
    EXPECT_EQ(attacker->status.actionPoints, 6.0f) << "the firing cost is charged";
    EXPECT_LT(target->status.hitPoints, 70) << "the hit reached the target";
    EXPECT_EQ(target->lastHit.attacker, attacker->getHandle());
    EXPECT_NE(attacker->currentAttack.origin, Vector3()) << "the shot left from the hot spot";
    EXPECT_EQ(bystander->status.hitPoints, 70);
    EXPECT_GE(controller->eventsReceived, 2) << "the target's damage and the bystander's hearing";
}

// A sprite made without the impact code must not leave the shot unfired.
TEST_F(ActorCombatEventsTest, anAttackWhoseSequenceHoldsNoImpactFrameResolvesAsTheSequenceEnds) {
    writeSprite("sprites/fighter.spr", {{"default", {0}}, {"StandAttack", {0, -44, 1, 2}}, {"StandBreathe", {0, 1}}});
    ASSERT_TRUE(attacker->setSprite("sprites/fighter.spr"));
    ASSERT_TRUE(target->setSprite("sprites/fighter.spr"));
    attacker->posture = "Stand";
    ASSERT_EQ(attacker->attackEntity(target->getHandle(), 0, false).failures, 0);
    for (int tick = 0; tick < 20 && weapon->loaded == 3; ++tick) {
        attacker->nextEngineThink = std::min(static_cast<float>(attacker->nextEngineThink), world->nextTickTime);
        world->tick();
    }
    EXPECT_EQ(weapon->loaded, 2) << "the shot's ammunition is spent";
    EXPECT_EQ(attacker->status.actionPoints, 6.0f) << "the firing cost is charged once";
    EXPECT_LT(target->status.hitPoints, 70) << "the hit reached the target";
    // The loop stops after the tick that spent the round, so the attack has to be over by the end
    // of that same tick.
    EXPECT_NE(attacker->currentAction, "Attack") << "the attack has ended";
}

// Plays one fight twice in the same world from the same seed and compares everything that came out
// of it, including the bytes of the target's sync record.
TEST_F(ActorCombatEventsTest, aFightReplaysAlikeFromTheSameSeedAndItsSyncRecordsAgree) {
    writeSprite("sprites/fighter.spr", {{"default", {0}}, {"StandAttack", {0, -42, 1, 2}}, {"StandBreathe", {0, 1}}});
    struct Outcome {
        std::int32_t hitPoints;
        std::int32_t rounds;
        std::int32_t damage;
        std::string targetRecord;
        // The generator's state after the fight. It differs when one run drew more random numbers
        // than the other, even if the damage happens to agree.
        std::uint32_t seed;
        // The defaulted comparison covers each field, so a field added to Outcome is compared
        // without further work.
        bool operator==(const Outcome&) const = default;
    };
    auto fight = [&](const Vector3& at, std::uint32_t seed) {
        auto* a = place<TestActor>(kHuman, at);
        // Nearer, the aim point half-way up lies outside a single shot's arc.
        auto* t = place<TestActor>(kComputer, at + Vector3(4.0f, 0.0f, 0.0f));
        auto* w = Entity::createOfClass<CostWeapon>(Entity::classType(), true);
        w->loaded = 5;
        w->mode.ammoUsage = 1;
        w->minDamage = 5;
        w->maxDamage = 25;
        a->equipment.edit()[0] = w->getHandle();
        a->status.actionPoints = 10.0f;
        a->sheet.current.skills[Skills::SmallGuns] = 250;
        a->sheet.current.derived[Derived::MaxActionPoints] = 10;
        a->setSprite("sprites/fighter.spr");
        t->setSprite("sprites/fighter.spr");
        a->posture = "Stand";
        // Set after the entities and sprites are made, so that random numbers drawn while making
        // them cannot shift the fight's own draws.
        world->getRandom().seed = seed;
        EXPECT_EQ(a->attackEntity(t->getHandle(), 0, false).failures, 0);
        for (int tick = 0; tick < 20 && w->loaded == 5; ++tick) {
            a->nextEngineThink = std::min(static_cast<float>(a->nextEngineThink), world->nextTickTime);
            world->tick();
        }
        // The record has to be written while the target still exists, before the removal below.
        std::string record = persisttest::written([&](BOStream& out) { t->writeSyncState(out); });
        Outcome o{t->status.hitPoints, a->currentAttack.rounds, t->lastHit.damage, record, world->getRandom().seed};
        a->remove();
        t->remove();
        w->remove();
        // Clears the fighters out at once, so the replay at the same place does not meet the first
        // pair.
        world->flushDeletedEntities();
        return o;
    };
    // Only the fight's own entities think.
    attacker->remove();
    target->remove();
    weapon->remove();
    world->flushDeletedEntities();
    const Vector3 at(60.0f, 0.0f, 60.0f);
    // A seed whose shot hits, so that the replay carries damage.
    std::uint32_t seed = 1234;
    Outcome first = fight(at, seed);
    // Tries 1234, 11207, 21180 and so on, at most 40 further seeds. The seed variable ends at the
    // last one tried, so the replay below uses the seed that hit.
    for (int tries = 0; first.hitPoints == 70 && tries < 40; ++tries) first = fight(at, seed += 9973);
    ASSERT_LT(first.hitPoints, 70);
    const Outcome second = fight(at, seed);
    EXPECT_EQ(first, second);
}

TEST_F(ActorCombatEventsTest, theHearingRadiusIsTheWeaponsRangeClampedTo10Through35) {
    const struct {
        // A range of 60 is cut to 35, 4 is raised to 10, 20 stays as it is, and a negative range
        // ends at the lower bound like any short one.
        float range;
        float radius;
    } cases[] = {{60.0f, 35.0f}, {4.0f, 10.0f}, {20.0f, 20.0f}, {-1.0f, 10.0f}};
    for (const auto& c : cases) {
        weapon->range = c.range;
        prepareAttackOn(target);
        // Only the message is passed, so the radius has to be found through the weapon handle
        // inside it.
        EXPECT_EQ(Actor::hearingRadius(attacker->currentAttack), c.radius) << c.range;
    }
}

TEST_F(ActorCombatEventsTest, aDistantHitAlertsListenersAroundBothPointsAMissOnlyAroundTheAttacker) {
    // The hearing radius becomes 20. The listener at (53, 52) is about 3.6 units from the attacker
    // and the one at (101, 50) is 1 unit from the impact at (100, 50), each far outside the other
    // circle. The blind one is near enough but must not be counted.
    weapon->range = 20.0f;
    Listener* nearAttacker = place<Listener>(kComputer, Vector3(53.0f, 0.0f, 52.0f));
    Listener* nearImpact = place<Listener>(kComputer, Vector3(101.0f, 0.0f, 50.0f));
    Listener* blind = place<Listener>(kComputer, Vector3(52.0f, 0.0f, 48.0f));
    blind->sees = false;
    // The target belongs to the listening player and stands 4 units from the attacker, so it would
    // disturb the count of events.
    target->remove();
    world->flushDeletedEntities();
    Controller* controller = controllerOf(kComputer);
    ASSERT_NE(controller, nullptr);

    const struct {
        // One round stands for a hit, heard around both points; zero rounds is a miss, heard
        // around the attacker alone.
        std::int32_t rounds;
        std::int32_t heard;
    } cases[] = {{1, 2}, {0, 1}};
    for (const auto& c : cases) {
        prepareAttackOn(nullptr);
        attacker->currentAttack.aimPoint = Vector3(100.0f, 0.0f, 50.0f);
        attacker->currentAttack.rounds = c.rounds;
        controller->eventsReceived = 0;
        attacker->alertListeners(attacker->currentAttack);
        EXPECT_EQ(controller->eventsReceived, c.heard) << c.rounds;
        EXPECT_EQ(controller->lastEventName, "hearCombat");
    }
    (void)nearAttacker;
    (void)nearImpact;
}

TEST_F(ActorCombatEventsTest, aSelfDestructingWeaponHoldsTheAttackerAtOneHitPointThenDealsTwo) {
    weapon->destroys = true;
    attacker->status.hitPoints = 40;
    prepareAttackOn(target);
    attacker->currentAttack.aimPoint = target->worldPosition();
    attacker->onSequenceEvent(Integer3());
    // The attacker had 40 hit points but is held at 1 while the target's damage is worked out.
    // Only then do the 2 points fall due, taking it from 1 to below zero.
    EXPECT_EQ(weapon->userHitPointsSeen, 1);
    EXPECT_EQ(attacker->lastHit.damage, 2);
    EXPECT_EQ(attacker->lastHit.target, attacker->getHandle());
    EXPECT_FALSE(attacker->isAlive());
}

TEST_F(ActorCombatEventsTest, anOverwatchShotOutsideTheOwnTurnIsFreeAnOwnShotPaysAndEndsOverwatch) {
    world->turnMode = 1;
    world->turnGroups.emplace_back(kHuman, attacker->getHandle());
    world->currentTurnGroup = 0;
    const struct {
        bool ownTurn;
        float pointsAfter;
        bool overwatchAfter;
    } cases[] = {{false, 10.0f, false}, {true, 6.0f, false}};
    for (const auto& c : cases) {
        attacker->status.actionPoints = 10.0f;
        attacker->overwatch = 1;
        attacker->havingTurn = c.ownTurn ? 1 : 0;
        prepareAttackOn(target);
        // Zero damage keeps the target alive for the second case.
        weapon->minDamage = weapon->maxDamage = 0;
        attacker->onSequenceEvent(Integer3());
        ASSERT_EQ(attacker->canActInTurn(), c.ownTurn);
        EXPECT_EQ(attacker->status.actionPoints, c.pointsAfter) << c.ownTurn;
        EXPECT_EQ(attacker->isOnOverwatch(), c.overwatchAfter) << c.ownTurn;
    }
}

TEST_F(ActorCombatEventsTest, aSneakingKillWithAPassedCheckStaysHiddenASurvivingTargetReveals) {
    weapon->itemType = "Melee";
    weapon->minDamage = weapon->maxDamage = 0;
    attacker->sheet.current.skills[Skills::Sneak] = 300;
    // Out of every observer's reach, so the check passes.
    target->setWorldPosition(Vector3(150.0f, 0.0f, 150.0f));
    const struct {
        bool targetAlive;
        bool hidden;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        // The kill is prepared beforehand: the target is already at 0 hit points when the attack
        // resolves. Since the weapon does no damage, the other target stays at 70 and counts as a
        // survivor.
        target->status.hitPoints = c.targetAlive ? 70 : 0;
        attacker->setSneaking(true);
        ASSERT_TRUE(attacker->isSneaking());
        prepareAttackOn(target);
        attacker->onSequenceEvent(Integer3());
        EXPECT_EQ(attacker->isSneaking(), c.hidden) << c.targetAlive;
        // Ends the sneaking that the hidden case leaves on, so that the next case starts it
        // afresh.
        attacker->setSneaking(false);
        world->flushDeletedEntities();
    }
}

TEST_F(ActorCombatEventsTest, withoutAnAttackerOrOutsideAnAttackTheImpactFrameDoesNothing) {
    prepareAttackOn(target);
    // The rest of the message is complete, so the missing attacker alone must hold back the shot.
    attacker->currentAttack.attacker = EntityHandle();
    attacker->onSequenceEvent(Integer3(1, 2, 3));
    EXPECT_EQ(weapon->loaded, 3);
    EXPECT_EQ(attacker->status.actionPoints, 10.0f);

    prepareAttackOn(target);
    // Here the message is whole and only the action differs, as when an actor has gone on to
    // something else with its last attack still stored.
    attacker->currentAction = "Magic";
    attacker->onSequenceEvent(Integer3(1, 2, 3));
    EXPECT_EQ(weapon->loaded, 3) << "an old attack is not fired again";
    EXPECT_EQ(attacker->status.actionPoints, 10.0f);
}

// A mode with a light row flashes its muzzle light at the impact frame, ahead
// of the attacker and riding with it; a mode without one makes none.
TEST_F(ActorCombatEventsTest, theImpactFrameShowsTheModesMuzzleLightAheadOfTheAttacker) {
    Light* model = Light::createRegistered();
    writeTemplate("entities/lights/weapons/SingleMuzzleSmall.ent", *model);
    // The model was needed only to write the template file. It is removed and flushed so that the
    // search below starts without any light in the world.
    model->remove();
    world->flushDeletedEntities();
    const auto lights = [&] {
        std::vector<Light*> found;
        for (const auto& slot : world->table()) {
            // Empty slots and other entities fail the cast, and lights marked as deleted are
            // passed over because they can stay in the table until a flush.
            if (auto* e = dynamic_cast<Light*>(slot.entity); e != nullptr && !e->deleted) found.push_back(e);
        }
        return found;
    };
    weapon->minDamage = weapon->maxDamage = 0;
    // "None" has to come first: the loop removes no lights, so one made by the other mode would
    // still be found.
    for (const char* fx : {"None", "SingleBulletSmall"}) {
        SCOPED_TRACE(fx);
        weapon->mode.lightFx = fx;
        prepareAttackOn(target);
        attacker->onSequenceEvent(Integer3());
        const std::vector<Light*> made = lights();
        if (std::string(fx) == "None") {
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->attached, attacker->getHandle());
        // The transform is relative to the attacker the light is attached to, 1.5 units along its
        // own forward axis, so it holds whichever way the attacker faces.
        EXPECT_EQ(made[0]->localTransform, Transform(Matrix3(), Vector3(0.0f, 0.0f, 1.5f)));
    }
}

}  // namespace
