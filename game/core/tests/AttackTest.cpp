// Hit chances, damage and the resolution of attacks, on units and weapons
// whose every answer the test sets, in a World with an empty map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "engine/math/Random.h"
#include "game/core/WeaponMode.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/Messages.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A unit that may also be the weapon: every rule input is a field.
class Fighter : public worldtest::TestUnit {
public:
    // Builds a box centred on the given point in x and z; a cell is a quarter unit, so half the
    // size is size times 0.125. A box 4 cells wide at x 20.625 starts at 20.125, which times 4 is
    // 80.5 and is cut to 80, so it spans cells 80 to 84. A fighter that cannot be registered is
    // deleted here; one that is registered is not deleted by the tests.
    static Fighter* make(const Vector3& at, Integer3 size = Integer3(1, 4, 1), bool filed = true) {
        auto* f = new Fighter();
        f->initDefaults();
        if (!theWorld->registerEntity(f)) {
            delete f;
            return nullptr;
        }
        f->setWorldPosition(at);
        f->drawingOffset = Vector3(static_cast<float>(size.x) * -0.125f, 0.0f, static_cast<float>(size.z) * -0.125f);
        const Vector3 c = at + f->drawingOffset;
        f->position = Integer3(static_cast<std::int32_t>(c.x * 4.0f), static_cast<std::int32_t>(c.y * 4.0f),
                               static_cast<std::int32_t>(c.z * 4.0f));
        f->farCorner = f->position + size;
        f->updateScreenExtents();
        // Comes last because the box has to be complete before the unit is entered in the map
        // cells.
        if (filed) f->updateMapCells();
        return f;
    }
    // Makes a fighter usable as a weapon: neither actor nor alive, and left out of the map cells
    // so that it does not stand in the scene as a unit. The one flag isAWeapon answers both
    // isWeapon and canFire. Its damage starts at 0, so tests that look at damage set the bounds
    // themselves.
    static Fighter* weapon(float range, const char* spread = "") {
        Fighter* w = make(Vector3(), Integer3(1, 1, 1), false);
        w->actor = false;
        w->alive = false;
        w->isAWeapon = true;
        w->range = range;
        w->mode.enabled = 1;
        w->mode.spread = String(spread);
        return w;
    }
    // The postures are independent flags: setting prone or crouching leaves standing true unless
    // the test clears it.
    bool isStanding() override { return standing; }
    bool isProne() override { return prone; }
    bool isCrouching() override { return crouching; }
    bool isImmobile(bool) override { return immobile; }
    bool isSneaking() override { return sneaking; }
    bool isOrganic() override { return true; }
    bool isWeapon() override { return isAWeapon; }
    bool canFire() override { return isAWeapon; }
    bool isUnarmedWeapon() override { return unarmed; }
    float getRange(EntityHandle) override { return range; }
    float getDamageRadius() override { return radius; }
    std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
    std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
    String getDamageBaseType() override { return String("normal"); }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    // Answers code 0 whatever it is asked, so this check cannot make one case differ from another.
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override {
        ActionResult r;
        r.code = 0;
        return r;
    }
    // Keeps a copy of each message in order of arrival, so a test can tell one hit of six rounds
    // from six hits of one round. No health is taken off, so the same fighter can be shot at again
    // in an unchanged state.
    void takeDamage(const CombatMessage& m) override { taken.push_back(m); }
    void hearCombat(const CombatMessage&) override { ++heard; }
    void makeNoise(std::int32_t n) override { noises.push_back(n); }

    bool standing = true;
    bool prone = false;
    bool crouching = false;
    bool immobile = false;
    bool sneaking = false;
    bool isAWeapon = false;
    bool unarmed = false;
    float range = 0.0f;
    float radius = 0.0f;
    std::int32_t minDamage = 0;
    std::int32_t maxDamage = 0;
    WeaponMode mode;
    // The messages, the heard count and the noises pile up over the fighter's life, so tests that
    // attack repeatedly clear the ones they read between attacks.
    std::vector<CombatMessage> taken;
    int heard = 0;
    std::vector<std::int32_t> noises;
};

/// A seed whose first percentile roll, after skipping draws, is the wanted one.
std::uint32_t seedForRoll(int wanted, int skip = 0) {
    // Tries seeds upwards from 1 and cuts the roll to a whole number before comparing.
    // seedForRoll(99, 1), for example, gives a seed whose second draw is cut to 99. The wanted
    // roll has to lie in 0 to 99, because finding it is the loop's only way out.
    for (std::uint32_t s = 1;; ++s) {
        Random r(s);
        for (int i = 0; i < skip; ++i) r.next();
        if (static_cast<int>(r.range(0.0f, 100.0f)) == wanted) return s;
    }
}

class AttackTest : public testing::Test {
protected:
    // Sets up the numbers the tests build on. The attacker ends at cell 40 and the target starts
    // at cell 80, so the gap is 40 cells or 10 units. The attack distance is 1.5 times the gap,
    // here 15; it passes 12 by 3, at 4 points each. Skill 80 plus 15 minus 12 gives the chance of
    // 83.
    AttackTest() {
        worldtest::makePlayers(*world, 3, {1});
        // The attacker at x 10; a big target (volume 128) whose gap is 10 away.
        a = Fighter::make(Vector3(10.0f, 0.0f, 10.0f));
        t = Fighter::make(Vector3(20.625f, 0.0f, 10.0f), Integer3(4, 8, 4));
        w = Fighter::weapon(30.0f);
        a->attributes.skills[Skills::SmallGuns] = 80;
        a->attributes.stats[Stats::Perception] = 6;
        a->attributes.stats[Stats::Luck] = 10;
    }
    HitChance chanceAt(const Vector3& aim) {
        return computeHitChance(a->getHandle(), t->getHandle(), aim, w->getHandle(), String());
    }
    HitChance chance() { return chanceAt(t->getPosition()); }
    // Without a target the handle is null and the aim point is the origin, so a caller that wants
    // to attack a place sets aimPoint afterwards.
    CombatMessage message(Fighter* target, std::int32_t rounds) {
        CombatMessage m;
        m.attacker = a->getHandle();
        m.target = target != nullptr ? target->getHandle() : EntityHandle();
        m.weapon = w->getHandle();
        m.aimPoint = target != nullptr ? target->getPosition() : Vector3();
        m.rounds = rounds;
        return m;
    }
    // The generator's state is its seed, so the draws an attack took can be counted from the seed
    // put in to the seed found afterwards. The argument must be the seed set right before the
    // attack.
    int drawsSince(std::uint32_t seed) { return rulestest::drawsBetween(seed, world->getRandom().seed, 4000); }

    // Members are built from the top down and destroyed from the bottom up, so the warning capture
    // already exists when the world is made and still exists when it goes. The fighters are made
    // in the constructor body because they register with that world.
    testsupport::WarningCapture quiet;
    worldtest::ScopedWorld world;
    Fighter* a = nullptr;
    Fighter* t = nullptr;
    Fighter* w = nullptr;
};

// With skill 100 the sum is 100 + 15 - 12 = 103. The raw value keeps that sum while the chance
// stops at 95, so the two fields must not be used for one another.
TEST_F(AttackTest, theWorkedExampleAndItsCap) {
    HitChance r = chance();
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(r.raw, 83);
    EXPECT_EQ(r.chance, 83);
    a->attributes.skills[Skills::SmallGuns] = 100;
    r = chance();
    EXPECT_EQ(r.raw, 103);
    EXPECT_EQ(r.chance, 95);
}

TEST_F(AttackTest, rangeFalloffArcAndOutOfRange) {
    // Range 20: at 18 (ratio 0.9) half of the chance stays; at 20 nothing, in range.
    w->range = 20.0f;
    {
        Vector3 moved = t->worldPosition();
        // The 0.625 is half the target's width, 0.5, plus half the attacker's, 0.125, so the
        // number in front of it is the gap: 18 here, then 20 and 21 below.
        moved.x = 10.0f + 18.625f;
        t->setWorldPosition(moved);
    }
    // Every move in these tests is followed by this call, so that the map cells agree with the new
    // place before the next chance is asked for.
    t->updateMapCells();
    const HitChance near = chance();
    // Before the falloff: 80 + 15 - 4 * (27 - 12) = 35.
    EXPECT_EQ(near.chance, 17);
    EXPECT_EQ(near.raw, 17);
    {
        Vector3 moved = t->worldPosition();
        moved.x = 10.0f + 20.625f;
        t->setWorldPosition(moved);
    }
    t->updateMapCells();
    const HitChance edge = chance();
    EXPECT_EQ(edge.chance, 0);
    EXPECT_EQ(edge.failures & HitFailure::kOutOfRange, 0);
    {
        Vector3 moved = t->worldPosition();
        moved.x = 10.0f + 21.625f;
        t->setWorldPosition(moved);
    }
    t->updateMapCells();
    EXPECT_NE(chance().failures & HitFailure::kOutOfRange, 0);
    w->range = 0.0f;
    EXPECT_EQ(chance().chance, 0);

    // An aim 45 degrees off the target: out of the arc unless radial.
    w->range = 30.0f;
    {
        Vector3 moved = t->worldPosition();
        moved.x = 20.625f;
        t->setWorldPosition(moved);
    }
    t->updateMapCells();
    const Vector3 aside(20.0f, 0.0f, 20.0f);
    const struct {
        const char* spread;
        bool out;
    } spreads[] = {{"", true}, {"Burst", true}, {"Cone", true}, {"Radial", false}};
    for (const auto& s : spreads) {
        w->mode.spread = String(s.spread);
        EXPECT_EQ((chanceAt(aside).failures & HitFailure::kOutOfRange) != 0, s.out) << s.spread;
    }
}

TEST_F(AttackTest, postureCoverAndPositionTerms) {
    const std::int32_t standing = chance().raw;
    // Friends between count as cover, 5 each up to 20, and never block.
    std::vector<Fighter*> friends;
    for (int i = 0; i < 5; ++i) {
        // The friends stand at x 12, 13.5, 15, 16.5 and 18, all short of the target's near side at
        // 20. The fourth brings the cover to 20; the fifth would make it 25 and shows the limit.
        friends.push_back(Fighter::make(Vector3(12.0f + 1.5f * static_cast<float>(i), 0.0f, 10.0f), Integer3(2, 8, 2)));
        const HitChance r = chance();
        EXPECT_EQ(r.failures, 0) << i;
        EXPECT_EQ(r.raw, standing - std::min(5 * (i + 1), 20)) << i;
    }
    for (Fighter* f : friends) {
        {
            Vector3 moved = f->worldPosition();
            moved.z = 100.0f;
            f->setWorldPosition(moved);
        }
        f->updateMapCells();
    }
    // With the friends moved far off the line the full chance has to come back, which shows that
    // cover is worked out anew for each call.
    EXPECT_EQ(chance().raw, standing);
    t->immobile = true;
    EXPECT_EQ(chance().raw, standing + 40);
    t->immobile = false;
    // Prone within D 2 (an attack distance below 4/3).
    {
        Vector3 moved = t->worldPosition();
        moved.x = 10.0f + 0.625f + 1.0f;
        t->setWorldPosition(moved);
    }
    t->updateMapCells();
    // A fresh base is taken because coming closer changes the chance by itself. The gap is now 1,
    // which makes the attack distance 1.5 and so less than 2.
    const std::int32_t close = chance().raw;
    t->prone = true;
    EXPECT_EQ(chance().raw, close + 20);
    // A position: the null target is gone, neither blocked nor invalid.
    const HitChance at =
        computeHitChance(a->getHandle(), EntityHandle(), Vector3(15.0f, 0.0f, 10.0f), w->getHandle(), String());
    EXPECT_EQ(at.failures & (HitFailure::kBlocked | HitFailure::kTargetNotValid), 0);
}

TEST_F(AttackTest, sprayAndBystanderCapsAndTheKneelingFriend) {
    // A skill of 300 lifts the raw value far above the limits, so the limit of each kind of attack
    // decides the result: 70 for a spray, 40 for a bystander.
    a->attributes.skills[Skills::SmallGuns] = 300;
    w->mode.spread = String("Spray");
    const HitChance spray = computeSprayHitChance(a->getHandle(), t->getPosition(), t->getHandle(), w->getHandle());
    EXPECT_EQ(spray.failures, 0);
    EXPECT_EQ(spray.chance, 70);
    // A bystander just behind the aim point, on the line.
    Fighter* b = Fighter::make(Vector3(26.0f, 0.0f, 10.0f), Integer3(4, 8, 4));
    const HitChance by =
        computeBystanderHitChance(a->getHandle(), Vector3(20.0f, 0.0f, 10.0f), b->getHandle(), w->getHandle());
    EXPECT_LE(by.chance, 40);
    EXPECT_GT(by.raw, 40);
    // A friend right next to the sprayer: kneeling never, standing can be hit.
    Fighter* mate = Fighter::make(Vector3(11.5f, 0.0f, 10.0f));
    worldtest::give(*world, a, 1);
    worldtest::give(*world, mate, 1);
    // The exemption is checked for a friend, so the test stops here if sharing a player does not
    // make the two friendly; the checks below would then say nothing about kneeling.
    ASSERT_GT(a->getAttitude(mate->getHandle()), 0);
    mate->standing = false;
    mate->crouching = true;
    EXPECT_EQ(computeSprayHitChance(a->getHandle(), t->getPosition(), mate->getHandle(), w->getHandle()).chance, 0);
    mate->standing = true;
    mate->crouching = false;
    EXPECT_GT(computeSprayHitChance(a->getHandle(), t->getPosition(), mate->getHandle(), w->getHandle()).chance, 0);
}

class DamageTest : public AttackTest {
protected:
    DamageTest() {
        // Not an actor: no critical chance, one critical draw, then one per round.
        t->actor = false;
        w->range = 30.0f;  // no close-combat critical roll
        // Equal bounds make every round worth exactly 10 whatever is drawn, so a test can read the
        // effect of a factor or of armour straight off the result.
        w->minDamage = 10;
        w->maxDamage = 10;
    }
    std::int32_t damage(std::int32_t rounds, float factor = 1.0f) {
        CombatMessage m = message(t, rounds);
        computeDamage(m, factor);
        return m.damage;
    }
};

TEST_F(DamageTest, factorsRangeThresholdResistanceAndBonus) {
    // A factor of 3 would give 30 and one of 0.1 would give 1, but 25 and 2 are expected: the
    // factor is bounded at both ends.
    EXPECT_EQ(damage(1, 3.0f), 25);
    EXPECT_EQ(damage(1, 0.1f), 2);
    w->maxDamage = 20;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        // The seed is put in anew on each pass, so the count below covers this call alone: one
        // critical draw and one for the single round.
        world->getRandom().seed = seed;
        const std::int32_t d = damage(1);
        ASSERT_GE(d, 10);
        ASSERT_LE(d, 19) << "the top of the range is never drawn";
        ASSERT_EQ(drawsSince(seed), 2);
    }
    // One round drawing 15 against threshold 4 and resistance 20: 8.
    std::uint32_t seed = 1;
    for (;; ++seed) {
        Random r(seed);
        // Skips the critical draw, so the value searched for is the second draw, the one that the
        // round uses.
        r.next();
        if (static_cast<int>(r.range(10.0f, 20.0f)) == 15) break;
    }
    t->attributes.derived.values[Derived::NormalThresh] = 4;
    t->attributes.derived.values[Derived::NormalResist] = 20;
    world->getRandom().seed = seed;
    // 15 less the threshold of 4 is 11, and 80 % of that is 8.8, cut to 8. The threshold comes off
    // before the resistance; the other way round would give 15 * 0.8 - 4 = 8 as well, so this case
    // does not tell the two orders apart.
    EXPECT_EQ(damage(1), 8);
    // Two rounds of 8 and a bonus of 25 %.
    t->attributes.derived.values[Derived::NormalThresh] = 0;
    t->attributes.derived.values[Derived::NormalResist] = 0;
    w->minDamage = w->maxDamage = 8;
    a->attributes.derived.values[Derived::BonusDamage] = 25;
    // Two rounds of 8 make 16, and a quarter more makes 20. Threshold and resistance are cleared
    // above so that they take nothing off this sum.
    EXPECT_EQ(damage(2), 20);
}

TEST_F(DamageTest, armourBypassedCloseToAProneTarget) {
    t->attributes.derived.values[Derived::NormalThresh] = 50;
    // A threshold above the damage stops at 0 and does not go negative.
    EXPECT_EQ(damage(1), 0);
    {
        Vector3 moved = t->worldPosition();
        moved.x = 10.0f + 0.625f + 1.0f;
        t->setWorldPosition(moved);
    }
    t->updateMapCells();
    t->prone = true;
    EXPECT_EQ(damage(1), 10);
}

TEST_F(DamageTest, aimPointCoverFromThreeUnitsAndNeverForABlast) {
    // A wall between the target and a point 3 units towards the aim.
    maptest::placeTile(world->map, 1, {87, 0, 36}, {89, 60, 46});
    // The wall covers x 21.75 to 22.25, and both offsets put the aim point beyond it, so the
    // distance alone separates the first two rows: no cover at 2.9, and 10 cut to 7 at 3.0. The
    // third row repeats the covered case with a blast radius, and the full 10 is back.
    const struct {
        float aimOffset;
        float radius;
        std::int32_t expected;
    } cases[] = {{2.9f, 0.0f, 10}, {3.0f, 0.0f, 7}, {3.0f, 4.0f, 10}};
    for (const auto& c : cases) {
        w->radius = c.radius;
        CombatMessage m = message(t, 1);
        m.aimPoint = t->getPosition() + Vector3(c.aimOffset, 0.0f, 0.0f);
        computeDamage(m, 1.0f);
        EXPECT_EQ(m.damage, c.expected) << c.aimOffset << " radius " << c.radius;
    }
}

TEST_F(DamageTest, aSneakAttackDoublesBeforeTheDifficultyFactor) {
    worldtest::give(*world, a, 1);
    worldtest::give(*world, t, 2);
    world->gameSettings.difficulty = 3;  // a human attacker against the computer: 0.5
    w->unarmed = true;
    w->range = 30.0f;
    w->minDamage = w->maxDamage = 5;
    a->sneaking = true;
    a->attributes.perks[22] = 1;
    t->orientation.setRow(2, Vector3(1.0f, 0.0f, 0.0f));  // its back to the attacker
    // 5 doubled is 10, and half of that is 5. Halving first would cut 2.5 to 2 and end at 4, so
    // the result fixes the order.
    EXPECT_EQ(damage(1), 5);
    // Perk 22 is what brings the doubling: sneaking, the bare hands and the turned back stay as
    // they were, and the damage drops to 2.5, cut to 2.
    a->attributes.perks[22] = 0;
    EXPECT_EQ(damage(1), 2);
}

TEST_F(AttackTest, criticalFailureChanceFromLuckAndTraits) {
    w->mode.impactSoundFx = String("bullet");
    a->alive = false;  // the burst then draws nothing of its own
    // An attack fails when the roll is below E, so each pair of rows tries the last failing roll
    // and the first that passes: with E 4, roll 3 fails and roll 4 does not. The bad luck trait
    // sits on the target, while the gearframe flag sits on the attacker.
    const struct {
        const char* what;
        std::int32_t luck;
        int trait;  // on the target
        bool gearframe;
        int roll;
        bool fails;
    } cases[] = {
        {"luck 10: E 1", 10, -1, false, 0, true},        {"luck 10: E 1", 10, -1, false, 1, false},
        {"luck 4: E 4", 4, -1, false, 3, true},          {"luck 4: E 4", 4, -1, false, 4, false},
        {"luck 0: E 4", 0, -1, false, 3, true},          {"luck 0: E 4", 0, -1, false, 4, false},
        {"bad luck: at least 5", 10, 9, false, 4, true}, {"bad luck: at least 5", 10, 9, false, 5, false},
        {"gearframe never", 0, -1, true, 0, false},
    };
    for (const auto& c : cases) {
        a->attributes.stats[Stats::Luck] = c.luck;
        // Both flags are written on every pass, so that no trait carries over from the case
        // before.
        t->attributes.optionalTraits.flags[9] = c.trait == 9 ? 1 : 0;
        a->attributes.optionalTraits.flags[30] = c.gearframe ? 1 : 0;
        a->noises.clear();
        const std::uint32_t seed = seedForRoll(c.roll);
        world->getRandom().seed = seed;
        CombatMessage m = message(t, 3);
        resolveAttack(m, String("Burst"));
        // A failure takes four draws beyond the roll itself, sets the rounds to 0 and makes no
        // noise. An attack that goes on keeps its three rounds and makes one noise.
        EXPECT_EQ(drawsSince(seed), c.fails ? 5 : 1) << c.what << " roll " << c.roll;
        EXPECT_EQ(m.rounds, c.fails ? 0 : 3) << c.what;
        EXPECT_EQ(a->noises.size(), c.fails ? 0u : 1u) << c.what;
    }
    // "vehicle" takes the roll but never fails.
    a->attributes.stats[Stats::Luck] = 0;
    a->attributes.optionalTraits.flags[30] = 0;
    // At luck 0 a roll of 0 would fail a burst, so this seed shows the exception for "vehicle".
    world->getRandom().seed = seedForRoll(0);
    CombatMessage m = message(t, 3);
    resolveAttack(m, String("vehicle"));
    EXPECT_EQ(m.rounds, 1);
    EXPECT_NE(m.critical.hitEffects & (1u << 2), 0);
}

TEST_F(AttackTest, burstSplitsTheRoundsByChance) {
    // Skill 60 and armour 13 against the worked example's target: 60 + 15 - 12 - 13 = 50.
    a->attributes.skills[Skills::SmallGuns] = 60;
    t->attributes.derived.values[Derived::ArmorClass] = 13;
    ASSERT_EQ(chance().chance, 50);
    int missed = 0;
    int maxRounds = 0;
    for (std::uint32_t s = 1; s < 300; ++s) {
        const std::uint32_t seed = s * 7919u;
        // The probe is a generator of its own, so looking ahead takes no draw from the world's.
        Random probe(seed);  // a first roll of 0 fails critically at luck 10
        if (static_cast<int>(probe.range(0.0f, 100.0f)) == 0) continue;
        world->getRandom().seed = seed;
        t->taken.clear();
        t->heard = 0;
        CombatMessage m = message(t, 10);
        resolveAttack(m, String("Burst"));
        if (t->taken.empty()) {
            ++missed;
            EXPECT_EQ(t->heard, 1);
            EXPECT_EQ(drawsSince(seed), 1 + 5) << "five rolls, nothing delivered";
            EXPECT_EQ(m.rounds, 0);
        } else {
            ASSERT_EQ(t->taken.size(), 1u);
            maxRounds = std::max(maxRounds, t->taken[0].rounds);
            // At chance 50 half of the ten rounds are rolled for, so at most five can arrive. The
            // check on maxRounds after the loop shows that all five do at times, and that the
            // limit is not lower.
            EXPECT_LE(t->taken[0].rounds, 5);
        }
    }
    EXPECT_GT(missed, 0);
    EXPECT_EQ(maxRounds, 5);
}

TEST_F(AttackTest, singleShotsPositionsAndRicochets) {
    w->mode.impactSoundFx = String("bullet");
    w->minDamage = w->maxDamage = 5;
    t->actor = false;
    a->attributes.optionalTraits.flags[30] = 1;  // never fails critically
    // A sure hit (chance 83 cannot lose to a roll past it) and a sure miss.
    const struct {
        int roll;
        std::int32_t rounds;
        std::int32_t noise;
    } shots[] = {{1, 1, 0}, {99, 0, 1}};
    for (const auto& s : shots) {
        a->noises.clear();
        t->taken.clear();
        // The first draw goes to the critical failure roll, which is taken even though the flag
        // keeps it from failing. The hit roll is therefore the second draw, hence the skip of 1.
        // Against a chance of 83, a 1 hits and a 99 misses.
        world->getRandom().seed = seedForRoll(s.roll, 1);
        CombatMessage m = message(t, 1);
        resolveAttack(m, String("Single"));
        EXPECT_EQ(m.rounds, s.rounds) << s.roll;
        ASSERT_EQ(a->noises.size(), 1u);
        EXPECT_EQ(a->noises[0], s.noise) << s.roll;
    }
    // Ten rounds of a burst that reach nobody: 1 + 1 + 2.
    {
        Vector3 moved = t->worldPosition();
        moved.z = 100.0f;
        t->setWorldPosition(moved);
    }
    t->updateMapCells();
    a->noises.clear();
    world->getRandom().seed = seedForRoll(50);
    CombatMessage burst = message(nullptr, 10);
    burst.aimPoint = Vector3(20.0f, 0.0f, 10.0f);
    resolveAttack(burst, String("Burst"));
    EXPECT_EQ(burst.rounds, 0);
    ASSERT_EQ(a->noises.size(), 1u);
    EXPECT_EQ(a->noises[0], 4);
    // A single shot at a position is a burst: the unit at the point is hit.
    t->setWorldPosition(Vector3(20.625f, 0.0f, 10.0f));
    t->updateMapCells();
    t->taken.clear();
    t->heard = 0;
    world->getRandom().seed = seedForRoll(50);
    CombatMessage at = message(nullptr, 1);
    at.aimPoint = t->getPosition();
    resolveAttack(at, String("Single"));
    // The unit gets exactly one message, a hit or a miss; which of the two is left open.
    EXPECT_EQ(t->taken.size() + static_cast<std::size_t>(t->heard), 1u);
}

TEST_F(AttackTest, aBlastMissByMoreThanFiftyHurtsWithNothing) {
    w->radius = 5.0f;
    w->minDamage = w->maxDamage = 10;
    t->attributes.derived.values[Derived::ArmorClass] = 500;  // chance 0
    // Calling applyAttackHit directly leaves out the critical failure roll, so the first draw is
    // the hit roll. At chance 0 a roll of 60 misses by 60. The call reports no rounds hit, yet the
    // target still gets a message, with one round and no damage.
    world->getRandom().seed = seedForRoll(60);
    CombatMessage m = message(t, 3);
    EXPECT_EQ(applyAttackHit(m, 1.0f), 0);
    ASSERT_EQ(t->taken.size(), 1u);
    EXPECT_EQ(t->taken[0].rounds, 1);
    EXPECT_EQ(t->taken[0].damage, 0);
}

TEST_F(AttackTest, coneRadialAndProjectileDraws) {
    a->attributes.optionalTraits.flags[30] = 1;               // never fails critically: one roll
    t->attributes.derived.values[Derived::ArmorClass] = 500;  // chance 0
    // With three rounds the projectile row comes to 1 + 1 + 9 = 11 draws. It also reports its
    // three rounds although none hit, where the other two report 0.
    const struct {
        const char* spread;
        bool projectile;
        int draws;
        int heard;
    } cases[] = {
        {"Cone", false, 1 + 3, 1},           // a cone rolls every round even at chance 0, and tells
        {"Radial", false, 1, 0},             // a radial attack passes it over
        {"Single", true, 1 + 1 + 3 * 3, 0},  // one hit roll, three draws per missed round
    };
    for (const auto& c : cases) {
        w->mode.hasProjectile = c.projectile ? 1 : 0;
        t->heard = 0;
        t->taken.clear();
        const std::uint32_t seed = 4242u;
        world->getRandom().seed = seed;
        CombatMessage m = message(t, 3);
        resolveAttack(m, String(c.spread));
        EXPECT_EQ(drawsSince(seed), c.draws) << c.spread;
        EXPECT_EQ(t->heard, c.heard) << c.spread;
        EXPECT_TRUE(t->taken.empty()) << c.spread;
        EXPECT_EQ(m.rounds, c.projectile ? 3 : 0) << c.spread;
    }
}

// A fixed scene: a wall, three targets (one behind the wall, one beside the
// line, one on it), every spread from three seeds. Each entry is the draws
// the attack took, the rounds it reports, then per target how often it was
// told of a miss and the rounds x damage of each hit it took; the first seed
// fails critically. A change in the order or number of draws shows here.
TEST_F(AttackTest, goldenTraceOfAFixedScene) {
    maptest::placeTile(world->map, 1, {120, 0, 20}, {122, 30, 34});
    Fighter* behindWall = Fighter::make(Vector3(33.0f, 0.0f, 6.5f), Integer3(2, 8, 2));
    Fighter* beside = Fighter::make(Vector3(24.0f, 0.0f, 13.0f), Integer3(2, 8, 2));
    // This order is the order of the columns in the golden strings.
    Fighter* targets[] = {t, behindWall, beside};
    w->minDamage = 4;
    w->maxDamage = 12;
    a->attributes.stats[Stats::Luck] = 6;
    // In "9:6 0/6x43 0 0;" the attack took nine draws and reports six rounds; the first target
    // heard of no miss and took one hit of six rounds for 43 damage, and the others got nothing.
    // The target behind the wall stays at 0 throughout. The projectile gives six hits of one round
    // each, and its missing seed takes 1 + 1 + 6 * 3 = 20 draws.
    const struct {
        const char* spread;
        std::uint8_t projectile;
        float radius;
        const char* golden;
    } cases[] = {
        {"Single", 0, 0.0f, "5:0 0 0 0;9:6 0/6x43 0 0;2:0 1 0 0;"},
        {"Burst", 0, 0.0f, "5:0 0 0 0;13:6 0/4x23 0 0/1x7;10:6 0/3x28 0 1;"},
        {"Spray", 0, 0.0f, "5:0 0 0 0;13:6 0/3x24 0 0/2x15;11:6 0/2x19 0 0/1x11;"},
        {"Cone", 0, 0.0f, "5:0 0 0 0;24:6 0/5x53 0 0/4x35;20:6 0/4x63 0 0/1x13;"},
        {"Radial", 0, 0.0f, "5:0 0 0 0;24:6 0/5x53 0 0/4x35;20:6 0/4x63 0 0/1x13;"},
        {"Single", 1, 0.0f, "5:0 0 0 0;14:6 0/1x7/1x11/1x5/1x5/1x8/1x4 0 0;20:6 0 0 0;"},
        {"Single", 0, 4.0f, "5:0 0 0 0;10:6 0/6x42 0 0;2:0 1 0 0;"},
        {"vehicle", 0, 0.0f, "3:1 0 0 0;3:1 0 0 0;3:1 0 0 0;"},
    };
    for (const auto& c : cases) {
        w->mode.spread = String(c.spread);
        w->mode.hasProjectile = c.projectile;
        w->radius = c.radius;
        std::string trace;
        for (std::uint32_t seed : {11u, 2024u, 90001u}) {
            // Cleared for every seed, so that each entry lists the messages of one attack only.
            for (Fighter* f : targets) {
                f->taken.clear();
                f->heard = 0;
            }
            world->getRandom().seed = seed;
            CombatMessage m = message(t, 6);
            resolveAttack(m, String(c.spread));
            trace += std::to_string(drawsSince(seed)) + ":" + std::to_string(m.rounds);
            for (Fighter* f : targets) {
                trace += " " + std::to_string(f->heard);
                for (const CombatMessage& got : f->taken) {
                    trace += "/" + std::to_string(got.rounds) + "x" + std::to_string(got.damage);
                }
            }
            trace += ";";
        }
        EXPECT_EQ(trace, c.golden) << c.spread;
    }
}

}  // namespace
