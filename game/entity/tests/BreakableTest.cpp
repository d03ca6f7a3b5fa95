// Breakable scenery: destruction, the blast's reach and lines, the wreck,
// chains of breakables, blast damage, sounds, quantities and the binary form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/ToolBarValues.h"
#include "engine/math/Random.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/Light.h"
#include "game/world/Zone.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A character that keeps the messages it is dealt.
class ActorVictim : public Actor {
public:
    // The object is an ActorVictim but is created under Actor's class type, so code that asks for
    // its class sees an ordinary actor.
    static ActorVictim* make() {
        auto* victim = Entity::createOfClass<ActorVictim>(Actor::classType(), true);
        if (victim != nullptr) {
            victim->createChildren();
            victim->status.hitPoints = 20;
        }
        return victim;
    }
    // Replaces the actor's own handling, so hits are recorded as they arrive and the 20 hit points
    // do not drop.
    void takeDamage(const CombatMessage& message) override { dealt.push_back(message); }
    std::vector<CombatMessage> dealt;
};

/// Keeps the names of the sounds played.
class BreakSoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t, const String& name, const Vector3&, bool, std::int32_t) override {
        names.push_back(name.c_str());
    }
    // A fixed sequence in place of real chance, so a run can be repeated. Unsigned arithmetic
    // wraps by definition, and the shift and mask yield 0 to 32767: seed 11 becomes 4885154, whose
    // first draw is 74.
    std::int32_t drawRandom() override {
        seed = seed * 214013u + 2531011u;
        return static_cast<std::int32_t>((seed >> 16) & 0x7FFF);
    }
    std::vector<std::string> names;
    std::uint32_t seed = 11;
};

// Fixture that routes actor sounds into a log and offers helpers to place breakables and victims.
// The sound output and the last explosion sound outlive a single test, so SetUp replaces the one
// and resets the other.
class BreakableTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        previous = setActorSoundOutput(&sounds);
        Breakable::resetExplosionSoundForTests();
    }
    void TearDown() override {
        // The old output goes back before the fixture dies, since the global output would
        // otherwise point at the destroyed sounds member.
        setActorSoundOutput(previous);
        persisttest::PersistTest::TearDown();
    }
    // The order matters: farCorner is computed from the position that setWorldPosition has just
    // set, and the map cells are updated last so that they reflect the final box.
    static void place(Entity& entity, const Vector3& at, Integer3 size = Integer3(4, 4, 4)) {
        entity.setWorldPosition(at);
        entity.farCorner = entity.position + size;
        entity.updateMapCells();
    }
    /// An intact breakable with the hit points, on the map.
    Breakable* breakable(const Vector3& at, std::int32_t hitPoints = 10, float radius = 0.0f) {
        // Equal minimum and maximum damage make the blast roll a fixed 5, so tests can expect
        // exact numbers. The default radius of 0 gives a breakable that hurts nobody around it.
        Breakable* b = Breakable::createRegistered();
        b->attributes.derived[Derived::findIndex(String("maxHitPoints"))] = hitPoints;
        b->status.hitPoints = hitPoints;
        b->damageRadius = radius;
        b->minDamage = 5;
        b->maxDamage = 5;
        place(*b, at);
        return b;
    }
    ActorVictim* victim(const Vector3& at) {
        ActorVictim* v = ActorVictim::make();
        place(*v, at);
        return v;
    }
    // Calls takeDamage directly with just a target and a damage number; the message names no
    // attacker or weapon.
    static void hit(Entity& target, std::int32_t damage) {
        CombatMessage m;
        m.target = target.getHandle();
        m.damage = damage;
        target.takeDamage(m);
    }
    BreakSoundLog sounds;
    ActorSoundOutput* previous = nullptr;
};

TEST_F(BreakableTest, aBreakableWithoutRadiusBreaksWithSoundAndHurtsNobody) {
    ActorVictim* near = victim(Vector3(10.5f, 0.0f, 10.0f));
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f));
    // Of 10 hit points 6 are left, so it stays whole and silent; the next hit of 6 brings it to
    // exactly 0, which is enough to break it.
    hit(*b, 4);
    EXPECT_TRUE(b->isAlive());
    EXPECT_TRUE(sounds.names.empty());
    hit(*b, 6);
    EXPECT_FALSE(b->isAlive());
    ASSERT_FALSE(sounds.names.empty());
    EXPECT_EQ(sounds.names.front(), "sound/game/ObjectDeath.wav");
    EXPECT_TRUE(near->dealt.empty());
    // The count is compared with itself instead of a fixed number, because breaking may play more
    // than one sound.
    const std::size_t played = sounds.names.size();
    hit(*b, 6);
    EXPECT_EQ(sounds.names.size(), played) << "a broken breakable ignores hits";
}

// The developer's god mode (both switches, as its key sets them) breaks a
// breakable with any hit, but only where the developer switches hold.
TEST_F(BreakableTest, godModeBreaksABreakableWithAnyHitInASinglePlayerGameWithCheats) {
    struct Row {
        const char* what;
        bool cheats;
        bool godMode;
        std::int32_t multiplayer;
        bool broken;
    };
    // The first row meets every condition, and each later row takes away exactly one of them, so a
    // failure points at the condition that was ignored.
    const Row rows[] = {
        {"god mode", true, true, 0, true},
        {"no god mode", true, false, 0, false},
        {"god mode without cheats", false, true, 0, false},
        {"god mode in multiplayer", true, true, 1, false},
    };
    // The start state is shared by the whole process, so a copy is kept and put back after the
    // loop. The checks inside are EXPECTs, which do not leave the test early and so cannot skip
    // the restoring.
    const StartState saved = startState();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        startState().cheatsEnabled = row.cheats;
        startState().protectHumanUnits = row.godMode;
        startState().oneHitKills = row.godMode;
        world->multiplayer = row.multiplayer;
        sounds.names.clear();
        Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f), 10);
        // One point against 10 could not break it by itself; when the god mode does not apply, 9
        // must remain.
        hit(*b, 1);
        EXPECT_EQ(!b->isAlive(), row.broken);
        EXPECT_EQ(!sounds.names.empty(), row.broken) << "a broken one sounds its destruction";
        if (!row.broken) {
            EXPECT_EQ(b->status.hitPoints, 9);
        }
    }
    startState() = saved;
    world->multiplayer = 0;
}

// The radius is inclusive: a victim at distance 3.0 is hit by a blast of radius 3, one at 3.01 is
// not.
TEST_F(BreakableTest, theBlastReachesExactlyItsRadius) {
    ActorVictim* at = victim(Vector3(13.0f, 0.0f, 10.0f));
    ActorVictim* beyond = victim(Vector3(13.01f, 0.0f, 10.0f));
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f), 1, 3.0f);
    hit(*b, 1);
    EXPECT_EQ(at->dealt.size(), 1u);
    EXPECT_TRUE(beyond->dealt.empty());
    // Stops the test before dealt[0] is read from an empty list, which the EXPECT above would not
    // do.
    ASSERT_EQ(at->dealt.size(), 1u);
    // The breakable stands as both attacker and weapon of its blast.
    EXPECT_EQ(at->dealt[0].attacker, b->getHandle());
    EXPECT_EQ(at->dealt[0].weapon, b->getHandle());
    EXPECT_EQ(at->dealt[0].damage, 5);
}

// Both victims are 2 units from the breakable and inside its radius of 3, on opposite sides. The
// wall stands between the breakable and the one at x 8, so the difference in hits comes from cover
// and not from distance.
TEST_F(BreakableTest, aWallBeforeTheUpperBodyProtects) {
    ActorVictim* open = victim(Vector3(12.0f, 0.0f, 10.0f));
    ActorVictim* behind = victim(Vector3(8.0f, 0.0f, 10.0f));
    Entity* wall = persisttest::Recorder::make();
    wall->setWorldPosition(Vector3(9.0f, 0.0f, 9.5f));
    wall->farCorner = wall->position + Integer3(2, 16, 8);
    wall->updateMapCells();
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f), 1, 3.0f);
    hit(*b, 1);
    EXPECT_EQ(open->dealt.size(), 1u);
    EXPECT_TRUE(behind->dealt.empty());
}

TEST_F(BreakableTest, aWreckThatStaysSolidBlocksItsOwnBlast) {
    // An ethereal wreck ends with a box of height 0 and lets its blast through to the victim; a
    // solid one keeps its height of 8 and shields it. The victim is about 1.6 units away, well
    // inside the radius of 3.
    struct Case {
        bool ethereal;
        std::size_t hits;
        std::int32_t height;
    } cases[] = {{true, 1u, 0}, {false, 0u, 8}};
    for (const Case& c : cases) {
        ActorVictim* v = victim(Vector3(41.5f, 0.0f, 40.5f));
        Breakable* b = Breakable::createRegistered();
        b->attributes.derived[Derived::findIndex(String("maxHitPoints"))] = 1;
        b->status.hitPoints = 1;
        b->damageRadius = 3.0f;
        b->etherealOnDeath = c.ethereal;
        place(*b, Vector3(40.0f, 0.0f, 40.0f), Integer3(8, 8, 8));
        hit(*b, 1);
        EXPECT_EQ(v->dealt.size(), c.hits) << "ethereal " << c.ethereal;
        EXPECT_EQ(b->farCorner.y - b->position.y, c.height) << "ethereal " << c.ethereal;
        // Both cases use the same spot, so victim and wreck leave at once; a leftover solid box
        // could shield the next victim.
        v->removeNow(String("test"));
        b->removeNow(String("test"));
    }
}

TEST_F(BreakableTest, twoBreakablesInRangeBreakInOneStep) {
    // This victim is 5.5 units from the first breakable and 2.5 from the second. With both radii
    // at 3, the message it gets can come from the second blast alone.
    ActorVictim* nearSecond = victim(Vector3(15.5f, 0.0f, 10.0f));
    // Exactly 3 units from the first breakable, and with 5 hit points just weak enough for a blast
    // of 5.
    Breakable* second = breakable(Vector3(13.0f, 0.0f, 10.0f), 5, 3.0f);
    Breakable* first = breakable(Vector3(10.0f, 0.0f, 10.0f), 1, 3.0f);
    hit(*first, 1);
    EXPECT_FALSE(second->isAlive()) << "the first blast's 5 breaks the second";
    EXPECT_EQ(nearSecond->dealt.size(), 1u) << "the second blast ran inside the first";
    // The second blast runs nested in the first, so the depth must be back at 0 once both have
    // returned.
    EXPECT_EQ(blast::depth(), 0);
}

// The threshold comes off first and the resistance applies to the rest: 15 - 4 = 11, half of it is
// 5.5, cut to 5. The other order would give 7.5 - 4 = 3.5 and so 3.
TEST_F(BreakableTest, aBlastRollOf15AgainstThreshold4AndResistance50Deals5) {
    ActorVictim* v = ActorVictim::make();
    v->sheet.current.derived[Derived::findIndex(String("normalThresh"))] = 4;
    v->sheet.current.derived[Derived::findIndex(String("normalResist"))] = 50;
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f));
    b->minDamage = 10;
    b->maxDamage = 20;
    std::uint32_t seed = 1;
    // Looks for a seed whose first draw from 10 to 20 truncates to 15. Handing that seed to the
    // world's generator makes computeBlastDamage roll the same 15, provided no other draw comes
    // between.
    for (; seed < 100000; ++seed) {
        if (static_cast<int>(Random(seed).range(10.0f, 20.0f)) == 15) break;
    }
    world->getRandom().seed = seed;
    CombatMessage m;
    b->computeBlastDamage(m, v->getHandle());
    EXPECT_EQ(m.damage, 5);
    EXPECT_EQ(m.rounds, 1);
    EXPECT_EQ(m.target, v->getHandle());
}

TEST_F(BreakableTest, explosionSoundsNeverRepeatTheirNumber) {
    // Starts outside the range 1 to 4, so the first draw has nothing it could repeat.
    std::int32_t last = 0;
    for (int i = 0; i < 40; ++i) {
        const std::int32_t n = Breakable::drawExplosionSound();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
        EXPECT_NE(n, last);
        last = n;
    }
}

TEST_F(BreakableTest, itsDestructionFlashesALightThatFollowsIt) {
    Light* template_ = Light::createRegistered();
    writeTemplate(blast::kFlashTemplate, *template_);
    // The light that served to write the template must be gone before the breakable breaks;
    // removal takes effect at the flush, and otherwise the search below would count it as a flash.
    template_->remove();
    world->flushDeletedEntities();
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f));
    hit(*b, 10);
    ASSERT_FALSE(b->isAlive());
    EntityHandleList handles;
    world->collectAllEntities(handles);
    std::vector<Light*> flashes;
    for (EntityHandle h : handles) {
        if (auto* light = dynamic_cast<Light*>(liveEntity(h))) flashes.push_back(light);
    }
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->attached, b->getHandle());
}

TEST_F(BreakableTest, quantitiesOfHitPointsLifeAndDeath) {
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f), 120);
    b->status.hitPoints = 30;
    Zone anywhere;
    anywhere.name = String("Anywhere");
    QuantityType q;
    q.quantity = String("Attribute");
    q.second = String("hitPoints");
    // The share is a percentage of the maximum: 30 of 120 is 25.
    EXPECT_EQ(b->getQuantity(q, anywhere), 25);
    // With a maximum of 0 the answer has to be 0 and not a division by zero.
    b->attributes.derived[Derived::findIndex(String("maxHitPoints"))] = 0;
    EXPECT_EQ(b->getQuantity(q, anywhere), 0) << "no maximum, no share";
    q.quantity = String("Alive");
    EXPECT_EQ(b->getQuantity(q, anywhere), 1);
    q.quantity = String("Deaths");
    EXPECT_EQ(b->getQuantity(q, anywhere), 0);
    // An unknown quantity name answers 0, like a quantity that is truly zero.
    q.quantity = String("Bogus");
    EXPECT_EQ(b->getQuantity(q, anywhere), 0);
}

TEST_F(BreakableTest, theBinaryFormKeepsTheDamageFieldsAndRefusesAnotherVersion) {
    Breakable* b = breakable(Vector3(10.0f, 0.0f, 10.0f), 40);
    b->damageRadius = 2.5f;
    b->minDamage = 3;
    b->maxDamage = 9;
    b->baseDamageType = "fire";
    b->ammoVariant = "AP";
    // The stream pair chooses the direction: with output set, serialise writes, and with input
    // set, as further down, the same method reads.
    std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        b->serialise(pair);
    });
    Breakable* copy = Breakable::createRegistered();
    EXPECT_TRUE(persisttest::readBinary(*copy, bytes));
    EXPECT_EQ(copy->damageRadius, 2.5f);
    EXPECT_EQ(copy->minDamage, 3);
    EXPECT_EQ(copy->maxDamage, 9);
    EXPECT_EQ(copy->baseDamageType, "fire");
    EXPECT_EQ(copy->ammoVariant, "AP");
    EXPECT_EQ(copy->status.hitPoints, 40);
    // The first byte holds the version. Changing it to 2 must make the reader refuse the data, so
    // the radius stays at its default of 0 instead of becoming 2.5.
    bytes[0] = 2;
    Breakable* refused = Breakable::createRegistered();
    // Capturing starts after the good copy has been read, so the single expected warning belongs
    // to the refused one.
    testsupport::WarningCapture warnings;
    {
        BIStream in = persisttest::over(bytes);
        EntityBinaryStream pair;
        pair.input = &in;
        refused->serialise(pair);
    }
    EXPECT_EQ(refused->damageRadius, 0.0f);
    EXPECT_EQ(warnings.count(), 1u);
}

}  // namespace
