/*
 * Tests the rules for critical hits and failures: rolling effects from tables, the chance and
 * damage multiplier, the difficulty and distance factors, and the effects that take hold on a
 * fighter. Each test gets a fresh world, registers entities built from small Character subclasses
 * and passes their handles to the rule functions. Many of those rules draw from the world's one
 * random generator, so tests pin its seed, replay the draws on a private Random or count how far
 * the seed moved. A changed number of draws can therefore fail a test even where the visible
 * outcome stays the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/WeaponMode.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/combat/Critical.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using rulestest::Character;

/// A character the attack factors measure: kind, life, race and box.
class Body : public Character {
public:
    // Registration can be refused, in which case the object is deleted here and the caller gets
    // null. The actor flag is written after registration, so during registration the entity still
    // answers with the default of true.
    static Body* make(const Vector3& at, bool actor = true) {
        auto* b = new Body();
        b->initDefaults();
        if (!theWorld->registerEntity(b)) {
            delete b;
            return nullptr;
        }
        b->setWorldPosition(at);
        b->actor = actor;
        // A box two map units wide and deep: an extent of 1.0 world unit.
        b->position = Integer3(0, 0, 0);
        // Two map units make 1.0 world unit, so one map unit is 0.5. The distance test depends on
        // this size: a box takes a quarter of its extent, 0.25, off the measured distance.
        b->farCorner = Integer3(2, 4, 2);
        return b;
    }
    bool isActor() override { return actor; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    bool isAlive() override { return alive; }
    bool isProne() override { return prone; }
    // The handle is ignored, so a test sets one range that holds for whoever asks.
    float getRange(EntityHandle) override { return range; }
    bool actor = true;
    bool alive = true;
    bool prone = false;
    float range = 20.0f;
};

class CriticalTest : public testing::Test {
protected:
    // Members are built before this body runs, so the world exists when the players are added.
    // Because quiet is declared ahead of world, it is built first and destroyed last, and so
    // covers the world's set-up and teardown.
    CriticalTest() { worldtest::makePlayers(*world, 3, {1}); }
    testsupport::WarningCapture quiet;
    worldtest::ScopedWorld world;
};

// A row is a list of column widths, and the roll lands in the column where their running sum
// passes it; column n then sets bit n. The cases sit on the edges: in row 4 of table A, 82 still
// belongs to column 3 and 83 already to column 4.
TEST_F(CriticalTest, effectRollsWalkTheRowsCumulatively) {
    const struct {
        const char* what;
        int table;  // 0 A, 1 B, 2 C
        std::int32_t location;
        std::int32_t roll;
        std::vector<int> extra;  // percentiles of the follow-up draws, as range values
        std::uint16_t bits;
        int draws;
    } cases[] = {
        {"A row 1, 0 is column 0", 0, 1, 0, {}, 1u << 0, 0},   {"A row 1, 25 is column 1", 0, 1, 25, {}, 1u << 1, 0},
        {"A row 4, 82 is column 3", 0, 4, 82, {}, 1u << 3, 0}, {"A row 4, 83 is column 4", 0, 4, 83, {}, 1u << 4, 0},
        {"B row 0, 97 is column 6", 1, 0, 97, {}, 1u << 6, 0}, {"B row 0, 100 is column 7", 1, 0, 100, {}, 1u << 7, 0},
        {"C row 3, 89 is column 6", 2, 3, 89, {}, 1u << 6, 0},
    };
    for (const auto& c : cases) {
        CriticalResult r;
        // The seed is read again for each case, because the draw count is the distance from this
        // value to the seed after the roll. A roll that lands inside its row must not move it.
        const std::uint32_t seed = world->getRandom().seed;
        if (c.table == 0) {
            rollCriticalEffectLevel(r, c.location, c.roll);
        } else {
            // Tables B and C share one function; the last argument is true for C.
            rollCloseCriticalEffectLevel(r, c.location, c.roll, c.table == 2);
        }
        EXPECT_EQ(r.hitEffects, c.bits) << c.what;
        EXPECT_EQ(rulestest::drawsBetween(seed, world->getRandom().seed), c.draws) << c.what;
    }
}

// A roll beyond the sum of its row is replaced by two smaller rolls on the same row, and both
// effects are kept in one result.
TEST_F(CriticalTest, aRollPastTheRowRollsTwoEffects) {
    // Row 6 of table A sums to 91: a roll of 100 draws range(50, 86), then range(1, 49).
    for (std::uint32_t seed : {1u, 99u, 12345u, 777777u}) {
        world->getRandom().seed = seed;
        // The private copy starts from the same seed and makes the same two draws in the same
        // order, which gives the rolls the code under test must arrive at.
        Random copy(seed);
        const std::int32_t first = static_cast<std::int32_t>(copy.range(50.0f, 86.0f));
        const std::int32_t second = static_cast<std::int32_t>(copy.range(1.0f, 49.0f));
        // Both replayed rolls are below 91, so they land inside row 6 and cause no further draws.
        // Both go into one result because the bits accumulate, and the two rolls may even pick the
        // same column.
        CriticalResult expected;
        rollCriticalEffectLevel(expected, 6, first);
        rollCriticalEffectLevel(expected, 6, second);
        CriticalResult r;
        // The seed is put back so that the real roll starts exactly where the copy did.
        world->getRandom().seed = seed;
        rollCriticalEffectLevel(r, 6, 100);
        EXPECT_EQ(r.hitEffects, expected.hitEffects) << seed;
        EXPECT_EQ(world->getRandom().seed, copy.seed) << "two draws";
        EXPECT_GE(first, 50);
        EXPECT_LT(first, 86);
    }
    testsupport::WarningCapture warnings;
    CriticalResult none;
    // A location without a row must leave the result empty and say so in a warning, not read past
    // the table.
    rollCriticalEffectLevel(none, 9, 10);
    EXPECT_EQ(none.hitEffects, 0);
    EXPECT_TRUE(warnings.contains("Invalid Body Location passed into critical roll"));
}

// The expected sums are written out term by term, so a failure shows which bonus moved. Between
// the checks only some inputs change, and the terms that stay the same belong to the inputs left
// alone.
TEST_F(CriticalTest, criticalChanceAddsItsBonuses) {
    Body* a = Body::make(Vector3(0.0f, 0.0f, 0.0f));
    Body* t = Body::make(Vector3(0.0f, 0.0f, 5.0f));
    Body* w = Body::make(Vector3(), false);
    a->attributes.derived[Derived::CriticalChance] = 4;
    a->attributes.skills[Skills::Doctor] = 62;             // +2 against a race other than 0
    a->attributes.skills[Skills::Science] = 45;            // +1 against race 0
    // Row 2 of the orientation is the facing direction. The target stands at z = 5 and the
    // attacker at z = 0, so -1 along z looks at the attacker and +1 turns the back.
    t->orientation.setRow(2, Vector3(0.0f, 0.0f, -1.0f));  // facing the attacker
    const EntityHandle ah = a->getHandle(), th = t->getHandle(), wh = w->getHandle();
    // The terms are the derived chance of 4, 30 for the eyes, the 3 passed in and 1 from Science,
    // since the target's race is still 0. The 100 adds nothing.
    EXPECT_EQ(computeCriticalChance(ah, wh, th, 3, 100, String("Eyes")), 4 + 30 + 3 + 1);
    t->attributes.traits[Traits::Race] = 28;
    // Race 28 swaps the Science bonus of 1 for the Doctor bonus of 2, and raising 100 to 125
    // brings the other 2.
    EXPECT_EQ(computeCriticalChance(ah, wh, th, 3, 125, String("Eyes")), 4 + 30 + 3 + 2 + 2);
    t->orientation.setRow(2, Vector3(0.0f, 0.0f, 1.0f));  // its back to the attacker
    t->attributes.optionalTraits.flags[9] = 1;
    a->prone = true;
    w->range = 2.0f;
    // The 30 and the 3 drop out, while the derived 4 and the Doctor bonus of 2 remain. The rest
    // comes from the changes just above: the turned back, flag 9, the prone attacker and the short
    // weapon range.
    EXPECT_EQ(computeCriticalChance(ah, wh, th, 0, 0, String("")), 4 + 20 + 5 + 2 + 2);
    // Not an actor or a vehicle: no chance.
    t->actor = false;
    // The inputs are deliberately large, so the zero cannot come from a sum that merely happened
    // to be small.
    EXPECT_EQ(computeCriticalChance(ah, wh, th, 50, 200, String("Eyes")), 0);
}

TEST_F(CriticalTest, difficultyDistanceAndAimedShots) {
    Body* human = Body::make(Vector3(0.0f, 0.0f, 0.0f));
    Body* bot = Body::make(Vector3(0.4f, 0.0f, 0.0f));
    human->playerIndex = 1;
    bot->playerIndex = 2;
    world->gameSettings.difficulty = 3;
    // The order of the handles matters: at difficulty 3 the human first gives 0.5 and the bot
    // first gives 2.0. Two entities of the same side, or a missing one, stay at 1.0.
    EXPECT_FLOAT_EQ(getDifficultyFactor(human->getHandle(), bot->getHandle()), 0.5f);
    EXPECT_FLOAT_EQ(getDifficultyFactor(bot->getHandle(), human->getHandle()), 2.0f);
    EXPECT_FLOAT_EQ(getDifficultyFactor(bot->getHandle(), bot->getHandle()), 1.0f);
    EXPECT_FLOAT_EQ(getDifficultyFactor(human->getHandle(), EntityHandle()), 1.0f);
    // A difficulty of 9 falls back to the neutral 1.0, and so does a multiplayer game at a
    // difficulty that otherwise counts.
    world->gameSettings.difficulty = 9;
    EXPECT_FLOAT_EQ(getDifficultyFactor(human->getHandle(), bot->getHandle()), 1.0f);
    world->gameSettings.difficulty = 3;
    world->multiplayer = 1;
    EXPECT_FLOAT_EQ(getDifficultyFactor(human->getHandle(), bot->getHandle()), 1.0f);
    world->multiplayer = 0;

    // Overlapping boxes are 0.001 apart (0.4 between them, 0.25 x (1.0 + 1.0) of extents).
    EXPECT_FLOAT_EQ(computeAttackDistance(human->getHandle(), bot->getHandle(), Vector3()), 0.001f);
    // From a roof 3.0 up: 10.0 away counts only the horizontal distance, 5.0 away the whole.
    Body* roof = Body::make(Vector3(0.0f, 3.0f, 0.0f));
    // The result is exactly 10.0: neither the height of 3.0 nor the 0.25 for the roof's own box
    // enters it.
    EXPECT_FLOAT_EQ(computeAttackDistance(roof->getHandle(), EntityHandle(), Vector3(10.0f, 0.0f, 0.0f)), 10.0f);
    // Here the height counts: the square root of 25 + 9 is about 5.83, and taking off 0.25 for the
    // attacker's box leaves about 5.58.
    EXPECT_FLOAT_EQ(computeAttackDistance(roof->getHandle(), EntityHandle(), Vector3(5.0f, 0.0f, 0.0f)),
                    std::fabs(std::sqrt(34.0f) - 0.25f));
    // With neither a target nor a set point the answer is exactly 0.0, not the 0.001 used for
    // overlapping boxes.
    EXPECT_FLOAT_EQ(computeAttackDistance(roof->getHandle(), EntityHandle(), Vector3()), 0.0f);
    // A dead target is measured at the point.
    bot->alive = false;
    // The point is 4.0 away and only the attacker's 0.25 is taken off. The bot's body, 0.4 away,
    // plays no part once it is dead.
    EXPECT_FLOAT_EQ(computeAttackDistance(human->getHandle(), bot->getHandle(), Vector3(0.0f, 0.0f, 4.0f)), 3.75f);

    // The bot is still dead from the step above, which is why it is refused while the living human
    // is accepted. The human is then refused by its race type alone.
    EXPECT_FALSE(canBeAimedAt(bot->getHandle()));
    EXPECT_TRUE(canBeAimedAt(human->getHandle()));
    human->raceType = "UniqueOther";
    EXPECT_FALSE(canBeAimedAt(human->getHandle()));
    EXPECT_FALSE(canBeAimedAt(EntityHandle()));

    CriticalResult failure;
    rollCriticalFailureEffect(failure, 1, true, false);
    EXPECT_EQ(failure, CriticalResult());
}

}  // namespace

namespace {

/// A weapon whose mode, range, kind and special damage the test sets, with
/// the ammunition it unloads.
class TestWeapon : public Body {
public:
    // Repeats the steps of Body::make for this type, since that function creates a plain Body. The
    // box set there is not set here.
    static TestWeapon* make() {
        auto* w = new TestWeapon();
        w->initDefaults();
        if (!theWorld->registerEntity(w)) {
            delete w;
            return nullptr;
        }
        w->actor = false;
        return w;
    }
    // Returns a reference to the member, so a change a test makes to mode shows at the next call.
    // The unarmed and melee answers are read from the same mode and follow its weaponSkill.
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    bool isUnarmedWeapon() override { return mode.weaponSkill == "unarmed"; }
    bool isMeleeWeapon() override { return mode.weaponSkill == "meleeWeapons"; }
    String getSpecialDamageType() override { return special; }
    EntityHandle unloadAmmo(EntityHandle, bool) override { return ammo; }
    // Reports success or failure as the test chose and leaves count alone, so repeated calls give
    // the same answer.
    bool consumeAmmo() override { return spends; }
    std::int32_t getCount() override { return count; }
    WeaponMode mode;
    String special;
    EntityHandle ammo;
    bool spends = false;
    std::int32_t count = 0;
};

/// A fighter that records the effects it suffers.
class EffectFighter : public Body {
public:
    static EffectFighter* make(const Vector3& at) {
        auto* f = new EffectFighter();
        f->initDefaults();
        if (!theWorld->registerEntity(f)) {
            delete f;
            return nullptr;
        }
        f->setWorldPosition(at);
        return f;
    }
    // Effects add up over calls, so a test that checks single amounts must set the fields back to
    // zero between calls.
    void stun(float seconds) override { stunned += seconds; }
    void applyPoison(float amount) override { poisoned += amount; }
    float getKnockDownChance(float multiplier) override { return multiplier * 0.1f; }
    bool isMainCharacter() override { return main; }
    // Answers without drawing, so every draw a test counts was made by the rule itself and not by
    // the stat roll.
    bool rollStat(const String&, std::int32_t) override { return lucky; }
    EntityHandle getActiveHandItem() override { return held; }
    void addActionPoints(float amount) override { actionPoints += amount; }
    float stunned = 0.0f;
    float poisoned = 0.0f;
    bool main = false;
    bool lucky = false;
    EntityHandle held;
    float actionPoints = 0.0f;
};

// Each case checks the amounts, the result bits and the number of draws together. The rows hold
// for an unarmed weapon used by an attacker with perk 95, with the amounts equal to the message
// damage of 7.
TEST_F(CriticalTest, specialDamageTypesTakeEffect) {
    EffectFighter* a = EffectFighter::make(Vector3());
    EffectFighter* t = EffectFighter::make(Vector3(1.0f, 0.0f, 0.0f));
    TestWeapon* fist = TestWeapon::make();
    fist->mode.weaponSkill = "unarmed";
    a->attributes.perks[95] = 1;
    CombatMessage m;
    m.attacker = a->getHandle();
    m.target = t->getHandle();
    m.weapon = fist->getHandle();
    m.damage = 7;
    const struct {
        const char* special;
        float poison;
        float stun;
        std::uint16_t bits;
        int draws;
    } cases[] = {{"normal", 0.0f, 0.0f, 0, 0},
                 {"", 0.0f, 0.0f, 0, 0},
                 {"stun", 7.0f, 7.0f, 1u << 9, 0},
                 {"poison", 7.0f, 0.0f, 0, 0}};
    for (const auto& c : cases) {
        t->stunned = t->poisoned = 0.0f;
        m.critical = CriticalResult();
        fist->special = c.special;
        const std::uint32_t seed = world->getRandom().seed;
        applyDamageEffect(m);
        EXPECT_EQ(t->poisoned, c.poison) << c.special;
        EXPECT_EQ(t->stunned, c.stun) << c.special;
        EXPECT_EQ(m.critical.hitEffects, c.bits) << c.special;
        EXPECT_EQ(rulestest::drawsBetween(seed, world->getRandom().seed), c.draws) << c.special;
    }
    // Knock-over: the chance (multiplier x 0.1) x 100 against one draw.
    fist->special = "knockover";
    // 5.0 times 0.1 times 100 gives a chance of 50, so a draw of 49 must knock the target over and
    // a draw of 50 must not.
    fist->mode.knockOverMultiplier = 5.0f;  // 50
    for (const int roll : {49, 50}) {
        m.critical = CriticalResult();
        // Tries seeds from 0 upwards until the first draw truncates to the wanted roll. The search
        // uses its own generators and leaves the world's seed untouched until it is set below.
        std::uint32_t seed = 0;
        while (static_cast<int>(Random(seed).range(0.0f, 100.0f)) != roll) ++seed;
        world->getRandom().seed = seed;
        applyDamageEffect(m);
        EXPECT_EQ(m.critical.hitEffects & (1u << 2), roll < 50 ? 4 : 0) << roll;
    }
    // A dead target takes nothing.
    t->alive = false;
    // The recorder is cleared and the type set to stun, which gave 7 on the living target, so a
    // zero here can only come from the death.
    t->stunned = 0.0f;
    fist->special = "stun";
    applyDamageEffect(m);
    EXPECT_EQ(t->stunned, 0.0f);
}

// Bit 1 doubles the damage and needs no draw. Bit 8 adds a random factor, and the two multiply.
TEST_F(CriticalTest, damageMultipliers) {
    EffectFighter* t = EffectFighter::make(Vector3());
    CriticalResult r;
    EXPECT_EQ(computeCriticalDamageMultiplier(r, t->getHandle()), 1);
    r.hitEffects = 1u << 1;
    const std::uint32_t seed = world->getRandom().seed;
    EXPECT_EQ(computeCriticalDamageMultiplier(r, t->getHandle()), 2);
    EXPECT_EQ(world->getRandom().seed, seed) << "no draw without massive damage";
    r.hitEffects = (1u << 1) | (1u << 8);
    for (std::uint32_t s : {3u, 400u, 0x7FFF0000u, 123456789u}) {
        world->getRandom().seed = s;
        Random copy(s);
        const float u = static_cast<float>(copy.next()) * Random::kUnitScale;
        // With u between 0 and 1 the product runs from 8 to 208, and the fourth power keeps most
        // results low. For u = 0.5 it is (4 + 6.25) x 2 = 20.5, cut to 20. Truncation comes last,
        // after the doubling.
        const std::int32_t expected = static_cast<std::int32_t>((4.0f + 100.0f * (u * u * u * u)) * 2.0f);
        const std::int32_t m = computeCriticalDamageMultiplier(r, t->getHandle());
        EXPECT_EQ(m, expected) << s;
        EXPECT_GE(m, 8);
        EXPECT_LE(m, 208);
    }
    t->main = true;
    // A main character, or one whose stat roll succeeds, gets 4, which is below the least value of
    // 8 that the random factor allows.
    EXPECT_EQ(computeCriticalDamageMultiplier(r, t->getHandle()), 4);
    t->main = false;
    t->lucky = true;
    EXPECT_EQ(computeCriticalDamageMultiplier(r, t->getHandle()), 4);
}

// Bits 3 to 7 are all refused by this target, and one of bits 0 and 1 takes their place. The count
// of three draws is part of the rule, because later rolls continue from the seed left behind.
TEST_F(CriticalTest, aFullyRefusedUnaimedHitStillDrawsAndEndsWithArmourOrDouble) {
    EffectFighter* t = EffectFighter::make(Vector3());
    for (std::uint32_t s : {5u, 77u, 9999u, 0xABCDEF01u}) {
        CriticalResult r;
        r.hitEffects = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7);
        world->getRandom().seed = s;
        const std::int32_t extra = restrictToTarget(r, t->getHandle(), 0);
        EXPECT_TRUE(r.hitEffects == 1 || r.hitEffects == 2) << s;
        EXPECT_EQ(extra, 0);
        EXPECT_EQ(rulestest::drawsBetween(s, world->getRandom().seed), 3) << s;
        EXPECT_EQ(r.detail & 0xFFu, 0u);
    }
    // A result without effects passes through unchanged.
    CriticalResult none;
    EXPECT_EQ(restrictToTarget(none, t->getHandle(), 0), 0);
    EXPECT_EQ(none, CriticalResult());
}

// A target that is no actor has a chance of zero, so no roll can succeed, even with a weapon
// chance of 90. The first roll is still drawn, and a successful stat roll of the attacker brings a
// second one.
TEST_F(CriticalTest, aBreakableTakesNoCriticalButTheRerollsStillDraw) {
    EffectFighter* a = EffectFighter::make(Vector3());
    Body* crate = Body::make(Vector3(1.0f, 0.0f, 0.0f), false);
    TestWeapon* gun = TestWeapon::make();
    gun->mode.rangeClass = "Long";
    gun->mode.criticalChance = 90;
    a->attributes.perks[21] = 1;
    CombatMessage m;
    m.attacker = a->getHandle();
    m.target = crate->getHandle();
    m.weapon = gun->getHandle();
    for (const bool lucky : {false, true}) {
        a->lucky = lucky;
        const std::uint32_t seed = world->getRandom().seed;
        rollCriticalHit(m);
        EXPECT_EQ(m.critical.hitEffects, 0);
        EXPECT_EQ(rulestest::drawsBetween(seed, world->getRandom().seed), lucky ? 2 : 1) << lucky;
    }
}

TEST_F(CriticalTest, criticalFailuresKeepOnlyWhatTookHold) {
    EffectFighter* a = EffectFighter::make(Vector3(2.0f, 0.0f, 3.0f));
    TestWeapon* gun = TestWeapon::make();
    TestWeapon* clip = TestWeapon::make();
    // The failure rule reaches the ammunition through this chain: the fighter answers with the
    // held gun, and the gun answers with the clip when it is unloaded.
    a->held = gun->getHandle();
    gun->ammo = clip->getHandle();
    CriticalResult untouched;
    EXPECT_EQ(applyCriticalFailure(untouched, a->getHandle()), 0);
    EXPECT_EQ(untouched, CriticalResult());

    CriticalResult r;
    // Requests all the effects at once. Those that cannot be carried out must be cleared, so
    // afterwards the field tells what really happened.
    r.failureEffects = 0xFF;
    clip->count = 0;
    EXPECT_EQ(applyCriticalFailure(r, a->getHandle()), 0);
    // Only the fumble and the lost action points hold: the defaults refuse the rest.
    EXPECT_EQ(r.failureEffects, (1u << 0) | (1u << 3));
    EXPECT_EQ(a->actionPoints, -100.0f);

    // Bits 1 and 2 were dropped above with no ammunition to spend and an empty clip. Now both
    // conditions are met, so the same bits must survive. The fighter still answers with the gun,
    // since held does not change.
    gun->spends = true;
    clip->count = 4;
    CriticalResult ammo;
    ammo.failureEffects = (1u << 1) | (1u << 2);
    applyCriticalFailure(ammo, a->getHandle());
    EXPECT_EQ(ammo.failureEffects, (1u << 1) | (1u << 2));
}

}  // namespace
