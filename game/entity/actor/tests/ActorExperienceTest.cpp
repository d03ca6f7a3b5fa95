/*
 * Checks healing by skill, script quantities, level-ups, experience gains and the sync record of
 * an actor. The fixture places a healer and a patient on the human side and gives them a kit;
 * skill tests go through the patient's applySkill, which takes the healer and the kit as handles.
 * Since healing rolls dice, those tests set the world's generator to one seed after another,
 * restore the patient each time and check every success against its range. Level-up tests write to
 * the base sheet and recalculate before they call onLevelUp.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "common/CommandLine.h"
#include "common/ToolBarValues.h"
#include "game/entity/actor/tests/ActorCombatFixture.h"
#include "game/world/CampaignServices.h"
#include "game/world/Zone.h"

namespace {

using combattest::CombatTest;
using combattest::TestActor;

/// A first-aid or doctor's kit with a number of uses.
class TestKit : public Entity {
public:
    ActionResult applySkill(EntityHandle, const String&, std::int32_t) override {
        // Using the kit costs one use and reports success, so the healing result under test comes
        // from the patient and not from here.
        --uses;
        ActionResult r;
        r.code = 0;
        return r;
    }
    std::int32_t getAmmoCount() override { return uses; }
    // More than the 499 attempts of the longest loop below.
    std::int32_t uses = 1000;
};

/// Records the campaign's experience total.
class TotalCampaign : public CampaignServices {
public:
    // Installs itself as the campaign service for as long as it lives. A local object in a test is
    // therefore gone, and uninstalled, before the fixture's TearDown runs.
    TotalCampaign() { CampaignServices::install(this); }
    ~TotalCampaign() override { CampaignServices::install(nullptr); }
    void addExperienceTotal(std::int32_t amount) override { total += amount; }
    std::int64_t total = 0;
};

class ActorExperienceTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // The World seeds its generator from the clock.
        world->getRandom().seed = 1234;
        // Made before the patient, which makes it the human side's first living member, the one
        // whose gains count for the campaign.
        healer = makeActor(kHuman, Vector3(50.0f, 0.0f, 50.0f));
        patient = makeActor(kHuman, Vector3(51.0f, 0.0f, 50.0f));
        kit = Entity::createOfClass<TestKit>(Entity::classType(), true);
    }
    void TearDown() override {
        // Some tests change the global start state, so it goes back to its defaults.
        startState() = StartState();
        CombatTest::TearDown();
    }
    /// A patient at hp of max, with no bandage or injury.
    void setPatient(std::int32_t hitPoints, std::int32_t maximum) {
        patient->sheet.current.derived[Derived::MaxHitPoints] = maximum;
        patient->status.hitPoints = hitPoints;
        patient->status.bandageLevel = 0;
        patient->injured.fill(0);
        patient->unconscious = 0;
    }
    ActionResult use(const char* skill) {
        // The patient receives the skill and the healer performs it. The kit's handle travels
        // packed into the integer option.
        return patient->applySkill(healer->getHandle(), String(skill), Entity::handleOption(kit->getHandle()));
    }
    /// A human character of the race, recalculated, with its experience at 0.
    static void makeCharacter(Actor& actor) {
        actor.sheet.resetForCreation(String("Human"));
        // Works out the current sheet from the base, so it has to run before the maximum hit
        // points are read.
        actor.sheet.recalculate();
        actor.status.hitPoints = actor.sheet.current.derived[Derived::MaxHitPoints];
    }

    TestActor* healer = nullptr;
    TestActor* patient = nullptr;
    TestKit* kit = nullptr;
};

TEST_F(ActorExperienceTest, firstAidOf60HealsWithin15To26Or30To52OnACriticalSuccess) {
    healer->sheet.current.skills[Skills::FirstAid] = 60;
    std::set<bool> rangesSeen;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        world->getRandom().seed = seed;
        // With 400 points missing, even a critical 52 cannot fill the patient, so a success
        // reports "heal" and not "healFull".
        setPatient(100, 500);
        const ActionResult r = use("firstAid");
        // A failed roll proves nothing about the range and is skipped.
        if (r.code != 0) continue;
        ASSERT_EQ(r.reason, "heal");
        // A critical doubles the plain range, 15 to 26 becoming 30 to 52. The two do not overlap,
        // so the amount alone tells which one came up.
        const bool critical = r.amount >= 30;
        EXPECT_TRUE(critical ? r.amount <= 52 : (r.amount >= 15 && r.amount <= 26)) << r.amount;
        EXPECT_EQ(r.value, std::max(r.amount, 15));
        EXPECT_EQ(patient->status.bandageLevel, 1);
        rangesSeen.insert(critical);
    }
    // The set holds at most true and false, so a size of 2 means both kinds occurred among the
    // seeds.
    EXPECT_EQ(rangesSeen.size(), 2u) << "plain and critical successes both came up";
}

TEST_F(ActorExperienceTest, aDoctorOf100HealsWithin35To58AndEarnsTheExperienceOfThePartsPatients) {
    healer->sheet.current.skills[Skills::Doctor] = 100;
    bool nearlyFull = false;
    bool farFromFull = false;
    for (std::uint32_t seed = 1; seed < 200 && !(nearlyFull && farFromFull); ++seed) {
        world->getRandom().seed = seed;
        // Only 5 points are missing, so the amount healed would be worth less than the minimum of
        // 15, which is paid instead.
        setPatient(55, 60);
        ActionResult r = use("doctor");
        // Asking for a value of 15 leaves out the critical full heal, which is worth 30.
        if (r.code == 0 && r.reason == "healFull" && patient->status.hitPoints == 60 && r.value == 15) {
            nearlyFull = true;
        }
        // The same seed again, so both patients meet the same sequence of rolls. This one misses
        // 200 points and cannot be filled by a plain success, so its value equals the amount
        // healed.
        world->getRandom().seed = seed;
        setPatient(100, 300);
        r = use("doctor");
        if (r.code == 0 && r.reason == "heal") {
            EXPECT_GE(r.amount, 35);
            EXPECT_LE(r.amount, 58);
            EXPECT_EQ(r.value, r.amount);
            farFromFull = true;
        }
    }
    EXPECT_TRUE(nearlyFull) << "a patient missing 5 yields 15";
    EXPECT_TRUE(farFromFull);
}

TEST_F(ActorExperienceTest, aCriticalDoctorOnAnUninjuredUnbandagedPatientHealsFullyForThirty) {
    healer->sheet.current.skills[Skills::Doctor] = 100;
    // A high chance makes a critical almost sure to turn up within the seeds tried.
    healer->sheet.current.derived[Derived::CriticalChance] = 50;
    bool seen = false;
    for (std::uint32_t seed = 1; seed < 500 && !seen; ++seed) {
        world->getRandom().seed = seed;
        setPatient(10, 300);
        const ActionResult r = use("doctor");
        // A plain success heals at most 58, so a full patient is a critical one.
        if (r.code == 0 && patient->status.hitPoints == 300) {
            EXPECT_EQ(r.reason, "healFull");
            // A fixed reward: the 290 points healed do not count towards it.
            EXPECT_EQ(r.value, 30);
            EXPECT_EQ(patient->status.bandageLevel, 0);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(ActorExperienceTest, skillUseRefusesWithItsReasonKeys) {
    healer->sheet.current.skills[Skills::FirstAid] = 60;
    healer->sheet.current.skills[Skills::Doctor] = 60;
    const EntityHandle noKit;
    const struct {
        const char* what;
        const char* skill;
        std::int32_t hitPoints;
        std::int32_t bandage;
        bool withKit;
        std::int32_t code;
        const char* reason;
    } cases[] = {
        {"unhurt", "firstAid", 60, 0, true, 1, "healDoesntNeed"},
        {"bandaged to the limit", "firstAid", 30, 3, true, 1, "healBandaged"},
        {"no kit", "firstAid", 30, 0, false, 1, "healRequiresFirstAid"},
        {"doctor without kit", "doctor", 30, 0, false, 1, "healRequiresDoctor"},
        {"doctor, nothing to do", "doctor", 60, 0, true, 1, "healDoesntNeed"},
        {"repair on the living", "repair", 30, 0, true, ActionResult::kNothing, ""},
        {"unknown skill", "lockpick", 30, 0, true, ActionResult::kNothing, ""},
    };
    // Each refusal must also leave the hit points alone. A skill that does not apply to a living
    // actor gives kNothing with an empty reason, unlike the refusals with code 1, which name
    // theirs.
    for (const auto& c : cases) {
        setPatient(c.hitPoints, 60);
        // After setPatient, which clears the bandage level.
        patient->status.bandageLevel = c.bandage;
        const ActionResult r = patient->applySkill(healer->getHandle(), String(c.skill),
                                                   Entity::handleOption(c.withKit ? kit->getHandle() : noKit));
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(patient->status.hitPoints, c.hitPoints) << c.what;
    }
}

TEST_F(ActorExperienceTest, healingALocationClearsItOnceAndNamesIt) {
    patient->injured[4] = 1;
    ActionResult r;
    EXPECT_TRUE(patient->healLocation(4, r));
    EXPECT_EQ(r.reason, "healLocation");
    EXPECT_EQ(r.location, 4);
    EXPECT_EQ(patient->injured[4], 0);
    // A location that is already healed and the indices 0 and 99 all answer false, so a caller can
    // pass any number.
    EXPECT_FALSE(patient->healLocation(4, r));
    EXPECT_FALSE(patient->healLocation(0, r));
    EXPECT_FALSE(patient->healLocation(99, r));
}

TEST_F(ActorExperienceTest, scriptQuantitiesAnswerByNameAndZone) {
    // Hit points are answered as a percentage: 45 of 60 gives 75.
    setPatient(45, 60);
    patient->reputation = -12;
    // Kills are counted by where they happened. Both positions lie near the origin, outside the
    // zone from 200 to 300.
    patient->quantityRecords = {Vector3(5.0f, 0.0f, 5.0f), Vector3(6.0f, 0.0f, 6.0f)};
    // Left without bounds, this zone matches every position used here.
    Zone anywhere;
    anywhere.name = "Anywhere";
    Zone farAway;
    farAway.name = "Far";
    farAway.x0 = farAway.z0 = 200.0f;
    farAway.x1 = farAway.z1 = 300.0f;
    farAway.y0 = -10.0f;
    farAway.y1 = 10.0f;
    Zone outsideFar = farAway;
    // Turns the zone around: it now matches whatever lies outside the same box, so the patient and
    // both kills count again.
    outsideFar.inside = 0;
    const struct {
        const char* type;
        const char* name;
        const Zone* zone;
        std::int32_t value;
    } cases[] = {
        {"Attribute", "hitPoints", &anywhere, 75},
        {"Attribute", "hitPoints", &farAway, 0},
        {"Kills", "", &anywhere, 2},
        {"Kills", "", &farAway, 0},
        {"Kills", "", &outsideFar, 2},
        {"Alive", "", &anywhere, 1},
        {"Alive", "", &farAway, 0},
        {"Alive", "", &outsideFar, 1},
        {"Deaths", "", &farAway, 0},
        {"Reputation", "", &farAway, -12},
        {"Selected", "", &anywhere, 0},
    };
    for (const auto& c : cases) {
        QuantityType q;
        q.quantity = c.type;
        q.second = c.name;
        EXPECT_EQ(patient->getQuantity(q, *c.zone), c.value) << c.type << " " << c.zone->name.c_str();
    }
    QuantityType unknown;
    unknown.quantity = "Bananas";
    // An unknown quantity is no failure for the script: it reads as 0 and leaves a warning.
    EXPECT_EQ(patient->getQuantity(unknown, anywhere), 0);
    EXPECT_TRUE(warnings.contains("Unknown quantity type Bananas"));
}

TEST_F(ActorExperienceTest, aComputerCharacterOfLevel5WithOffset2StartsAtLevel7FullAndSpent) {
    makeCharacter(*patient);
    patient->playerIndex = kComputer;
    // The level waiting to be applied. The offset raises it to 5 + 2 = 7, and applyStartLevel
    // turns it into experience and sets it back to 0, so it is not applied twice.
    patient->level = 5;
    world->gameSettings.opponentLevelOffset = 2;
    patient->status.hitPoints = 1;
    patient->applyStartLevel();
    EXPECT_EQ(levelForExperience(patient->sheet.base.traits[Traits::Experience]), 7);
    EXPECT_EQ(patient->level, 0);
    EXPECT_EQ(patient->status.hitPoints, patient->sheet.current.derived[Derived::MaxHitPoints]);
    // A computer character has nobody to choose for it, so the points and perks of its levels are
    // spent at once.
    EXPECT_EQ(patient->sheet.base.traits[Traits::SkillPoints], 0);
    EXPECT_EQ(patient->sheet.base.traits[Traits::PerksToTake], 0);
}

// A damaged file may give a character any count of skill points: its
// level-up spends them by the same shares without overflowing them.
TEST_F(ActorExperienceTest, aLevelUpSpendsAHugeCountOfSkillPointsWithoutOverflow) {
    // An ordinary count and one just below the integer limit, where multiplying by a share before
    // dividing would overflow.
    for (const std::int32_t points : {180, std::numeric_limits<std::int32_t>::max() - 100}) {
        SCOPED_TRACE(points);
        makeCharacter(*patient);
        patient->playerIndex = kComputer;
        patient->sheet.base.traits[Traits::SkillPoints] = points;
        patient->sheet.recalculate();
        patient->onLevelUp(patient->sheet.current.derived[Derived::MaxHitPoints]);
        const std::int32_t left = patient->sheet.base.traits[Traits::SkillPoints];
        EXPECT_GE(left, 0);
        EXPECT_LT(left, points) << "points were spent";
    }
}

// A damaged file's count of perks to take is not worked off one pick at a
// time for billions of rounds: a level-up takes its most, the rest stays.
TEST_F(ActorExperienceTest, aLevelUpTakesAtMostItsShareOfAHugeCountOfPerks) {
    makeCharacter(*patient);
    patient->playerIndex = kComputer;
    patient->sheet.base.traits[Traits::Experience] = experienceForLevel(20);
    patient->sheet.base.traits[Traits::PerksToTake] = std::numeric_limits<std::int32_t>::max();
    patient->sheet.recalculate();
    patient->onLevelUp(patient->sheet.current.derived[Derived::MaxHitPoints]);
    std::int64_t taken = 0;
    for (int perk = 0; perk < Perks::kCount; ++perk) taken += patient->sheet.base.perks[perk];
    // The ranks of all perks added up. The 256 taken are also what the remaining count has gone
    // down by.
    EXPECT_EQ(taken, 256);
    EXPECT_EQ(patient->sheet.base.traits[Traits::PerksToTake], std::numeric_limits<std::int32_t>::max() - 256);
}

// The death wish's roll on a level-up over the most hit points a damaged
// file can hold: the roll's range does not overflow, and it still rolls.
TEST_F(ActorExperienceTest, aDeathWishLevelUpOverTheMostHitPointsRollsWithoutOverflow) {
    makeCharacter(*patient);
    patient->sheet.base.optionalTraits.flags[18] = 1;
    // Carries the trait from the base to the current sheet, which the assertion below confirms
    // before the roll is tested.
    patient->sheet.recalculate();
    ASSERT_TRUE(patient->sheet.current.optionalTraits.has(18));
    // A draw changes the generator's seed, so comparing it before and after shows that a roll took
    // place.
    const std::uint32_t before = world->getRandom().seed;
    patient->status.hitPoints = std::numeric_limits<std::int32_t>::max();
    // An old maximum of 0 means the hit points are not rescaled, so they are still at the limit.
    patient->onLevelUp(0);
    EXPECT_EQ(patient->status.goneUpLevel, 1);
    EXPECT_NE(world->getRandom().seed, before) << "the roll was drawn";
}

TEST_F(ActorExperienceTest, aLevelUpKeepsTheHitPointShareAndAnOldMaximumOfZeroKeepsThem) {
    makeCharacter(*patient);
    const std::int32_t maximum = patient->sheet.current.derived[Derived::MaxHitPoints];
    const struct {
        std::int32_t hitPoints;
        std::int32_t oldMaximum;
        // The share is kept: 10 of 20 is half, so half of the new maximum is expected. An old
        // maximum of zero or less gives no share to work with, and the hit points stay at 7.
        std::int64_t expected;
    } cases[] = {{10, 20, maximum / 2}, {7, 0, 7}, {7, -3, 7}};
    for (const auto& c : cases) {
        patient->status.hitPoints = c.hitPoints;
        patient->onLevelUp(c.oldMaximum);
        EXPECT_EQ(patient->status.hitPoints, c.expected) << c.oldMaximum;
        EXPECT_EQ(patient->status.goneUpLevel, 1);
    }
}

TEST_F(ActorExperienceTest, experienceReachesTheCampaignTotalOnlyForTheLeaderAndTheBlockerStopsIt) {
    TotalCampaign campaign;
    makeCharacter(*healer);
    makeCharacter(*patient);
    healer->gainExperience(40);
    EXPECT_EQ(campaign.total, 40) << "player 1's first living member";
    patient->gainExperience(25);
    EXPECT_EQ(campaign.total, 40) << "another member";
    EXPECT_EQ(patient->sheet.base.traits[Traits::Experience], 25);
    // Any earlier entry will do: it makes the delta non-empty, so a later gain is added to it. A
    // negative gain must neither change the experience nor add an entry.
    patient->characterDelta.changes = {1u};
    patient->gainExperience(-5);
    EXPECT_EQ(patient->sheet.base.traits[Traits::Experience], 25) << "no negative gain";
    EXPECT_EQ(patient->characterDelta.changes.size(), 1u);
    patient->gainExperience(3);
    EXPECT_EQ(patient->characterDelta.changes.size(), 2u) << "a delta with earlier changes keeps the gain";

    // Outside multiplayer this stops both the character's own gain and the campaign total.
    startState().noExperience = true;
    healer->gainExperience(40);
    EXPECT_EQ(campaign.total, 40);
    EXPECT_EQ(healer->sheet.base.traits[Traits::Experience], 40);

    world->multiplayer = 1;
    world->gameSettings.allowXP = true;
    // In multiplayer the gain is also recorded in the player's entry at the character's roster
    // index. Three entries make 1 a valid index and 9 one that is skipped, though the character
    // still gains its 10.
    world->players[kHuman].characterData.resize(3);
    healer->rosterIndex = 1;
    healer->gainExperience(10);
    EXPECT_EQ(healer->sheet.base.traits[Traits::Experience], 50) << "the blocker holds outside multiplayer only";
    EXPECT_EQ(world->players[kHuman].characterData[1].changes.size(), 1u);
    healer->rosterIndex = 9;
    healer->gainExperience(10);
    EXPECT_EQ(healer->sheet.base.traits[Traits::Experience], 60) << "an index outside the list is ignored";
    // Now the multiplayer setting itself forbids gains, so the experience stays at 60.
    world->gameSettings.allowXP = false;
    healer->gainExperience(10);
    EXPECT_EQ(healer->sheet.base.traits[Traits::Experience], 60);
    world->multiplayer = 0;
}

TEST_F(ActorExperienceTest, theSyncRecordIsTheEntitysFollowedByTheHitPoints) {
    setPatient(45, 60);
    const std::string own = persisttest::written([&](BOStream& out) { EXPECT_TRUE(patient->writeSyncState(out)); });
    const std::string base =
        persisttest::written([&](BOStream& out) { EXPECT_TRUE(patient->Entity::writeSyncState(out)); });
    ASSERT_EQ(own.size(), base.size() + 4);
    EXPECT_EQ(own.substr(0, base.size()), base);
    // 45 is 0x2d, written as four bytes with the lowest first. The explicit length is needed
    // because the literal contains zero bytes. As the entity's part ends with the same value, the
    // full record holds the hit points twice in a row.
    EXPECT_EQ(own.substr(base.size()), std::string("\x2d\x00\x00\x00", 4));
    EXPECT_EQ(base.substr(base.size() - 4), std::string("\x2d\x00\x00\x00", 4)) << "the entity's own ends with them";
}

}  // namespace
