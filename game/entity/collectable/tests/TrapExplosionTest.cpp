// Traps going off: attacks on a trap, the blast damage of one victim, the
// explosion's kinds, its sounds, and chains of traps set off by each other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/unusable/Unusable.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;

/// A trap that logs the order in which traps go off.
class ChainTrap : public Trap {
public:
    // The object is built as a ChainTrap but created under Trap's class type, so detonate is the
    // override while the type handed to the entity system is the base's. The log is borrowed: it
    // has to outlive any detonation of the trap.
    static ChainTrap* make(const char* kind, std::vector<int>* log = nullptr, int id = 0) {
        auto* trap = Entity::createOfClass<ChainTrap>(Trap::classType(), true);
        trap->itemType = String(kind);
        trap->log = log;
        trap->id = id;
        return trap;
    }
    // Logs before the base call, because the base call is where the blast sets off neighbours.
    // Logging afterwards would list a nested chain backwards. The isArmed test keeps a call on an
    // unarmed trap out of the log.
    void detonate() override {
        if (log != nullptr && isArmed()) log->push_back(id);
        Trap::detonate();
    }
    std::vector<int>* log = nullptr;
    int id = 0;
};

/// A character that keeps the messages it is dealt.
class Victim : public Wearer {
public:
    static Victim* make() {
        auto* victim = Entity::createOfClass<Victim>(Actor::classType(), true);
        if (victim != nullptr) victim->createChildren();
        return victim;
    }
    // Does not pass the message on to Wearer, so a hit costs no hit points and dealt.size() is
    // simply the number of blasts that arrived.
    void takeDamage(const CombatMessage& message) override { dealt.push_back(message); }
    std::vector<CombatMessage> dealt;
};

/// A close-combat weapon.
class Blade : public Entity {
public:
    static Blade* make() { return Entity::createOfClass<Blade>(Entity::classType(), true); }
    bool isWeapon() override { return true; }
    float getRange(EntityHandle) override { return 1.0f; }
    String getDamageBaseType() override { return String("normal"); }
    String getAmmoVariant() override { return String("None"); }
};

/// Keeps the names of the sounds played.
class SoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t, const String& name, const Vector3&, bool, std::int32_t preset) override {
        names.push_back(name.c_str());
        presets.push_back(preset);
    }
    // A linear congruential step modulo 2^32 that returns bits 16 to 30, so a draw lies in
    // 0..32767. From the fixed seed 7 the first state is 7 * 214013 + 2531011 = 4029102, which
    // gives 61; every test therefore sees the same sequence.
    std::int32_t drawRandom() override {
        seed = seed * 214013u + 2531011u;
        return static_cast<std::int32_t>((seed >> 16) & 0x7FFF);
    }
    std::vector<std::string> names;
    std::vector<std::int32_t> presets;
    std::uint32_t seed = 7;
};

/// Seeds spread over the generator's range: small seeds all draw small first values.
std::uint32_t spread(std::uint32_t i) { return i * 2654435761u; }

// Puts a recording sound output in place of the real one and resets the explosion state that lives
// outside any single trap, so that a test's result does not depend on the tests run before it.
class TrapExplosionTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // The call hands back the output that was in place, which TearDown needs to restore.
        previous = setActorSoundOutput(&sounds);
        Trap::resetExplosionSoundForTests();
        // The chain tests compare the deepest nesting with exact values, so a record left by an
        // earlier test would spoil them.
        blast::resetDeepest();
    }
    void TearDown() override {
        // The recorder is a member of this fixture; left installed, it would be a dangling pointer
        // once the fixture is destroyed.
        setActorSoundOutput(previous);
        ItemTest::TearDown();
    }
    // The order matters: the far corner is computed from the entity's map position, so the
    // position is set first, and the map cells are updated last, when the box is complete.
    static void place(Entity& entity, const Vector3& at) {
        entity.setWorldPosition(at);
        entity.farCorner = entity.position + Integer3(4, 4, 4);
        entity.updateMapCells();
    }
    /// An armed trap of the kind on the map.
    ChainTrap* armed(const char* kind, const Vector3& at, std::vector<int>* log = nullptr, int id = 0) {
        ChainTrap* trap = ChainTrap::make(kind, log, id);
        place(*trap, at);
        // Armed with neither a layer nor a target, so no owner plays a part in these tests.
        trap->arm(EntityHandle(), EntityHandle(), false);
        return trap;
    }
    // Asks by handle because a removed entity's pointer may no longer be used. Removal is
    // deferred, so callers flush the deleted entities first.
    bool gone(EntityHandle handle) { return world->lookup(handle) == world->getNullEntity(); }
    SoundLog sounds;
    ActorSoundOutput* previous = nullptr;
};

// ---- Blast damage ----------------------------------------------------------------------

TEST(BlastDamage, multiplierThenThresholdThenResistanceAndNeverBelowZero) {
    // The armour factor scales both threshold and resistance. With roll 15, armour 0.5, threshold
    // 4 and resistance 50, 15 - 2 = 13 is left, then 25 percent of it, 3.25, comes off and 9.75 is
    // truncated to 9.
    struct Case {
        std::int32_t roll;
        float damage, armour;
        std::int32_t threshold, resistance, expected;
    } cases[] = {
        {15, 1.0f, 1.0f, 4, 50, 5},                                // 15, 11, truncate(11 - 5.5)
        {15, 1.0f, 1.0f, 0, 0, 15},  {15, 2.0f, 1.0f, 4, 50, 13},  // 30, 26, 13
        {15, 1.0f, 0.5f, 4, 50, 9},                                // 15, 13, truncate(13 - 3.25)
        {3, 1.0f, 1.0f, 10, 0, 0},                                 // negative becomes 0
        {20, 1.0f, 1.0f, 0, 100, 0},
    };
    // The order of the steps shows in the first case: taking the resistance before the threshold
    // would give 15 - 7.5 - 4 = 3.5, hence 3 instead of 5.
    for (const Case& c : cases) {
        EXPECT_EQ(blast::blastDamage(c.roll, c.damage, c.armour, c.threshold, c.resistance), c.expected)
            << c.roll << " x " << c.damage << " armour " << c.armour;
    }
}

TEST_F(TrapExplosionTest, aBlastRollOf15AgainstThreshold4AndResistance50Deals5) {
    Victim* victim = Victim::make();
    victim->sheet.current.derived[Derived::findIndex(String("normalThresh"))] = 4;
    victim->sheet.current.derived[Derived::findIndex(String("normalResist"))] = 50;
    ChainTrap* trap = ChainTrap::make("Timer Mine");
    trap->minDamage = 10;
    trap->maxDamage = 20;
    // Rules out a critical hit, yet the draw for it is still taken, which is why the search below
    // throws away one draw before the damage roll.
    trap->criticalChance = 0;
    // A seed whose critical draw comes first and whose damage roll is 15.
    std::uint32_t seed = 1;
    // Replays on a private generator the two draws fillBlastMessage will make. The cast truncates,
    // so a damage draw from 15 up to just below 16 is accepted.
    for (; seed < 100000; ++seed) {
        Random random(seed);
        random.range(0.0f, 100.0f);
        if (static_cast<int>(random.range(10.0f, 20.0f)) == 15) break;
    }
    // Has to come straight before the message is filled: a draw by anything in between would shift
    // the sequence and the roll would no longer be 15.
    world->getRandom().seed = seed;
    CombatMessage m;
    trap->fillBlastMessage(m, victim->getHandle());
    // 15 - 4 = 11, half of which is resisted, and 5.5 is truncated to 5.
    EXPECT_EQ(m.damage, 5);
    // The trap names itself as both attacker and weapon; the tests of chained blasts below build
    // their messages in the same way.
    EXPECT_EQ(m.attacker, trap->getHandle());
    EXPECT_EQ(m.weapon, trap->getHandle());
    EXPECT_EQ(m.target, victim->getHandle());
    EXPECT_EQ(m.bodyLocation, 0) << "a timer mine aims nowhere";
    EXPECT_EQ(m.rounds, 1);
}

TEST_F(TrapExplosionTest, aMineHitsAStandingCharactersLegAndAProneOneNowhere) {
    Victim* victim = Victim::make();
    ChainTrap* trap = ChainTrap::make("Pressure Mine");
    trap->criticalChance = 0;
    for (std::uint32_t seed = 1; seed < 20; ++seed) {
        world->getRandom().seed = spread(seed);
        // Predicts the leg from the first draw of a second generator with the same seed, scaled to
        // 0..1: above 0.5 is the left leg, otherwise the right.
        const float r = static_cast<float>(Random(spread(seed)).next()) / 32767.0f;
        CombatMessage m;
        trap->fillBlastMessage(m, victim->getHandle());
        EXPECT_EQ(m.bodyLocation, Tables::findBodyLocation(String(r > 0.5f ? "Left Leg" : "Right Leg")));
        // Without this check the comparison above would also pass if both the message and the
        // table lookup answered 0.
        EXPECT_NE(m.bodyLocation, 0);
    }
}

// ---- Attacks on a trap -----------------------------------------------------------------

TEST_F(TrapExplosionTest, aCloseWeaponOf10AlwaysSetsOffAVisibleMineAndAHiddenOneNotAlways) {
    Blade* blade = Blade::make();
    int hiddenHeld = 0;
    // For a visible mine the chance adds up to 1, so it must go off for every seed. At 0.8 about 8
    // of the 40 hidden ones should hold, and the test asks for at least one.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (const bool hidden : {false, true}) {
            ChainTrap* mine = armed("Pressure Mine", Vector3(10.0f, 0.0f, 10.0f));
            mine->trapHidden = hidden;
            // Hidden mines that held stay on the map at this same spot; with a real radius the
            // later blasts would reach them.
            mine->damageRadius = 0.0f;
            // Seeded after arming, so that the attack itself gets the first draw.
            world->getRandom().seed = spread(seed);
            CombatMessage m;
            m.weapon = blade->getHandle();
            m.damage = 10;
            mine->takeDamage(m);
            if (!hidden) {
                EXPECT_FALSE(mine->isArmed()) << "p = 0.1 + 0.1 + 0.8, seed " << seed;
            } else if (mine->isArmed()) {
                ++hiddenHeld;
            }
        }
    }
    EXPECT_GT(hiddenHeld, 0) << "hidden: p = 0.8";
}

TEST_F(TrapExplosionTest, anotherTrapsBlastSetsOffANonTimerTrapAtMostFourTenthsOfTheTime) {
    // Neither armed nor placed: only its handle is used, to mark the damage as coming from a trap.
    ChainTrap* source = ChainTrap::make("Pressure Mine");
    int held = 0;
    for (const char* kind : {"Pressure Mine", "Timer Mine"}) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            ChainTrap* mine = armed(kind, Vector3(10.0f, 0.0f, 10.0f));
            mine->damageRadius = 0.0f;
            world->getRandom().seed = spread(seed);
            const float r = static_cast<float>(Random(spread(seed)).next()) / 32767.0f;
            CombatMessage m;
            m.attacker = source->getHandle();
            m.weapon = source->getHandle();
            // Far more damage than the 10 that surely sets off a mine when a blade deals it, which
            // shows that the limit of 0.4 holds however strong the blast is.
            m.damage = 1000;
            mine->takeDamage(m);
            const bool wentOff = !mine->isArmed();
            // A timer mine goes off whatever the draw; the pressure mine follows the first draw r
            // exactly, including the boundary 0.4.
            EXPECT_EQ(wentOff, std::string(kind) == "Timer Mine" || r <= 0.4f) << kind << " r " << r;
            if (std::string(kind) != "Timer Mine") held += wentOff ? 0 : 1;
        }
    }
    // At 0.6 about 36 of the 60 pressure mines are expected to hold, so 20 leaves ample room. The
    // seeds are fixed, so the count does not vary between runs.
    EXPECT_GT(held, 20) << "most blasts leave a mine alone";
}

TEST_F(TrapExplosionTest, aTrapIgnoresItsOwnBlastAndHitsWhileExploding) {
    ChainTrap* mine = armed("Pressure Mine", Vector3(10.0f, 0.0f, 10.0f));
    Blade* blade = Blade::make();
    CombatMessage m;
    // The attacker is the mine itself, and that alone must stop a hit which would otherwise be
    // strong enough to set it off.
    m.attacker = mine->getHandle();
    m.weapon = blade->getHandle();
    m.damage = 100;
    mine->takeDamage(m);
    EXPECT_TRUE(mine->isArmed());
    // Set by hand while the trap is still armed, to get the state in the middle of an explosion.
    // The attacker is cleared next, so the refusal can no longer come from the rule about the
    // trap's own blast.
    mine->exploded = true;
    m.attacker = EntityHandle();
    mine->takeDamage(m);
    EXPECT_TRUE(mine->isArmed());
}

// ---- The explosion ---------------------------------------------------------------------

TEST_F(TrapExplosionTest, aBeaconIsRemovedWithoutABlastAndAReusableTrapStaysUnarmed) {
    Victim* victim = Victim::make();
    place(*victim, Vector3(10.0f, 0.0f, 10.0f));
    // Half a unit from the victim and with a radius of 3, so an empty list of hits means there was
    // no blast, not that the blast fell short.
    ChainTrap* beacon = armed("Beacon", Vector3(10.5f, 0.0f, 10.0f));
    beacon->damageRadius = 3.0f;
    const EntityHandle beaconHandle = beacon->getHandle();
    beacon->detonate();
    EXPECT_TRUE(victim->dealt.empty());
    EXPECT_TRUE(sounds.names.empty());
    ChainTrap* reusable = armed("Pressure Mine", Vector3(10.5f, 0.0f, 10.0f));
    reusable->reusable = true;
    reusable->damageRadius = 3.0f;
    const EntityHandle reusableHandle = reusable->getHandle();
    reusable->detonate();
    // One hit in all: the reusable mine's blast arrived and the beacon added nothing.
    EXPECT_EQ(victim->dealt.size(), 1u);
    world->flushDeletedEntities();
    EXPECT_TRUE(gone(beaconHandle));
    // Fatal on failure, because the lines below use the trap's pointer.
    ASSERT_FALSE(gone(reusableHandle));
    EXPECT_FALSE(reusable->isArmed());
    // Cleared again after the blast; a trap that still counted as exploding would ignore later
    // hits.
    EXPECT_FALSE(reusable->exploded);
}

TEST_F(TrapExplosionTest, theExplosionPlaysItsImpactEffectWhereTheTrapWasWithAFlashOnIt) {
    writeSprite("sprites/impactfx/mine.spr", {{"default", {0, 1, 2}}});
    Light* flash = Light::createRegistered();
    // The flash is made from a template file, so one is written here from a sample light. The
    // sample is then removed and flushed; otherwise the search below could take it for the flash.
    writeTemplate("entities/lights/weapons/SmallGrenade.ent", *flash);
    flash->remove();
    flush();
    ChainTrap* mine = armed("Pressure Mine", Vector3(12.0f, 0.0f, 14.0f));
    mine->impactFX = "sprites/impactfx/mine.spr";
    mine->damageRadius = 0.0f;
    mine->detonate();
    flush();

    // detonate returns no handle to what it creates, so the effect and the flash are found by type
    // among all live entities.
    EntityHandleList handles;
    world->collectAllEntities(handles);
    Unusable* effect = nullptr;
    Light* light = nullptr;
    for (EntityHandle h : handles) {
        if (auto* u = dynamic_cast<Unusable*>(liveEntity(h))) effect = u;
        if (auto* l = dynamic_cast<Light*>(liveEntity(h))) light = l;
    }
    ASSERT_NE(effect, nullptr) << "an impact effect";
    EXPECT_EQ(effect->spritePath, "sprites/impactfx/mine.spr");
    EXPECT_EQ(effect->sequenceName, "default");
    EXPECT_EQ(effect->worldPosition().x, 12.0f);
    EXPECT_EQ(effect->worldPosition().z, 14.0f);
    ASSERT_NE(light, nullptr) << "a flash";
    // The flash is attached to the effect, not to the trap, which is removed by its own explosion.
    EXPECT_EQ(light->attached, effect->getHandle());

    // Without an impact sprite the flash stands alone where the trap was.
    ChainTrap* plain = armed("Timer Mine", Vector3(30.0f, 0.0f, 4.0f));
    plain->damageRadius = 0.0f;
    plain->detonate();
    flush();
    handles.clear();
    world->collectAllEntities(handles);
    int effects = 0;
    std::vector<Light*> lights;
    for (EntityHandle h : handles) {
        if (dynamic_cast<Unusable*>(liveEntity(h)) != nullptr) ++effects;
        if (auto* l = dynamic_cast<Light*>(liveEntity(h))) lights.push_back(l);
    }
    // Still the one effect of the first explosion: the mine without a sprite made none.
    EXPECT_EQ(effects, 1);
    ASSERT_EQ(lights.size(), 2u);
    // The order in which entities are collected is not relied on: whichever light is unattached is
    // taken, and the next line fails if both are attached.
    Light* alone = lights[0]->attached.isNull() ? lights[0] : lights[1];
    EXPECT_TRUE(alone->attached.isNull());
    EXPECT_EQ(alone->worldPosition().x, 30.0f);
}

TEST_F(TrapExplosionTest, consecutiveExplosionsAlternateTheirTwoSounds) {
    for (int i = 0; i < 6; ++i) {
        // A new trap each time, so the alternation has to be remembered outside the single trap.
        ChainTrap* mine = armed("Timer Mine", Vector3(10.0f + static_cast<float>(i) * 10.0f, 0.0f, 10.0f));
        mine->damageRadius = 0.0f;
        mine->detonate();
    }
    ASSERT_EQ(sounds.names.size(), 6u);
    for (std::size_t i = 0; i < sounds.names.size(); ++i) {
        EXPECT_TRUE(sounds.names[i] == "sound/game/mineExplode1.wav" ||
                    sounds.names[i] == "sound/game/mineExplode2.wav")
            << sounds.names[i];
        // Only neighbours are compared; which of the two sounds comes first is left open.
        if (i > 0) {
            EXPECT_NE(sounds.names[i], sounds.names[i - 1]);
        }
        EXPECT_EQ(sounds.presets[i], 2);
    }
}

TEST_F(TrapExplosionTest, aWallBetweenTrapAndVictimSparesTheVictim) {
    // Both victims stand 2 units from the mine, well within its radius of 3, so the wall is the
    // only thing that can make a difference.
    Victim* open = Victim::make();
    place(*open, Vector3(12.0f, 0.0f, 10.0f));
    Victim* behind = Victim::make();
    place(*behind, Vector3(8.0f, 0.0f, 10.0f));
    // A tall crate between the mine and the second victim.
    Blade* wall = Blade::make();
    wall->setWorldPosition(Vector3(9.0f, 0.0f, 9.5f));
    // Starting at x 9 and z 9.5, the box crosses the line z = 10 on which the mine and both
    // victims stand. The blade serves merely as a solid body here.
    wall->farCorner = wall->position + Integer3(2, 16, 8);
    wall->updateMapCells();
    ChainTrap* mine = armed("Timer Mine", Vector3(10.0f, 0.0f, 10.0f));
    mine->damageRadius = 3.0f;
    mine->detonate();
    EXPECT_EQ(open->dealt.size(), 1u);
    EXPECT_TRUE(behind->dealt.empty());
}

// ---- Chains ----------------------------------------------------------------------------

class TrapChainTest : public TrapExplosionTest {
protected:
    /// Timer mines one unit apart in a row, each reaching only its neighbours.
    std::vector<EntityHandle> row(int count) {
        std::vector<EntityHandle> handles;
        for (int i = 0; i < count; ++i) {
            ChainTrap* mine = armed("Timer Mine", Vector3(10.0f + static_cast<float>(i), 0.0f, 10.0f), &log, i);
            // Neighbours are 1 unit apart and the next mine but one is 2 away, so 1.2 reaches the
            // former and not the latter; a larger radius would break the row order the tests
            // expect.
            mine->damageRadius = 1.2f;
            mine->minDamage = 100;
            mine->maxDamage = 100;
            mine->baseDamageType = "explode";
            // Handles rather than pointers, because the mines are deleted after they go off and
            // the tests still ask about them.
            handles.push_back(mine->getHandle());
        }
        return handles;
    }
    std::vector<int> log;
};

TEST_F(TrapChainTest, aShortChainGoesOffInTheOrderOfTheRecursiveRule) {
    const auto handles = row(10);
    // Only the first mine is set off directly; the other nine depend on the blast before them.
    world->lookup(handles[0])->detonate();
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(i);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(blast::deepestReached(), 10) << "each mine goes off inside the blast of the one before";
}

TEST_F(TrapChainTest, aChainOf100StaysWithinTheDepthAndEveryMineGoesOff) {
    const auto handles = row(100);
    world->lookup(handles[0])->detonate();
    EXPECT_EQ(log.size(), 100u);
    // The same row order as in the short chain: whatever keeps the nesting within kMaxDepth may
    // neither drop a mine nor let a later one go first.
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], static_cast<int>(i));
    EXPECT_LE(blast::deepestReached(), blast::kMaxDepth);
    // Every blast has been left again; a count stuck above 0 would take depth away from later
    // chains.
    EXPECT_EQ(blast::depth(), 0);
    world->flushDeletedEntities();
    for (const EntityHandle handle : handles) EXPECT_TRUE(gone(handle));
}

}  // namespace
