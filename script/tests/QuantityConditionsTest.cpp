// The quantity conditions: what each counts, where, how sums and averages
// are made, and that every test draws exactly one number.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "script/Conditions.h"
#include "script/QuantityConditions.h"
#include "script/tests/ConditionFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using conditiontest::ScriptUnit;

// Both bounds are the same, so whatever number a test draws between them is n and the comparison
// gives a repeatable answer. The casts narrow to 16 bits, so n must fit that range.
QualifiedNumber exactly(int n) {
    return QualifiedNumber{QualifiedNumber::Exactly, static_cast<std::int16_t>(n), static_cast<std::int16_t>(n)};
}

// Each test gets a fresh world with players 0 to 3. The expected averages below depend on there
// being four, so changing that number changes their results.
class QuantityConditionsTest : public conditiontest::ConditionTest {
protected:
    QuantityConditionsTest() { worldtest::makePlayers(*world, 4); }
    // The registry outlives a single test, so it is emptied here to keep one test's registrations
    // from reaching the next.
    ~QuantityConditionsTest() override { clearTriggerPropertyRegistry(); }

    /// The count the condition compares: the n for which "Exactly n" holds
    /// (searched over a range; one test per candidate).
    template <typename Condition>
    int countOf(Condition& condition, QualifiedNumber& number, int lo = -200, int hi = 200) {
        // The caller passes the condition's own number field by reference, because the search
        // works by overwriting that field. The old value is kept so it can be put back.
        const QualifiedNumber kept = number;
        // This start value lies far outside the default search range. It comes back unchanged when
        // no candidate holds, so a count beyond lo..hi fails the caller's comparison instead of
        // passing as a real count.
        int found = 1 << 30;
        // The default range runs 401 tests, each with its own draw and possible warning, so a
        // search should not sit inside a stretch where draws or warnings are being counted.
        for (int n = lo; n <= hi; ++n) {
            number = exactly(n);
            if (condition.test()) {
                // The loop goes on after a match so that a condition holding for two different
                // counts is reported too.
                EXPECT_EQ(found, 1 << 30) << "two counts hold";
                found = n;
            }
        }
        // Callers may test the condition again with its original bound, as the team test does
        // right after its first count.
        number = kept;
        return found;
    }
};

TEST_F(QuantityConditionsTest, aTeamHasLessThanOneAliveOnceEveryMemberIsDead) {
    world->players[2].info.team = 1;
    world->players[3].info.team = 1;
    ScriptUnit* a = member(2);
    ScriptUnit* b = member(2);
    ScriptUnit* c = member(3);
    member(1);  // another team's member stays alive
    ConditionQuantityCheckTeam condition;
    condition.team = world->teams[1].name;
    condition.check.type = QuantityType{"Alive", ""};
    // Two members of player 2 and one of player 3 make 3, which shows that the count spans every
    // player in the team.
    EXPECT_EQ(countOf(condition, condition.check.number), 3);
    // The number is back at its default, Less than 1. The three checks compare 3, then 1, then 0
    // living members, and only the last is below 1.
    EXPECT_FALSE(condition.test());
    a->alive = false;
    b->alive = false;
    EXPECT_FALSE(condition.test());
    c->alive = false;
    EXPECT_TRUE(condition.test());
}

TEST_F(QuantityConditionsTest, aTeamNameNoTeamHasIsFalseWithoutADraw) {
    ConditionQuantityCheckTeam condition;
    condition.team = "Nobody's";
    condition.check.type = QuantityType{"Alive", ""};
    markDraws();
    EXPECT_FALSE(condition.test());
    // An unknown team name ends the test before the random draw. An existing but empty team does
    // draw and compares 0, so the two cases must stay apart.
    EXPECT_EQ(drawsSince(), 0);
    condition.team = world->teams[2].name;
    EXPECT_TRUE(condition.test()) << "an empty team has less than one alive";
    EXPECT_EQ(drawsSince(), 1);
}

TEST_F(QuantityConditionsTest, playersSumTheirQuantitiesAndAverageHitPoints) {
    // The keys join the quantity and its detail with a space, so QuantityType{"Skill", "lockpick"}
    // finds "Skill lockpick".
    member(2)->quantities = {{"Attribute hitPoints", 30}, {"Skill lockpick", 30}};
    member(3)->quantities = {{"Attribute hitPoints", 50}, {"Skill lockpick", 50}};
    ConditionQuantityCheckPlayer condition;
    condition.players = PlayerSelection{PlayerSelection::All, 0};
    condition.check.type = QuantityType{"Skill", "lockpick"};
    EXPECT_EQ(countOf(condition, condition.check.number), 80) << "the sum";
    condition.check.type = QuantityType{"Attribute", "hitPoints"};
    // (30 + 50) / 4 = 20: players 0 and 1 have no members but still count in the divisor.
    EXPECT_EQ(countOf(condition, condition.check.number), 20) << "the average over all four players";
    condition.players = PlayerSelection{PlayerSelection::One, 3};
    EXPECT_EQ(countOf(condition, condition.check.number), 50);
    // This selection is empty, so the average has no players to divide by and must still come out
    // as 0.
    condition.players = PlayerSelection{PlayerSelection::AlliesOf, 0};
    EXPECT_EQ(countOf(condition, condition.check.number), 0) << "nobody selected compares 0";
}

TEST_F(QuantityConditionsTest, anAverageOfNegativeHitPointsStaysNegative) {
    member(2)->quantities = {{"Attribute hitPoints", -30}};
    member(3)->quantities = {{"Attribute hitPoints", -50}};
    ConditionQuantityCheckPlayer players;
    players.players = PlayerSelection{PlayerSelection::All, 0};
    players.check.type = QuantityType{"Attribute", "hitPoints"};
    // -80 / 4 = -20. The divisor has to be signed here, or the negative sum would turn into a huge
    // positive number.
    EXPECT_EQ(countOf(players, players.check.number), -20);
    unit(Vector3(10.0f, 0.0f, 10.0f), "wreck")->quantities = {{"Attribute hitPoints", -5}};
    unit(Vector3(12.0f, 0.0f, 10.0f), "wreck")->quantities = {{"Attribute hitPoints", -10}};
    ConditionQuantityCheckUnit units;
    units.unit = "wreck";
    units.check.type = QuantityType{"Attribute", "hitPoints"};
    // -15 / 2 is -7 because integer division truncates toward zero; rounding down would give -8.
    EXPECT_EQ(countOf(units, units.check.number), -7);
}

TEST_F(QuantityConditionsTest, theZoneCountsInsideOrOutsideAsInLocationSays) {
    Zone yard;
    yard.name = "yard";
    yard.x0 = 0.0f;
    yard.x1 = 30.0f;
    yard.y0 = 0.0f;
    yard.y1 = 64.0f;
    yard.z0 = 0.0f;
    yard.z1 = 30.0f;
    world->zones.push_back(yard);
    member(2, Vector3(10.0f, 0.0f, 10.0f));
    member(2, Vector3(60.0f, 0.0f, 60.0f));
    member(2, Vector3(80.0f, 0.0f, 60.0f));
    ConditionQuantityCheckPlayer condition;
    condition.players = PlayerSelection{PlayerSelection::One, 2};
    condition.check.type = QuantityType{"Alive", ""};
    condition.check.zone = "yard";
    EXPECT_EQ(countOf(condition, condition.check.number), 1);
    // Turning the flag off counts the complement: of three living members one stands in the yard,
    // leaving 2.
    condition.check.inLocation = false;
    EXPECT_EQ(countOf(condition, condition.check.number), 2);
    condition.check.zone = "Anywhere";
    condition.check.inLocation = true;
    EXPECT_EQ(countOf(condition, condition.check.number), 3);
}

TEST_F(QuantityConditionsTest, playerKillsSumEveryKillerAgainstEveryVictimItsOwnIncluded) {
    // The list belongs to the killer and is indexed by victim, so player 1 has one kill of itself
    // and two of player 2.
    world->players[1].killCounts = {0, 1, 2, 0};
    world->players[2].killCounts = {0, 0, 0, 4};
    // This list is shorter than the number of players; victims past its end count as zero kills.
    world->players[3].killCounts = {5};
    ConditionQuantityCheckPlayerKills condition;
    struct Case {
        PlayerSelection killers;
        PlayerSelection victims;
        int kills;
    };
    const PlayerSelection all{PlayerSelection::All, 0};
    // All against all is 3 + 4 + 5 = 12. Player 1 against itself gives 1, so own kills are not
    // left out, and player 0 as victim gives only the 5 from player 3.
    for (const Case& c :
         {Case{all, all, 12}, Case{{PlayerSelection::One, 1}, all, 3},
          Case{{PlayerSelection::One, 1}, {PlayerSelection::One, 1}, 1},
          Case{{PlayerSelection::One, 2}, {PlayerSelection::One, 1}, 0}, Case{all, {PlayerSelection::One, 0}, 5}}) {
        condition.killers = c.killers;
        condition.victims = c.victims;
        EXPECT_EQ(countOf(condition, condition.number), c.kills)
            << int(c.killers.kind) << ":" << int(c.killers.player) << " of " << int(c.victims.kind);
    }
}

TEST_F(QuantityConditionsTest, unitsSumTheirTaggedEntitiesAndAverageHitPoints) {
    unit(Vector3(10.0f, 0.0f, 10.0f), "guard")->quantities = {{"Kills", 1}, {"Attribute hitPoints", 40}};
    unit(Vector3(12.0f, 0.0f, 10.0f), "guard")->quantities = {{"Kills", 2}, {"Attribute hitPoints", 61}};
    unit(Vector3(14.0f, 0.0f, 10.0f), "other")->quantities = {{"Kills", 7}};
    ConditionQuantityCheckUnit condition;
    condition.unit = "guard";
    condition.check.type = QuantityType{"Kills", ""};
    EXPECT_EQ(countOf(condition, condition.check.number), 3);
    condition.check.type = QuantityType{"Attribute", "hitPoints"};
    // (40 + 61) / 2 is 50.5, truncated to 50. The divisor is the two entities tagged guard, not
    // everything in the world.
    EXPECT_EQ(countOf(condition, condition.check.number), 50);
    condition.check.type = QuantityType{"Attribute", "strength"};
    EXPECT_EQ(countOf(condition, condition.check.number), 0) << "a count of 0 compares 0";
}

TEST_F(QuantityConditionsTest, unitsWithoutATaggedEntityWarnEachTestAndCompareZero) {
    testsupport::WarningCapture warnings;
    ConditionQuantityCheckUnit condition;
    condition.unit = "ghost";
    condition.check.type = QuantityType{"Attribute", "hitPoints"};
    markDraws();
    EXPECT_TRUE(condition.test()) << "less than 1";
    EXPECT_TRUE(condition.test());
    // Unlike an unknown team name, a missing unit still reaches the draw and compares 0, which is
    // less than 1.
    EXPECT_EQ(drawsSince(), 2);
    ASSERT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.contains("script could not find unit ghost - aborting"));
}

TEST_F(QuantityConditionsTest, everyTestDrawsOneNumberSoTwoBoundsCanAnswerEitherWay) {
    member(1);
    ConditionQuantityCheckPlayer condition;
    condition.players = PlayerSelection{PlayerSelection::One, 1};
    condition.check.type = QuantityType{"Alive", ""};
    // One member is alive, so a drawn bound above 1 holds and a bound of 1 or less fails. The
    // larger bound comes first, so the draw must accept them in either order.
    condition.check.number = QualifiedNumber{QualifiedNumber::LessThan, 3, 0};
    int held = 0;
    markDraws();
    for (int i = 0; i < 60; ++i) held += condition.test() ? 1 : 0;
    EXPECT_EQ(drawsSince(), 60);
    EXPECT_GT(held, 0);
    EXPECT_LT(held, 60);

    ConditionQuantityCheckPlayerKills kills;
    ConditionQuantityCheckUnit units;
    testsupport::WarningCapture quiet;
    ConditionQuantityCheckTeam team;
    // A real team name is needed, since an unknown one would return before drawing.
    team.team = world->teams[1].name;
    for (TriggerProperty* property : std::vector<TriggerProperty*>{&kills, &units, &team}) {
        property->test();
        // There is no markDraws in this loop: reading drawsSince also starts the next count, so
        // each pass sees only its own draw.
        EXPECT_EQ(drawsSince(), 1) << property->getName().c_str();
    }
}

TEST_F(QuantityConditionsTest, aRecordWithoutTypeReadsAliveThoughTheConstructorSaysKills) {
    // This condition stands in for a record that has none of the quantity fields, so reading it
    // shows which defaults the reader fills in.
    ConditionAlways fieldless;
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner scope ends the output stream before the file is rewound and read.
        BOStream out(true, file.get());
        ASSERT_TRUE(fieldless.writeStream(out, false));
    }
    ConditionQuantityCheckTeam team;
    ConditionQuantityCheckPlayer player;
    ConditionQuantityCheckUnit unitCheck;
    for (QuantityCheckFields* fields : {&team.check, &player.check, &unitCheck.check}) {
        EXPECT_STREQ(fields->type.quantity.c_str(), "Kills");
    }
    for (TriggerProperty* property : std::vector<TriggerProperty*>{&team, &player, &unitCheck}) {
        // All three conditions read the same record, so the file goes back to its start each time.
        file->seek(0);
        BIStream in(true, file.get());
        EXPECT_TRUE(property->readStream(in, false));
    }
    for (QuantityCheckFields* fields : {&team.check, &player.check, &unitCheck.check}) {
        // The reader's default differs from the constructor's Kills. Making the two agree would
        // change what a record without a type means.
        EXPECT_STREQ(fields->type.quantity.c_str(), "Alive");
        EXPECT_STREQ(fields->zone.c_str(), "Anywhere");
        EXPECT_TRUE(fields->inLocation);
        EXPECT_EQ(fields->number, QualifiedNumber{});
    }
}

TEST_F(QuantityConditionsTest, descriptionsAndStoredFields) {
    world->players[2].name = "Raiders";
    ConditionQuantityCheckTeam team;
    team.team = "Team 1";
    team.check.number = QualifiedNumber{QualifiedNumber::MoreThan, 2, 5};
    team.check.type = QuantityType{"Skill", "lockpick"};
    team.check.zone = "yard";
    ConditionQuantityCheckPlayer player;
    player.players = PlayerSelection{PlayerSelection::EnemiesOf, 2};
    player.check.type = QuantityType{"Attribute", "hitPoints"};
    player.check.inLocation = false;
    ConditionQuantityCheckUnit unitCheck;
    unitCheck.unit = "guard";
    ConditionQuantityCheckPlayerKills kills;
    kills.killers = PlayerSelection{PlayerSelection::One, 2};
    kills.number = exactly(3);
    kills.victims = PlayerSelection{PlayerSelection::All, 0};
    EXPECT_STREQ(team.getDescription().c_str(), "Team 1 has More than 2-5 Skill lockpick at yard");
    // Hit points get a percent sign, a cleared inLocation turns "at" into "not at", and the player
    // is shown by name instead of index.
    EXPECT_STREQ(player.getDescription().c_str(),
                 "Enemies of Raiders has Less than 1 Attribute hitPoints% not at Anywhere");
    EXPECT_STREQ(unitCheck.getDescription().c_str(), "guard has Less than 1 Kills at Anywhere");
    EXPECT_STREQ(kills.getDescription().c_str(), "Raiders has killed Exactly 3 of All players");

    for (TriggerProperty* property : std::vector<TriggerProperty*>{&team, &player, &unitCheck, &kills}) {
        Ref<StringFile> file = makeRef<StringFile>();
        {
            BOStream out(true, file.get());
            ASSERT_TRUE(writeTriggerProperty(out, *property));
        }
        file->seek(0);
        BIStream in(true, file.get());
        // The reader hands back a newly made object that the caller must delete, hence the
        // unique_ptr.
        std::unique_ptr<TriggerProperty> back(readTriggerProperty(in));
        ASSERT_NE(back, nullptr);
        // Comparing descriptions covers the fields that appear in the text, for all four types,
        // without needing an equality operator on them.
        EXPECT_STREQ(back->getDescription().c_str(), property->getDescription().c_str());
    }
}

}  // namespace
