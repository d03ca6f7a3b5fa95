/*
 * Checks the lookups of Tables against fixed expected values, from action costs and body locations
 * to ranks, sound names, colours and modifier sets. The fixture reads the starter AI and race
 * tables into the shared gameData and creates one character in a scoped world; the tests that need
 * a character set its attributes first and then pass its handle to the lookup. Many inputs lie on
 * or beside a limit, or outside the table, so they fix which side a limit belongs to and what an
 * unknown input returns. A WarningCapture has to exist before the call whose message it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/core/tests/RulesFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using rulestest::Character;
using testsupport::WarningCapture;

class TablesTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with freshly read tables
    // and a new character. Members are constructed before this body runs, so the world already
    // exists when the character is created.
    TablesTest() {
        Dictionary ai;
        Dictionary races;
        ai.parse(starterAiTableText(), String("ai"));
        races.parse(starterRaceTableText(), String("races"));
        gameData().readAiTable(ai);
        gameData().readRaceTables(races);
        who = Character::create();
    }
    // gameData outlives the fixture, so without this reset the tables read above could reach the
    // next test. The body runs before the members are destroyed, so the world still exists during
    // the reset.
    ~TablesTest() override { gameData().resetForTests(); }

    worldtest::ScopedWorld world;
    Character* who = nullptr;
};

TEST_F(TablesTest, actionCostsFollowPerksAndTraits) {
    // Each row gives the character's whole set-up and the resulting cost. Perk 1 at rank 1 takes
    // "H2H (Punch)" from 3 to 2, while "disembark" with the same perk costs 0, not a negative
    // number.
    const struct {
        const char* action;
        std::vector<std::pair<int, int>> perks;  // index, rank
        std::vector<int> traits;
        std::int32_t cost;
    } cases[] = {
        {"H2H (Punch)", {}, {}, 3},         {"H2H (Punch)", {{1, 1}}, {}, 2}, {"Melee", {{1, 2}}, {}, 3},
        {"Ranged Burst", {{5, 1}}, {7}, 3}, {"Throw", {{1, 1}}, {}, 3},       {"equip", {{39, 1}}, {}, 1},
        {"unEquip", {{39, 1}}, {24}, 2},    {"firstAid", {{86, 3}}, {}, 4},   {"doctor", {{86, 1}}, {24}, 14},
        {"stance", {{75, 1}}, {24}, 2},     {"disembark", {{1, 1}}, {}, 0},   {"", {}, {24}, 1},
    };
    for (const auto& c : cases) {
        // The rows share one character, so its attributes are cleared first. Otherwise the rank 2
        // that the "Melee" row gives perk 1 would still be set in the "Ranged Burst" row.
        who->attributes = Attributes();
        for (auto [perk, rank] : c.perks) who->attributes.perks[perk] = rank;
        for (int t : c.traits) who->attributes.optionalTraits.flags[static_cast<std::size_t>(t)] = 1;
        EXPECT_EQ(Tables::getActionCost(String(c.action), who->getHandle()), c.cost) << c.action;
    }
}

TEST_F(TablesTest, anUnknownActionIsLoggedAndCostsNothing) {
    // Trait 24 is set to show that it adds nothing to an unknown action: "Fly" still costs 0.
    who->attributes.optionalTraits.flags[24] = 1;
    WarningCapture warnings;
    EXPECT_EQ(Tables::getActionCost(String("Fly"), who->getHandle()), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("Tables::ActionTypes cannot find cost for action: Fly"));
}

TEST_F(TablesTest, actionTypeLists) {
    EXPECT_TRUE(Tables::isSkillAction(String("repair")));
    EXPECT_TRUE(Tables::isSkillAction(String("firstAid")));
    EXPECT_FALSE(Tables::isSkillAction(String("sneak")));
    // The list already holds an entry on the way in, so the size of 19 and the place of "H2H
    // (Jab)" also fix how the call treats a list that is not empty.
    std::vector<String> attacks{String("kept")};
    Tables::listAttackActions(attacks);
    ASSERT_EQ(attacks.size(), 19u);
    EXPECT_EQ(attacks[1], "H2H (Jab)");
    EXPECT_EQ(attacks.back(), "Throw Expensive");
    std::vector<String> variants;
    Tables::listAmmoVariants(variants);
    ASSERT_EQ(variants.size(), 12u);
    EXPECT_EQ(variants[0], "None");
    // Limits for every row rather than exact values, so a variant can be retuned within them
    // without a change here.
    for (const auto& v : Tables::ammoVariants) {
        EXPECT_GE(v.damageMultiplier, 0.0f);
        EXPECT_LE(v.damageMultiplier, 3.0f);
        EXPECT_GE(v.armourMultiplier, 0.2f);
        EXPECT_LE(v.armourMultiplier, 1.5f);
    }
    // An unknown variant name gives the neutral factor 1, which leaves the damage as it was,
    // rather than 0, which would cancel it.
    EXPECT_EQ(Tables::getAmmoDamageMultiplier(String("nonsense")), 1.0f);
    // The name and the expected value come from the same row, so this tests the lookup by name and
    // not a particular number.
    EXPECT_EQ(Tables::getAmmoArmourMultiplier(String(Tables::ammoVariants[5].name)),
              Tables::ammoVariants[5].armourMultiplier);
    EXPECT_EQ(std::string(Tables::weaponSkills[5]), "throwing");
    EXPECT_EQ(std::string(Tables::ammoCalibres[0]), "None");
}

TEST_F(TablesTest, bodyLocationsClampAndFallBack) {
    EXPECT_EQ(Tables::findBodyLocation(String("Eyes")), 3);
    // An unknown name gives index 0, the same index that stands for no location in ActionResult,
    // and its penalty below is 0 too.
    EXPECT_EQ(Tables::findBodyLocation(String("Tail")), 0);
    EXPECT_EQ(Tables::getBodyLocationName(-4), "");
    // An index past the end is brought back to the last location instead of reading outside the
    // table.
    EXPECT_EQ(Tables::getBodyLocationName(9), "Right Leg");
    EXPECT_EQ(Tables::getBodyLocationName(6), "Groin");
    EXPECT_EQ(Tables::getBodyLocationPenalty(String("Head")), 20);
    EXPECT_EQ(Tables::getBodyLocationCritBonus(String("Eyes")), 30);
    EXPECT_EQ(Tables::getBodyLocationPenalty(String("Tail")), 0);
}

TEST_F(TablesTest, healthKeysRanksAndTitles) {
    // The lower limit of a band belongs to the band: 0.66 still gives "healthStatus1", and the
    // next smaller float, which nextafter supplies, gives "healthStatus2". Values above 1 count as
    // full health and negative ones as 0. NaN fails every ordered comparison, so it has to end at
    // the last key.
    const struct {
        float fraction;
        const char* key;
    } health[] = {{1.0f, "healthStatus0"},  {1.5f, "healthStatus0"},
                  {0.66f, "healthStatus1"}, {std::nextafter(0.66f, 0.0f), "healthStatus2"},
                  {0.33f, "healthStatus2"}, {0.01f, "healthStatus3"},
                  {0.0f, "healthStatus4"},  {-0.5f, "healthStatus4"},
                  {NAN, "healthStatus4"}};
    for (const auto& h : health) EXPECT_EQ(Tables::getHealthStatusKey(h.fraction), h.key) << h.fraction;

    // The limits are not symmetric. A positive limit must be exceeded, so 1000 is still row 1 and
    // 1001 is row 0; a negative one only has to be reached, so -999 is row 7 and -1000 is already
    // row 8. Everything from 100 down to -99 shares row 4.
    const struct {
        std::int32_t reputation;
        int row;
    } titles[] = {{1001, 0}, {1000, 1}, {601, 1},  {600, 2},  {101, 3},  {100, 4},  {1, 4},     {0, 4},
                  {-99, 4},  {-100, 5}, {-299, 5}, {-300, 6}, {-600, 7}, {-999, 7}, {-1000, 8}, {-5000, 8}};
    for (const auto& t : titles) {
        EXPECT_EQ(Tables::getReputationTitle(t.reputation), Tables::reputationTitles[t.row].title) << t.reputation;
    }

    const String first(Tables::rankNames[0]);
    const String last(Tables::rankNames[13]);
    WarningCapture warnings;
    // The result is the index of the second rank minus that of the first: 13 - 0 = 13, and -13
    // when they are swapped. A positive result therefore means that the second rank comes later in
    // the table.
    EXPECT_EQ(Tables::compareRanks(first, last), 13);
    EXPECT_EQ(Tables::compareRanks(last, first), -13);
    EXPECT_EQ(Tables::findRankIndex(last), 13);
    // An unknown rank gives the index of the first rank, without a warning as the count below
    // shows, so the caller cannot tell the two apart by the result.
    EXPECT_EQ(Tables::findRankIndex(String("Emperor")), 0);
    EXPECT_EQ(warnings.count(), 0u);
    // Unlike findRankIndex, the comparison warns about an unknown rank. It returns 0, the
    // difference that two equal ranks would have, and each argument has a message of its own.
    EXPECT_EQ(Tables::compareRanks(String("Emperor"), last), 0);
    EXPECT_TRUE(warnings.contains("game/core/tables(577): warning: Invalid rank given to QELRank: Emperor"));
    EXPECT_EQ(Tables::compareRanks(first, String("Pope")), 0);
    EXPECT_TRUE(warnings.contains("game/core/tables(582): warning: Invalid rank given to QELRank: Pope"));
}

TEST_F(TablesTest, organicRacesThrowAndHearing) {
    EXPECT_FALSE(Tables::isOrganicRace(-1));
    EXPECT_FALSE(Tables::isOrganicRace(20));
    EXPECT_FALSE(Tables::isOrganicRace(23));
    EXPECT_FALSE(Tables::isOrganicRace(34));
    EXPECT_FALSE(Tables::isOrganicRace(37));
    // 28 is organic although 23 and 34 are not, so the answer cannot come from a single cut-off
    // index.
    EXPECT_TRUE(Tables::isOrganicRace(28));
    EXPECT_TRUE(Tables::isOrganicRace(0));

    who->attributes.stats[Stats::Strength] = 5;
    who->attributes.perks[30] = 1;
    EXPECT_FLOAT_EQ(Tables::getThrowRange(who->getHandle()), 24.0f);
    // A handle without a character still gets a range, 10, instead of an error.
    EXPECT_FLOAT_EQ(Tables::getThrowRange(EntityHandle()), 10.0f);

    who->attributes.stats[Stats::Perception] = 6;
    who->setWorldPosition(Vector3(10.0f, 1.0f, 20.0f));
    // Row 2 is the direction along which the hearing centre is moved. Pointing it straight along z
    // keeps x and y at the character's own position.
    who->orientation.setRow(2, Vector3(0.0f, 0.0f, 1.0f));
    Vector3 centre;
    float range = 0.0f;
    computeHearingRange(who->getHandle(), centre, range);
    EXPECT_FLOAT_EQ(range, 17.0f);
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(centre.y, 1.0f);
    // The centre lies ahead of the character by 0.4 of the range: 0.4 * 17 = 6.8, and 20 + 6.8 =
    // 26.8.
    EXPECT_FLOAT_EQ(centre.z, 26.8f);
}

TEST_F(TablesTest, soundNamesAndPoints) {
    // "pistolBurst" and "knifeThrow" are the material followed by the animation. The other rows
    // hold the exceptions, such as "baton", which shares the sound of "club", and "throw", which
    // uses the animation name alone.
    const struct {
        const char* material;
        const char* animation;
        const char* sound;
    } cases[] = {{"knife", "Swing", "knifeStab"},   {"knife", "Throw", "knifeThrow"},
                 {"spear", "Thrust", "spearStab"},  {"ripper", "Burst", "rippersingle"},
                 {"baton", "Swing", "club"},        {"club", "Swing", "club"},
                 {"prod", "One", "prod"},           {"throw", "Throw", "Throw"},
                 {"pistol", "Burst", "pistolBurst"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Tables::attackSoundName(String(c.material), String(c.animation)), c.sound) << c.material;
    }
    EXPECT_EQ(Tables::valueToPoints(125), 12);
    // A tenth of the value, cut towards zero: 125 gives 12, and -15 gives -1 where rounding down
    // would give -2.
    EXPECT_EQ(Tables::valueToPoints(-15), -1);
    EXPECT_EQ(Tables::valueToBarterCurrency(77), 77);
    EXPECT_EQ(Tables::valueToScripCurrency(-3), -3);
}

TEST_F(TablesTest, colourTablesHoldTheBytesAndPercentages) {
    // Each row holds red, green and blue as bytes, then levelA and levelS in percent. The tables
    // differ in length, so they are passed as a pointer and a size.
    const struct {
        const TintEntry* table;
        std::size_t size;
        std::vector<std::array<int, 5>> rows;
    } tables[] = {
        {Tables::hairColourTable.data(),
         Tables::hairColourTable.size(),
         {{255, 240, 20, 75, 50},
          {220, 200, 100, 75, 50},
          {150, 110, 50, 75, 50},
          {100, 80, 35, 75, 50},
          {255, 70, 35, 75, 50},
          {255, 145, 20, 75, 50},
          {45, 35, 15, 75, 50},
          {0, 0, 0, 100, 100},
          {255, 255, 255, 100, 100}}},
        {Tables::skinColourTable.data(),
         Tables::skinColourTable.size(),
         {{255, 200, 120, 75, 50},
          {200, 150, 90, 75, 50},
          {125, 80, 20, 75, 50},
          {50, 30, 10, 75, 50},
          {255, 255, 125, 75, 50},
          {255, 130, 130, 75, 50},
          {160, 255, 130, 75, 50},
          {255, 255, 255, 100, 100}}},
        {Tables::teamColourTable.data(),
         Tables::teamColourTable.size(),
         {{255, 0, 0, 75, 50},
          {255, 135, 0, 100, 50},
          {255, 255, 45, 75, 50},
          {0, 255, 0, 75, 50},
          {0, 255, 255, 50, 50},
          {0, 0, 255, 75, 50},
          {135, 90, 255, 75, 50},
          {255, 160, 175, 100, 50},
          {255, 255, 255, 75, 100},
          {128, 67, 0, 100, 50},
          {90, 90, 90, 75, 100},
          {0, 65, 0, 75, 50},
          {0, 65, 128, 75, 50},
          {255, 128, 120, 75, 100},
          {62, 0, 128, 75, 50},
          {128, 0, 62, 100, 50}}},
        {Tables::baseColourTable.data(),
         Tables::baseColourTable.size(),
         {{255, 255, 0, 50, 50},
          {15, 150, 0, 50, 50},
          {0, 35, 140, 50, 50},
          {220, 130, 0, 75, 50},
          {0, 160, 255, 25, 50},
          {150, 0, 0, 50, 50},
          {200, 120, 255, 50, 50},
          {0, 0, 0, 50, 50}}},
    };
    for (const auto& t : tables) {
        // ASSERT ends the test on a mismatch. The loop below indexes the expected rows up to the
        // table's size and would run past the end of a shorter list.
        ASSERT_EQ(t.size, t.rows.size());
        for (std::size_t i = 0; i < t.size; ++i) {
            const auto& r = t.rows[i];
            const TintEntry& e = t.table[i];
            // The table stores fractions, so the first hair row {255, 240, 20, 75, 50} is expected
            // as about 1.0, 0.941 and 0.078, with levels 0.75 and 0.5.
            EXPECT_FLOAT_EQ(e.color.r, static_cast<float>(r[0]) / 255.0f) << i;
            EXPECT_FLOAT_EQ(e.color.g, static_cast<float>(r[1]) / 255.0f) << i;
            EXPECT_FLOAT_EQ(e.color.b, static_cast<float>(r[2]) / 255.0f) << i;
            EXPECT_FLOAT_EQ(e.levelA, static_cast<float>(r[3]) / 100.0f) << i;
            EXPECT_FLOAT_EQ(e.levelS, static_cast<float>(r[4]) / 100.0f) << i;
        }
    }
}

TEST_F(TablesTest, modifierSetsStartFromAnEmptyRecord) {
    // Each set is made in a new record, so the values read are those of that set alone and not a
    // sum with an earlier one.
    Attributes crouch;
    Tables::makeCrouchModifiers(crouch);
    EXPECT_EQ(crouch.derived[Derived::ArmorClass], 2);
    EXPECT_EQ(crouch.skills[Skills::Unarmed], -30);
    EXPECT_EQ(crouch.skills[Skills::MeleeWeapons], -20);
    EXPECT_EQ(crouch.skills[Skills::EnergyWeapons], 5);
    Attributes prone;
    Tables::makeProneModifiers(prone);
    EXPECT_EQ(prone.skills[Skills::BigGuns], 15);
    EXPECT_EQ(prone.skills[Skills::MeleeWeapons], -50);
    Attributes solitary;
    Tables::makeSolitaryModifiers(solitary);
    // Running to kCount means that a skill added later must get the bonus of 10 as well.
    for (int i = 0; i < Skills::kCount; ++i) EXPECT_EQ(solitary.skills[i], 10);
    Attributes drunk;
    Tables::makeDrunkModifiers(drunk);
    EXPECT_EQ(drunk.stats[Stats::Perception], -4);
    EXPECT_EQ(drunk.stats[Stats::Agility], -1);
    EXPECT_EQ(drunk.skills[Skills::Pilot], -20);
    Attributes leader;
    Tables::makeLeaderAllyModifiers(leader);
    EXPECT_EQ(leader.derived[Derived::ArmorClass], 10);
    Attributes ally;
    Tables::makeAllyTraitModifiers(ally);
    EXPECT_EQ(ally.stats[Stats::Perception], -2);
    Attributes companion;
    Tables::makeCompanionModifiers(companion);
    EXPECT_EQ(companion.skills[Skills::Outdoorsman], 10);
}

}  // namespace
