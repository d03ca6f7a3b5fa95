// Combat effects through World ticks: thrown weapons that land and fall,
// used-up weapons that go with their effect, flames, missed bullets,
// explosion sounds, blood and sparks, trails and pools, lights that may be
// missing, the level editor, and the stored forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/entity/unusable/Physics.h"
#include "game/entity/unusable/Unusable.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A unit that may also be the weapon: every answer the effects ask is a field.
class Piece : public worldtest::TestUnit {
public:
    // Makes a piece that is registered, placed and filed in the map, or returns null when the
    // world refuses to register it. A refused piece is still owned here, so it is deleted before
    // returning.
    static Piece* make(const Vector3& at, Integer3 size = Integer3(2, 8, 2)) {
        auto* p = new Piece();
        p->initDefaults();
        if (!theWorld->registerEntity(p)) {
            delete p;
            return nullptr;
        }
        p->setWorldPosition(at);
        // Map units are a quarter of a world unit and the cast cuts toward zero: the target at x
        // 12 gets position.x 48 and, with the default size of 2, farCorner.x 50. The default box
        // is thus 0.5 wide and 2 high in world units, which the blood test counts on.
        p->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                               static_cast<std::int32_t>(at.z * 4.0f));
        p->farCorner = p->position + size;
        p->updateMapCells();
        return p;
    }
    bool isOrganic() override { return organic; }
    bool isCyborgGeneral() override { return cyborg; }
    bool isWeapon() override { return isAWeapon; }
    bool canFire() override { return isAWeapon; }
    String getAmmoType() override { return ammoType; }
    String getProjectileSprite() override { return projectileSprite; }
    String getImpactFX() override { return impactFx; }
    String getImpactSound() override { return impactSound; }
    float getDamageRadius() override { return radius; }
    float getRange(EntityHandle) override { return 30.0f; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    String getDamageBaseType() override { return String("normal"); }
    String getSizeClass() override { return sizeClass; }
    bool canBeRemoved() override { return true; }
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override {
        ActionResult r;
        r.code = 0;
        return r;
    }
    // Records the message without calling the base class, so a piece keeps its state however often
    // it is hit and the size of taken is the number of hits that arrived.
    void takeDamage(const CombatMessage& m) override { taken.push_back(m); }
    void hearCombat(const CombatMessage&) override { ++heard; }

    bool organic = true;
    bool cyborg = false;
    bool isAWeapon = false;
    String ammoType{"None"};
    String projectileSprite;
    String impactFx;
    String impactSound;
    String sizeClass{"normal"};
    float radius = 0.0f;
    WeaponMode mode;
    std::vector<CombatMessage> taken;
    int heard = 0;
};

/// A light made from a template: it keeps what it is told.
class LightProbe : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new LightProbe(), *this, registered); }
        String getClassName() override { return String("CombatFXTestLight"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    static Type& type() {
        // One type object serves the whole process. The class registry is given its address, so it
        // has to outlive the single test that registers it.
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // Keeps each transform in the order given instead of applying it, so local.size() counts the
    // calls and local.back() is the latest placement.
    void setLocalTransform(const Transform& t) override { local.push_back(t); }
    std::vector<Transform> local;
};

/// Sound draws from a script, plays recorded.
class EffectSoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t, const String& name, const Vector3&, bool, std::int32_t preset) override {
        // An entry is the file name, a space and the preset, such as
        // "sound/game/grenadeExplode1.wav 2". The position and the looping flag are dropped, so no
        // test here can compare them.
        played.push_back(std::string(name.c_str()) + " " + std::to_string(preset));
    }
    // Hands out the script in order and starts again at its end; an empty script answers 0 each
    // time. The emptiness check also keeps the remainder from dividing by zero.
    std::int32_t drawRandom() override { return draws.empty() ? 0 : draws[next++ % draws.size()]; }
    std::vector<std::string> played;
    std::vector<std::int32_t> draws;
    std::size_t next = 0;
};

class CombatFXTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        worldtest::makePlayers(*world, 3, {1});
        // A floor with its top at y 1 from x, z 0 to 32.
        maptest::placeTile(world->map, 1, {0, 0, 0}, {128, 4, 128});
        writeSprite("sprites/shot.spr", {{"default", {0, 1, 2, -4}}}, 3, 8, 0.5f);
        // The "floor" sequence is the one a missed bullet asks for, so it has to exist beside
        // "default" for that test to see the name it expects.
        writeSprite("sprites/impactfx/hit.spr", {{"default", {0, 1}}, {"floor", {0, 1}}}, 2, 8, 0.0f);
        writeSprite("sprites/impactfx/boom.spr", {{"default", {0, 1, -44, 2}}}, 3, 8, 0.0f);
        // Each blood sprite has two sequences, and the effect may start with either; the blood
        // test accepts both names for that reason.
        for (const char* blood : {"robotsparks", "bloodgushing", "bloodspurting", "bloodspraying"}) {
            writeSprite(std::string("sprites/impactfx/") + blood + ".spr", {{"default", {0, 1}}, {"b", {0}}}, 2, 8);
        }
        // Trails and pools pick their frames by size and damage, so these two sprites need the
        // full run of frames: 8 for trails and 10 for pools.
        writeSprite("sprites/impactfx/BloodTrails.spr",
                    {{"default", {0, 1, 2, 3, 4, 5, 6, 7}}, {"t1", {0, 1, 2, 3, 4, 5, 6, 7}}}, 8, 1);
        writeSprite("sprites/impactfx/BloodPools.spr",
                    {{"default", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"p1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}, 10, 1);
        // Attacker and target stand 8 world units apart along x, at the same height and depth. Any
        // shot therefore flies in the direction of growing x, and the checks on where things land
        // need only look at x and y.
        attacker = Piece::make(Vector3(4.0f, 1.0f, 8.0f));
        target = Piece::make(Vector3(12.0f, 1.0f, 8.0f));
        weapon = Piece::make(Vector3(4.0f, 1.0f, 8.0f), Integer3(1, 1, 1));
        // The weapon is a Piece like the other two, so it has to be told that it is neither alive
        // nor an actor before effects treat it as an item.
        weapon->alive = false;
        weapon->actor = false;
        weapon->isAWeapon = true;
        weapon->projectileSprite = "sprites/shot.spr";
        weaponHandle = weapon->getHandle();
        // The setter returns the output it replaces. TearDown puts that one back, since the log is
        // a member of this fixture and ends with it.
        previous = setActorSoundOutput(&sounds);
        // The last explosion variant is remembered beyond the life of one effect. Without this
        // reset, the first variant a test hears would depend on the tests run before it.
        CombatFX::resetSoundVariantForTests();
    }
    void TearDown() override {
        setActorSoundOutput(previous);
        persisttest::PersistTest::TearDown();
    }
    void tick() {
        // The world ticks first, and the counter and the next tick time move afterwards. Between
        // two calls nextTickTime is thus the time of the tick still to come, the base from which
        // the trail's fading time is checked.
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    /// Ticks until the entity is gone (or the limit); the ticks taken.
    int tickUntilGone(EntityHandle handle, int limit = 600) {
        int n = 0;
        // Looks before it ticks, so a handle that is already gone costs no tick and gives 0. A
        // result equal to the limit does not tell whether the entity went on the last tick, which
        // is why tests ask liveEntity again afterwards.
        while (n < limit && liveEntity(handle) != nullptr) {
            tick();
            ++n;
        }
        return n;
    }
    // Builds the message of one shot at the target. With 0 rounds it is a miss, with 1 or more a
    // hit. It starts at y 1.5, half a unit above the attacker's feet, and aims at the target's
    // feet at y 1.
    CombatMessage shot(std::int32_t rounds) {
        CombatMessage m;
        m.attacker = attacker->getHandle();
        m.target = target->getHandle();
        // Uses the stored handle, as weapon may point to an entity that is already destroyed when
        // a later shot is built in the same test.
        m.weapon = weaponHandle;
        m.origin = Vector3(4.0f, 1.5f, 8.0f);
        m.aimPoint = target->worldPosition();
        m.rounds = rounds;
        return m;
    }
    template <class T>
    std::vector<T*> live() {
        std::vector<T*> found;
        for (const auto& slot : world->table()) {
            // The cast gives null for an empty slot and for other classes, and it accepts classes
            // derived from T. Entities already marked deleted can stay in the table until they are
            // flushed, so they are left out here. The result follows the order of the table.
            if (auto* e = dynamic_cast<T*>(slot.entity); e != nullptr && !e->deleted) found.push_back(e);
        }
        return found;
    }

    testsupport::WarningCapture warnings;
    EffectSoundLog sounds;
    ActorSoundOutput* previous = nullptr;
    Piece* attacker = nullptr;
    Piece* target = nullptr;
    Piece* weapon = nullptr;
    /// The weapon's handle, asked after a test may have used the weapon up.
    EntityHandle weaponHandle;
};

// With ammo type "None" and destroyOnUse not set, the weapon itself is what flies. One carrier
// takes it to the target, the effect ends, and a Physics body attached to the weapon then lets it
// fall to the floor.
TEST_F(CombatFXTest, aThrownWeaponThatSurvivesLandsWhereItArrivedAndFalls) {
    CombatFX* fx = CombatFX::createRegistered();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->isEffect());
    EXPECT_EQ(fx->flags & 1, 1);
    // Taken now because fx is destroyed during the ticks; from then on only the handle may be used
    // to ask about it.
    const EntityHandle handle = fx->getHandle();
    // A miss: the knife lands at the target's feet.
    fx->launchProjectile(shot(0), false);
    EXPECT_EQ(fx->type, CombatFX::kThrownSurvivor);
    ASSERT_EQ(live<Unusable>().size(), 1u) << "one carrier flies it";
    tickUntilGone(handle);
    ASSERT_EQ(liveEntity(handle), nullptr);
    ASSERT_NE(liveEntity(weapon->getHandle()), nullptr) << "a weapon not used up stays";
    EXPECT_NEAR(weapon->worldPosition().x, 12.0f, 0.5f);
    const std::vector<Physics*> bodies = live<Physics>();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->attached, weapon->getHandle());
    EXPECT_EQ(bodies[0]->physicsFlags, 0x1B);
    // The body goes when the fall is over, so waiting for it is waiting for the weapon to come to
    // rest. The floor's top is 4 map units up, which is the 1.0 checked next.
    tickUntilGone(bodies[0]->getHandle());
    EXPECT_FLOAT_EQ(weapon->worldPosition().y, 1.0f) << "it comes to rest on the floor";
}

TEST_F(CombatFXTest, aUsedUpWeaponGoesWithItsEffect) {
    // This one field turns the thrown survivor of the test above into a plain projectile: the
    // effect then takes the weapon with it at the end, and no Physics body is made because nothing
    // is left to fall.
    weapon->mode.destroyOnUse = 1;
    const EntityHandle grenade = weapon->getHandle();
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(0), false);
    EXPECT_EQ(fx->type, CombatFX::kProjectile);
    tickUntilGone(handle);
    EXPECT_EQ(liveEntity(handle), nullptr);
    EXPECT_EQ(liveEntity(grenade), nullptr);
    EXPECT_TRUE(live<Physics>().empty());
}

TEST_F(CombatFXTest, aFlameAddsExactlyFourFlamesAndResolvesAConeOnArrival) {
    // The ammo type at this index is what makes launchProjectile choose kFlame; the projectile
    // sprite stays the ordinary one from SetUp.
    weapon->ammoType = Ammo::ammoTypes()[13];
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(1), false);
    EXPECT_EQ(fx->type, CombatFX::kFlame);
    // Read after the launch, so random numbers drawn while launching do not count as the cone's
    // roll.
    const std::uint32_t seed = world->getRandom().seed;
    std::size_t most = 0;
    for (int i = 0; i < 600 && liveEntity(handle) != nullptr; ++i) {
        // Counted before the tick, so the state right after the launch is included. The loop
        // condition has just confirmed that the effect lives, which is what allows fx to be read
        // in the next line.
        most = std::max(most, live<Unusable>().size());
        EXPECT_LE(fx->numFlames, 4);
        tick();
    }
    EXPECT_EQ(most, 5u) << "the first flame and four more";
    EXPECT_EQ(liveEntity(handle), nullptr);
    EXPECT_NE(world->getRandom().seed, seed) << "the cone is rolled on arrival, and only then";
}

TEST_F(CombatFXTest, aGaussSlugFliesInvisibleLeavesATrailAndStillArrives) {
    writeSprite("sprites/GuassSlug.spr", {{"default", {0, 1}}}, 2, 8, 0.0f);
    writeSprite("sprites/impactfx/Projectile Invisi.spr", {{"default", {0, 1, 2, -4}}}, 3, 8, 0.5f);
    weapon->ammoType = "9mm";
    // The gauss type follows from this sprite on the weapon. Its spelling has to match the path
    // the effect compares with, as does that of the invisible sprite; a corrected name would make
    // this an ordinary projectile.
    weapon->projectileSprite = "sprites/GuassSlug.spr";
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(1), false);
    EXPECT_EQ(fx->type, CombatFX::kGauss);
    ASSERT_EQ(live<Unusable>().size(), 1u);
    EXPECT_EQ(live<Unusable>()[0]->spritePath, "sprites/impactfx/Projectile Invisi.spr");
    std::size_t trails = 0;
    for (int i = 0; i < 600 && liveEntity(handle) != nullptr; ++i) {
        for (Unusable* u : live<Unusable>()) {
            // Counts sightings, not separate trails: one trail that lives for three ticks adds 3.
            // The flying carrier has the invisible sprite, so it is not counted.
            if (u->spritePath == "sprites/GuassSlug.spr") ++trails;
        }
        tick();
    }
    EXPECT_GT(trails, 2u) << "the slug's sprite plays where it passed";
    EXPECT_EQ(liveEntity(handle), nullptr);
    EXPECT_EQ(target->taken.size(), 1u) << "the trails' ends do not end the slug: it arrives and hits";
}

TEST_F(CombatFXTest, aMissedBulletPlaysFloorAtTheFeetAndReportsTheMiss) {
    weapon->ammoType = "9mm";
    weapon->impactFx = "sprites/impactfx/hit.spr";
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(0), false);
    EXPECT_EQ(fx->type, CombatFX::kProjectile);
    // Waits for the change from flight to impact, not for the end of the effect, because the
    // impact's carrier exists only between the two.
    for (int i = 0; i < 600 && fx->type != CombatFX::kImpact; ++i) tick();
    ASSERT_EQ(fx->type, CombatFX::kImpact);
    EXPECT_EQ(fx->message.rounds, 0);
    EXPECT_TRUE(target->taken.empty());
    const std::vector<Unusable*> carriers = live<Unusable>();
    ASSERT_EQ(carriers.size(), 1u);
    EXPECT_EQ(carriers[0]->sequenceName, "floor");
    EXPECT_EQ(carriers[0]->spritePath, "sprites/impactfx/hit.spr");
    EXPECT_NEAR(carriers[0]->worldPosition().x, 12.0f, 0.5f);
    // The tolerance is tight on purpose: the shot started at y 1.5 and the middle of the target is
    // at y 2, so only the feet at y 1 lie within 0.05.
    EXPECT_NEAR(carriers[0]->worldPosition().y, 1.0f, 0.05f) << "at the target's feet, where the bullet arrived";
    tickUntilGone(handle);
    EXPECT_EQ(liveEntity(handle), nullptr) << "it lives until its impact has played";
}

// An effect in its impact lives until the carrier has played the sprite. When the sprite cannot be
// opened there is no carrier to wait for, so the effect has to end by itself or it would stay in
// the world.
TEST_F(CombatFXTest, anImpactSpriteThatCannotBeOpenedStillEndsTheEffect) {
    weapon->ammoType = "9mm";
    weapon->impactFx = "sprites/impactfx/missing.spr";
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(1), false);
    tickUntilGone(handle);
    EXPECT_EQ(liveEntity(handle), nullptr);
    EXPECT_TRUE(live<Unusable>().empty());
}

TEST_F(CombatFXTest, twoExplosionsNeverPlayTheSameVariantTwice) {
    weapon->impactSound = "grenadeExplode";
    // Six draws for three sounds leave room for drawing again whenever the last variant comes up:
    // 0 gives variant 1; 0, 0 and then 1 give variant 2; 1 and then 0 give variant 1.
    sounds.draws = {0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        CombatFX* fx = CombatFX::createRegistered();
        fx->message = shot(1);
        fx->playSoundEvent(CombatFX::kExplosionSoundEvent);
        // Any sound made by this other event would show up as a fourth entry in the list compared
        // below.
        fx->playSoundEvent(-40);
        fx->remove();
    }
    EXPECT_EQ(sounds.played,
              (std::vector<std::string>{"sound/game/grenadeExplode1.wav 2", "sound/game/grenadeExplode2.wav 2",
                                        "sound/game/grenadeExplode1.wav 2"}));
    weapon->impactSound = "bullet";
    CombatFX* quiet = CombatFX::createRegistered();
    quiet->message = shot(1);
    quiet->playSoundEvent(CombatFX::kExplosionSoundEvent);
    EXPECT_EQ(sounds.played.size(), 3u) << "only explosions sound";
}

TEST_F(CombatFXTest, bloodBySpriteAndColourAndSparksOnMachines) {
    // The damages sit at the edges of the steps: 14 still spurts, 15 and 30 spray, 31 gushes. A
    // target that is not organic gives white sparks even at 31. The colour goes by the item type,
    // and one component lies above 1, so the tint must not be clamped.
    const struct {
        bool organic;
        const char* itemType;
        std::int32_t damage;
        const char* sprite;
        ColorVector colour;
    } cases[] = {
        {false, "RobotScurry", 31, "sprites/impactfx/robotsparks.spr", ColorVector::white},
        {true, "Vorrak", 31, "sprites/impactfx/bloodgushing.spr", ColorVector(0.941f, 1.059f, 0.314f)},
        {true, "Human", 14, "sprites/impactfx/bloodspurting.spr", ColorVector(0.745f, 0.0f, 0.0f)},
        {true, "Human", 30, "sprites/impactfx/bloodspraying.spr", ColorVector(0.745f, 0.0f, 0.0f)},
        {true, "GunTurret01", 15, "sprites/impactfx/bloodspraying.spr", ColorVector(0.176f, 0.176f, 0.176f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemType);
        target->organic = c.organic;
        target->itemType = c.itemType;
        CombatMessage hit = shot(1);
        hit.damage = c.damage;
        CombatFX* fx = CombatFX::createRegistered();
        const EntityHandle handle = fx->getHandle();
        fx->spawnBloodSpurt(hit);
        const std::vector<Unusable*> carriers = live<Unusable>();
        ASSERT_EQ(carriers.size(), 1u);
        EXPECT_EQ(carriers[0]->spritePath, c.sprite);
        EXPECT_EQ(carriers[0]->tints[BaseEntity::Base].color, c.colour);
        EXPECT_TRUE(carriers[0]->sequenceName == "default" || carriers[0]->sequenceName == "b");
        // The target stands at x 12 and is 2 map units wide; half of that is 0.25 world units,
        // added in the direction of the shot. The height works the same way: feet at y 1 plus half
        // of 2 world units gives 2.
        EXPECT_FLOAT_EQ(carriers[0]->worldPosition().x, 12.25f) << "on the side away from the attacker";
        EXPECT_FLOAT_EQ(carriers[0]->worldPosition().y, 2.0f) << "half its height up";
        // The effect must end before the next case begins, as each case expects exactly one live
        // carrier in the world.
        tickUntilGone(handle);
        EXPECT_EQ(liveEntity(handle), nullptr);
    }
    EXPECT_TRUE(warnings.lines().empty());
}

// An effect normally ends when its carrier reports back. These cases remove the carrier first, so
// the effect must notice the loss itself, or it would wait for a report that cannot come.
TEST_F(CombatFXTest, anEffectWhoseCarrierGoesBeforeItReportsGoesWithItAndTheWorldsEndLeavesNothing) {
    // As an explosion takes whatever it touches, a spurt or a shot in flight among it.
    const struct {
        const char* what;
        std::function<void(CombatFX&)> start;
    } cases[] = {
        {"a blood spurt", [&](CombatFX& fx) { fx.spawnBloodSpurt(shot(1)); }},
        {"a used-up weapon in flight",
         [&](CombatFX& fx) {
             weapon->mode.destroyOnUse = 1;
             fx.launchProjectile(shot(0), false);
         }},
    };
    for (const auto& c : cases) {
        CombatFX* fx = CombatFX::createRegistered();
        const EntityHandle handle = fx->getHandle();
        c.start(*fx);
        tick();
        const std::vector<Unusable*> carriers = live<Unusable>();
        ASSERT_EQ(carriers.size(), 1u) << c.what;
        carriers[0]->remove();
        // Removal only marks the carrier. The flush destroys it without running another tick, so
        // the effect has to go as part of the destruction and not in a later think.
        world->flushDeletedEntities();
        EXPECT_EQ(liveEntity(handle), nullptr) << c.what << " waits for a carrier that is gone";
    }
    EXPECT_EQ(liveEntity(weaponHandle), nullptr) << "the used-up weapon goes with its effect";

    CombatFX* playing = CombatFX::createRegistered();
    playing->spawnBloodSpurt(shot(1));
    tick();
    ASSERT_EQ(live<Unusable>().size(), 1u);
    // Ends the world's entities while an effect and its carrier are both still active. The
    // fixture's attacker and target pointers are dead after this line and must not be used again.
    world->destroyAllEntities();
    EXPECT_FALSE(warnings.contains("Leak: "));
}

TEST_F(CombatFXTest, aMissingBloodSpriteWarnsAndRemovesTheEffect) {
    // Replaces the readable sprite from SetUp, so the file is there but its contents are damaged;
    // this takes a different path from a file that does not exist.
    folder.write("sprites/impactfx/BloodPools.spr", "not a sprite");
    // Needed to reach the sprite at all: for a living target the effect is removed before a pool
    // is made, and no warning would be given.
    target->alive = false;
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->spawnBloodPool(target->getHandle());
    EXPECT_EQ(liveEntity(handle), nullptr);
    // The map names the damaged file; the effect says what it gave up.
    ASSERT_EQ(warnings.lines().size(), 2u);
    EXPECT_NE(warnings.lines()[0].find("File cannot be read: sprites/impactfx/BloodPools.spr"), std::string::npos);
    EXPECT_NE(warnings.lines()[1].find("could not open sprite sprites/impactfx/BloodPools.spr"), std::string::npos);
}

// Size class and damage choose the frames. A small target with 25 damage gets a trail frame of 2
// or 3, and a small target's pool grows up to frame 3.
TEST_F(CombatFXTest, trailsFadeAndPoolsStayUnderTheDead) {
    target->sizeClass = "small";
    CombatMessage hit = shot(1);
    hit.damage = 25;
    CombatFX* trail = CombatFX::createRegistered();
    const EntityHandle trailHandle = trail->getHandle();
    trail->spawnBloodTrail(hit, true);
    EXPECT_TRUE(warnings.lines().empty());
    EXPECT_EQ(trail->type, CombatFX::kBloodTrail);
    // A trail is attached to the one who bleeds, but does not own it. This differs from a
    // projectile, whose end takes a used-up weapon along, so the removal further down must leave
    // the target alive.
    EXPECT_EQ(trail->attached, target->getHandle());
    EXPECT_EQ(trail->worldPosition(), target->worldPosition());
    EXPECT_GE(trail->sequenceFrame, 2);
    EXPECT_LT(trail->sequenceFrame, 4);
    // The next think is the moment the trail begins to fade, somewhere from 10 to 20 seconds after
    // the coming tick.
    const float next = trail->nextEngineThink;
    EXPECT_GE(next, world->nextTickTime + 10.0f);
    EXPECT_LE(next, world->nextTickTime + 20.0f);
    trail->remove();
    EXPECT_NE(liveEntity(target->getHandle()), nullptr) << "the bleeding one is not the trail's to remove";
    tick();
    EXPECT_EQ(liveEntity(trailHandle), nullptr);

    CombatFX* alive = CombatFX::createRegistered();
    const EntityHandle aliveHandle = alive->getHandle();
    alive->spawnBloodPool(target->getHandle());
    EXPECT_EQ(liveEntity(aliveHandle), nullptr) << "no pool under the living";

    target->alive = false;
    CombatFX* pool = CombatFX::createRegistered();
    pool->spawnBloodPool(target->getHandle());
    EXPECT_EQ(pool->type, CombatFX::kBloodPool);
    EXPECT_EQ(pool->lastFrame, 3);
    for (int i = 0; i < 200; ++i) tick();
    ASSERT_NE(liveEntity(pool->getHandle()), nullptr) << "a pool stays";
    EXPECT_LE(pool->sequenceFrame, 4) << "it stops growing after its last frame";
}

TEST_F(CombatFXTest, inTheEditorNoEffectSurvivesItsCreation) {
    // Set only now, so that SetUp could still make its pieces. Both ways of creating an effect
    // return null in the editor, so callers there have to check the result.
    world->editorOpen = 1;
    EXPECT_EQ(CombatFX::createRegistered(), nullptr);
    EXPECT_EQ(CombatFX::classType().create(true), nullptr);
    tick();
    EXPECT_TRUE(live<CombatFX>().empty());
}

TEST_F(CombatFXTest, aMissingLightLeavesTheFlightWorking) {
    // No template for this light has been written in this test, so making the light fails. The
    // carrier must still be launched, and the effect must still end on arrival.
    weapon->mode.lightFx = "SinglePlasma";
    weapon->ammoType = "9mm";
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(0), false);
    EXPECT_EQ(live<Unusable>().size(), 1u);
    tickUntilGone(handle);
    EXPECT_EQ(liveEntity(handle), nullptr);
}

TEST_F(CombatFXTest, aProjectileLightFollowsTheCarrierTurnedAboutAndAnImpactLightSitsOnIt) {
    // The class registry outlasts a test, so a repeated run in the same process must not register
    // the type again. The name table is built after it, since templates find their class by name.
    if (findEntityClassIndex(String("CombatFXTestLight")) < 0) registerEntityClass(&LightProbe::type());
    buildEntityClassNameTable();
    LightProbe* model = static_cast<LightProbe*>(LightProbe::type().create(true));
    writeTemplate("entities/lights/weapons/Plasma.ent", *model);
    writeTemplate("entities/lights/weapons/PlasmaImpact.ent", *model);
    // The model only served to write the templates. Removing it and ticking once clears it from
    // the world, so the lights counted below are those the effect made.
    model->remove();
    tick();
    weapon->mode.lightFx = "SinglePlasma";
    weapon->ammoType = "9mm";
    weapon->impactFx = "sprites/impactfx/hit.spr";
    CombatFX* fx = CombatFX::createRegistered();
    const EntityHandle handle = fx->getHandle();
    fx->launchProjectile(shot(1), false);
    std::vector<LightProbe*> lights = live<LightProbe>();
    ASSERT_EQ(lights.size(), 1u);
    ASSERT_EQ(live<Unusable>().size(), 1u);
    EXPECT_EQ(lights[0]->attached, live<Unusable>()[0]->getHandle()) << "it follows the carrier";
    ASSERT_EQ(lights[0]->local.size(), 1u);
    EXPECT_FLOAT_EQ(lights[0]->local[0].translation.z, -1.0f);
    // Half a turn about the vertical has a cosine of -1, so the x and z axes both change sign
    // while y keeps its own. Checking these two entries tells it from a turn about another axis.
    EXPECT_NEAR(lights[0]->local[0].matrix.row(0).x, -1.0f, 1e-6f) << "half a turn about the vertical";
    EXPECT_NEAR(lights[0]->local[0].matrix.row(2).z, -1.0f, 1e-6f);
    for (int i = 0; i < 600 && fx->type != CombatFX::kImpact && liveEntity(handle) != nullptr; ++i) tick();
    ASSERT_EQ(fx->type, CombatFX::kImpact);
    lights = live<LightProbe>();
    ASSERT_FALSE(lights.empty());
    EXPECT_EQ(lights.back()->local.back(), Transform()) << "the impact light sits on its carrier";
    for (LightProbe* l : lights) l->remove();
}

TEST_F(CombatFXTest, theStoredFormsRoundTripAndAWrongVersionIsRefused) {
    CombatFX* fx = CombatFX::createRegistered();
    fx->type = CombatFX::kBloodPool;
    fx->aim = Vector3(1.0f, 2.0f, 3.0f);
    fx->numFlames = 2;
    fx->lastFrame = 6;
    fx->message = shot(3);
    fx->message.damage = 17;
    // The record is kept as plain bytes so that the same data can be read whole, with a changed
    // version and cut short.
    const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(fx->writeBinary(out, true)); });
    CombatFX* copy = CombatFX::createRegistered();
    BIStream in = persisttest::over(bytes);
    ASSERT_TRUE(copy->readBinary(in));
    EXPECT_EQ(copy->type, CombatFX::kBloodPool);
    EXPECT_EQ(copy->aim, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->numFlames, 2);
    EXPECT_EQ(copy->lastFrame, 6);
    EXPECT_EQ(copy->message, fx->message);

    std::string wrong = bytes;
    // The first byte holds the version. With a wrong one the reader must stop before it changes
    // any field, so the type is still kImpact, the value a new effect starts with, and not the
    // stored kBloodPool.
    wrong[0] = 2;
    CombatFX* refused = CombatFX::createRegistered();
    BIStream bad = persisttest::over(wrong);
    EXPECT_FALSE(refused->readBinary(bad));
    EXPECT_EQ(refused->type, CombatFX::kImpact);
    ASSERT_FALSE(warnings.lines().empty());
    EXPECT_NE(warnings.lines().back().find("incorrect version"), std::string::npos);

    // Cut anywhere, the record leaves a sound effect or fails cleanly.
    for (std::size_t n = 0; n < bytes.size(); n += 3) {
        CombatFX* cut = CombatFX::createRegistered();
        const std::string prefix = bytes.substr(0, n);
        BIStream part = persisttest::over(prefix);
        // The result is ignored on purpose, as a short record may fail. What counts is that
        // reading it and then removing the effect both work at each length, starting with an empty
        // record.
        cut->readBinary(part);
        cut->remove();
    }
}

}  // namespace

namespace {

// Goes through resolveAttack instead of launching by hand. A weapon mode with a projectile makes
// one effect for each round, here 2, and leaves the damage to their arrival.
TEST_F(CombatFXTest, aFiredProjectileFliesAsAnEffectAndResolvesOnArrival) {
    weapon->ammoType = "9mm";
    weapon->mode.hasProjectile = 1;
    weapon->mode.enabled = 1;
    attacker->attributes.optionalTraits.flags[30] = 1;  // never fails critically
    CombatMessage m = shot(2);
    resolveAttack(m, String("Single"));
    const std::vector<CombatFX*> flying = live<CombatFX>();
    ASSERT_EQ(flying.size(), 2u) << "one effect per round";
    EXPECT_TRUE(target->taken.empty()) << "nothing is resolved while the rounds fly";
    // Taken before any tick, since both rounds fly at once and the second effect may already be
    // destroyed when the wait for the first one ends.
    const EntityHandle last = flying.back()->getHandle();
    tickUntilGone(flying.front()->getHandle());
    tickUntilGone(last);
    EXPECT_TRUE(live<CombatFX>().empty());
    EXPECT_TRUE(live<Unusable>().empty());
}

}  // namespace
