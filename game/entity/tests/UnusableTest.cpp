// Projectiles and effects: counted, repeated and looping effects, frame
// sounds through the owner, flights that arrive at once, stop before a wall,
// fly past their destination out of the play area, stand still without
// distances, and the stored forms. Everything runs through World ticks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Unusable.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::kRestart;
using persisttest::kSound;

/// The owner: it keeps what it is told.
class Owner : public Entity {
public:
    // Entities are made through their class type, so the test owner needs one of its own. `create`
    // hands a plain `new Owner()` to `setUpNewEntity`, which also takes the request to register
    // it.
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new Owner(), *this, registered); }
        String getClassName() override { return String("MoverTestOwner"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // A function-local static, built at the first call, so each `Owner` answers the same type
    // object from `getClassType`.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // Runs in the middle of the projectile's own step. The position is stored before anything is
    // removed, so a step that ends in a removal still counts. Going through `liveEntity` means
    // that a mover already gone is left alone.
    void onProjectileStep(const Vector3& at) override {
        steps.push_back(at);
        if (removeOnStep) {
            Entity* mover = liveEntity(removeOnStep == 1 ? projectile : getHandle());
            if (mover != nullptr) mover->remove();
        }
    }
    void onProjectileArrived(const Vector3& at) override { arrivals.push_back(at); }
    void onEffectFinished() override { ++finished; }
    // Called with the events found among an effect's frames. Counting just `kSound` makes `sounds`
    // the number of plays, because "Blast" holds that event once.
    void playSoundEvent(std::int32_t event) override {
        if (event == kSound) ++sounds;
    }
    std::vector<Vector3> steps;
    std::vector<Vector3> arrivals;
    std::int32_t finished = 0;
    std::int32_t sounds = 0;
    /// 1: the owner removes the projectile at its first step; 2: itself.
    std::int32_t removeOnStep = 0;
    // Filled in by `mover()`, so it names the newest projectile or effect. `removeOnStep == 1`
    // depends on it.
    EntityHandle projectile;
};

class UnusableTest : public persisttest::PersistTest {
protected:
    // The base fixture must come first, since the sprite and the owner need what it prepares. The
    // owner is registered, so movers can reach it by handle. The raw pointer is good just as long
    // as the entity lives.
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        // A loop that moves, a blast that sounds once per play.
        writeSprite("sprites/shot.spr", {{"default", {0, 1, 2, kRestart}}, {"Blast", {0, kSound, 1, 2}}}, 3, 8, 0.5f);
        owner = static_cast<Owner*>(Owner::type().create(true));
    }
    // The clock moves after the tick, so a tick runs with the time set by the one before.
    // `nextTickTime` is computed from the count instead of being added up, which keeps rounding
    // errors from growing over hundreds of ticks.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }
    // Links both ways before anything starts: the mover reports to the owner through its target
    // handle, and the owner can remove the mover through `projectile`.
    Unusable* mover() {
        Unusable* u = Unusable::createRegistered();
        u->setTargetHandle(owner->getHandle());
        owner->projectile = u->getHandle();
        return u;
    }
    Unusable* shoot(const Vector3& from, const Vector3& to, bool collide, bool endAtDestination,
                    float modifier = 1.0f) {
        Unusable* u = mover();
        u->startProjectile(Transform(from), String("sprites/shot.spr"), to, collide, modifier, endAtDestination);
        return u;
    }
    bool alive(EntityHandle handle) const { return liveEntity(handle) != nullptr; }

    Owner* owner = nullptr;
};

// A count of 1 or 3 gives that many plays, one finish report and a removal. A count of 0 means no
// end: after 200 ticks the sound has been heard more than ten times and nothing was reported.
TEST_F(UnusableTest, aCountedEffectPlaysItsCountAndReportsOnceAndALoopNeverEnds) {
    struct Case {
        std::int32_t count;
        std::int32_t plays;
        bool ends;
    };
    for (const Case& c : {Case{1, 1, true}, Case{3, 3, true}, Case{0, 0, false}}) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        // The owner is shared by the three cases, so its counters start again for each.
        owner->sounds = 0;
        owner->finished = 0;
        Unusable* effect = mover();
        const EntityHandle handle = effect->getHandle();
        effect->startEffect(Transform(Vector3(8.0f, 1.0f, 8.0f)), String("sprites/shot.spr"), String("Blast"), c.count);
        EXPECT_TRUE(effect->isEffect());
        EXPECT_EQ(effect->displayName, "Effect sprites/shot.spr");
        EXPECT_EQ(effect->type, c.count != 0 ? Unusable::kCountedEffect : Unusable::kLoopingEffect);
        EXPECT_EQ(effect->flags & 1, 1) << "searches pass through it";
        ticks(200);
        if (c.ends) {
            EXPECT_EQ(owner->sounds, c.plays) << "the frame sound plays as the owner's, once per play";
            EXPECT_EQ(owner->finished, 1);
            EXPECT_FALSE(alive(handle)) << "it removes itself";
        } else {
            EXPECT_GT(owner->sounds, 10);
            EXPECT_EQ(owner->finished, 0);
            ASSERT_TRUE(alive(handle)) << "only its owner ends a loop";
            effect->remove();
        }
        EXPECT_TRUE(alive(owner->getHandle())) << "the owner is not removed with it";
    }
}

// "Nothing" consists of a sound event and no frame, so playing it takes no time. A loop that went
// on until a frame was due would never leave the think.
TEST_F(UnusableTest, aSequenceWithoutFramesLoopsOncePerThinkInsteadOfForEver) {
    writeSprite("sprites/empty.spr", {{"default", {0}}, {"Nothing", {kSound}}}, 1, 8, 0.5f);
    Unusable* effect = mover();
    effect->startEffect(Transform(Vector3(8.0f, 1.0f, 8.0f)), String("sprites/empty.spr"), String("Nothing"), 0);
    ticks(20);
    EXPECT_GT(owner->sounds, 0);
    // Two plays for each think, with room for 21 thinks in 20 ticks, makes 42 the upper bound.
    EXPECT_LE(owner->sounds, 2 * 21) << "a bounded number of plays per think";
    EXPECT_TRUE(alive(effect->getHandle()));
}

// Start and destination are the same point, so there is no direction to derive and it stays the
// zero vector. Ten ticks still give exactly one step and one arrival, as the shot removes itself.
TEST_F(UnusableTest, aProjectileAtItsOwnDestinationArrivesAtItsFirstStep) {
    const Vector3 at(8.0f, 1.0f, 8.0f);
    Unusable* shot = shoot(at, at, false, true);
    const EntityHandle handle = shot->getHandle();
    EXPECT_EQ(shot->type, Unusable::kProjectile);
    EXPECT_EQ(shot->displayName, "Projectile");
    EXPECT_EQ(shot->direction, Vector3());
    ticks(10);
    ASSERT_EQ(owner->steps.size(), 1u);
    ASSERT_EQ(owner->arrivals.size(), 1u);
    EXPECT_EQ(owner->arrivals.front(), at);
    EXPECT_FALSE(alive(handle));

    // Without distances it does not move, and does not arrive until it is there.
    Unusable* still = shoot(at, Vector3(12.0f, 1.0f, 8.0f), false, true);
    // Cleared after the start, which is what loads the sequence. The shot then has a direction and
    // a destination 4 units away but no distance to cover per frame. The arrival count stays at
    // the 1 left by the first shot.
    still->sequence.steps.clear();
    const Vector3 start = still->worldPosition();
    ticks(20);
    EXPECT_EQ(still->worldPosition(), start);
    EXPECT_EQ(owner->arrivals.size(), 1u);
    still->remove();
}

// Both removals happen inside the callback, while the projectile is still being stepped. In the
// first half one recorded step in ten ticks shows that the flight stopped right there.
TEST_F(UnusableTest, anOwnerMayRemoveTheProjectileOrItselfWhileItFlies) {
    owner->removeOnStep = 1;
    Unusable* shot = shoot(Vector3(8.0f, 1.0f, 8.0f), Vector3(20.0f, 1.0f, 8.0f), false, true);
    const EntityHandle handle = shot->getHandle();
    ticks(10);
    EXPECT_EQ(owner->steps.size(), 1u);
    EXPECT_FALSE(alive(handle));

    owner->removeOnStep = 2;
    const EntityHandle ownerHandle = owner->getHandle();
    const EntityHandle orphan = shoot(Vector3(8.0f, 1.0f, 8.0f), Vector3(11.0f, 1.0f, 8.0f), false, true)->getHandle();
    // The owner removes itself during the ticks, so the pointer is dropped beforehand and the
    // handle is asked instead. The orphan has 3 units to fly, six steps of 0.5, well within 100
    // ticks.
    owner = nullptr;
    ticks(100);
    EXPECT_FALSE(alive(ownerHandle));
    EXPECT_FALSE(alive(orphan)) << "it arrives without anyone to tell";
}

// The tile is given in map cells, four to a world unit: 80..82 is x = 20..20.5, and 40 high is 10
// units. The flight at y = 2, z = 10 meets it squarely.
TEST_F(UnusableTest, aCollidingProjectileEndsOneStepBeforeTheWallAndItsOwnerLearnsWhere) {
    // A wall across x = 20..20.5 world units.
    ASSERT_NE(maptest::placeTile(world->map, 2, {80, 0, 0}, {82, 40, 128}), nullptr);
    Unusable* shot = shoot(Vector3(5.0f, 2.0f, 10.0f), Vector3(30.0f, 2.0f, 10.0f), true, true);
    const EntityHandle handle = shot->getHandle();
    ticks(400);
    ASSERT_EQ(owner->arrivals.size(), 1u);
    ASSERT_FALSE(owner->steps.empty());
    const Vector3 last = owner->steps.back();
    EXPECT_LT(last.x, 20.0f);
    // Together with the line above this puts the last step in 19.5 up to 20. From 19.5, for
    // example, the next step of 0.5 would touch the wall, and the shot is then placed at 19.0.
    EXPECT_GE(last.x + 0.5f, 20.0f) << "the step that met the wall";
    EXPECT_FLOAT_EQ(owner->arrivals.front().x, last.x - 0.5f) << "placed one step back";
    EXPECT_FLOAT_EQ(owner->arrivals.front().z, 10.0f);
    EXPECT_FALSE(alive(handle));

    // Without Collide it flies through to its destination.
    owner->arrivals.clear();
    // The wall is still standing, so the `collide` flag alone makes the difference. The arrival
    // may be up to one step of 0.5 away from x = 30.
    shoot(Vector3(5.0f, 2.0f, 10.0f), Vector3(30.0f, 2.0f, 10.0f), false, true);
    ticks(400);
    ASSERT_EQ(owner->arrivals.size(), 1u);
    EXPECT_NEAR(owner->arrivals.front().x, 30.0f, 0.5f);
}

// The play area ends at cell 160, which is x = 40. The destination at x = 12 gives just the
// direction here, and the flight ends at 40 plus `kFlightMargin`.
TEST_F(UnusableTest, withoutEndingAtItsDestinationAProjectileFliesOnOutOfThePlayArea) {
    world->map.setPlayArea(Box3(0, 0, 0, 160, 0, 160));
    // Twice the distance per frame.
    Unusable* shot = shoot(Vector3(5.0f, 2.0f, 10.0f), Vector3(12.0f, 2.0f, 10.0f), false, false, 2.0f);
    const EntityHandle handle = shot->getHandle();
    ticks(600);
    ASSERT_EQ(owner->arrivals.size(), 1u);
    const float x = owner->arrivals.front().x;
    // With the modifier 2 a step is 1 unit, so the last position inside the margin lies less than
    // one unit before its edge. Starting at x = 5, forty steps would reach just 45.
    EXPECT_GT(x, 40.0f + Unusable::kFlightMargin - 1.0f);
    EXPECT_LE(x, 40.0f + Unusable::kFlightMargin);
    EXPECT_GT(owner->steps.size(), 40u);
    EXPECT_FALSE(alive(handle));
}

// Covers two stored forms: the binary one through `serialise` and the stream block through
// `writeStreamBlock` and `readStream`. `serialise` goes both ways, and the side set in
// `EntityBinaryStream`, `output` or `input`, decides whether it writes or reads.
TEST_F(UnusableTest, theStoredFormsKeepTheFlightAndRefuseAnotherVersion) {
    Unusable* shot = shoot(Vector3(5.0f, 2.0f, 10.0f), Vector3(5.0f, 2.0f, 30.0f), true, false, 1.5f);
    const std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        shot->serialise(pair);
    });
    const auto readInto = [](Entity& e, const std::string& from) {
        BIStream in = persisttest::over(from);
        EntityBinaryStream pair;
        pair.input = &in;
        e.serialise(pair);
        return !in.failed();
    };
    Unusable* copy = Unusable::createRegistered();
    ASSERT_TRUE(readInto(*copy, bytes));
    EXPECT_EQ(copy->type, Unusable::kProjectile);
    EXPECT_EQ(copy->destination, Vector3(5.0f, 2.0f, 30.0f));
    // The flight from z = 10 to z = 30 has the difference (0, 0, 20), stored as the unit vector
    // (0, 0, 1).
    EXPECT_EQ(copy->direction, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(copy->collide);
    EXPECT_FALSE(copy->endAnimAtDest);
    EXPECT_FLOAT_EQ(copy->modifier, 1.5f);
    EXPECT_EQ(copy->flags & 1, 1);

    // The first byte carries the version. Changing it must make the read fail before any field is
    // taken over, which the type left at `kCountedEffect` shows.
    std::string other = bytes;
    other[0] = 2;
    Unusable* untouched = Unusable::createRegistered();
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(readInto(*untouched, other));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_EQ(untouched->type, Unusable::kCountedEffect);

    const std::string block = persisttest::written([&](BOStream& out) { shot->writeStreamBlock(out); });
    Unusable* listed = Unusable::createRegistered();
    BIStream in = persisttest::over(block);
    ASSERT_TRUE(listed->readStream(in, true));
    EXPECT_EQ(listed->type, Unusable::kProjectile);
    EXPECT_EQ(listed->destination, shot->destination);
    EXPECT_EQ(listed->direction, shot->direction);
    EXPECT_TRUE(listed->collide);
    EXPECT_EQ(listed->flags & 1, 1);
}

}  // namespace
