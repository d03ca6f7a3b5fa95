// Encounters on the way: the special and force rolls, the rate limit, the
// blinking marker and what the eighth tick leads to.

#include <gtest/gtest.h>

#include "campaign/world_map/tests/WorldMapFixture.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "tests/support/WarningCapture.h"

namespace {

using worldmaptest::Entered;
using worldmaptest::WorldMapTest;

// Drives encounters without waiting for real time: checkEncounter is called with a chosen seed and
// speed, and the timer's handler is called by hand. The tests go from the rolls over the marker's
// ticks to what the eighth tick leads to, with derived fixtures for special missions and for the
// question. Entered missions are collected by the owner, so a test can tell an entry from resumed
// travel. The last tests leave the checks to the frames of travel and follow the date of the next
// one.
class WorldMapEncounterTest : public WorldMapTest {
protected:
    /// The first 15-bit draw of a generator with the seed.
    static std::int32_t firstDraw(std::uint32_t seed) {
        // A second generator tells the view's draw in advance without using it up. It matches the
        // first number after seeding, which in checkEncounter goes to the special roll.
        Random probe(seed);
        return probe.next();
    }
    /// A fresh view whose next draw comes from the seed, checked once.
    void checkWithSeed(std::uint32_t seed, float speed) {
        makeView();
        // Seeded after the view is made and right before the check, so nothing else draws in
        // between.
        view->random().seed = seed;
        checkFallsDue();
        view->checkEncounter(speed);
    }
    /// The campaign's date has passed the moment of the next check.
    void checkFallsDue() { campaign.nextEncounterCheck = campaign.gameClock - 1; }
    /// Ticks of the encounter timer.
    void blink(int count) {
        for (int i = 0; i < count; ++i) view->onEncounterTimer(nullptr);
    }
};

// At speed 0 the sums stay at 0, and no roll is below 0, so even a weight of 10000 brings no
// force. The bonus factor does not depend on the speed: 1000 / 10 * 1.5 gives 150.
TEST_F(WorldMapEncounterTest, atSpeedZeroNoForceAppearsWhileAPerkedSpecialStillCan) {
    addForce("raiders", "bad", true, 10000);
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        checkWithSeed(seed, 0.0f);
        EXPECT_EQ(view->encounterCounter(), 0);
        EXPECT_TRUE(campaign.encounterForces.empty());
    }

    addSpecial("crash", false, true, 1000);
    campaign.encounterBonus = true;
    int hits = 0;
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        checkWithSeed(seed, 0.0f);
        // The perk's factor 1.5 makes the weights reach 150 of the 1000.
        const bool hit = firstDraw(seed) % 1000 < 150;
        EXPECT_EQ(view->pendingSpecial(), hit ? 0 : -1) << seed;
        // The 1 is the tick beginEncounter makes itself, before the timer has run.
        EXPECT_EQ(view->encounterCounter(), hit ? 1 : 0) << seed;
        EXPECT_EQ(view->encounterTimer().period, hit ? 180u : 0u) << seed;
        EXPECT_TRUE(campaign.encounterForces.empty());
        hits += hit ? 1 : 0;
    }
    // Without a hit among the seeds the loop above would prove only the misses.
    EXPECT_GT(hits, 0);
}

// Both cases reach a sum of 10: 100 / 10 * 1 at speed 4 and 50 / 10 * 2 at speed 8. The second
// weight is below 100, so there the lower limit of the range is what makes the roll one of 100.
TEST_F(WorldMapEncounterTest, specialWeightsHitTheLowestTenthAtSpeedFourOfARangeOfAtLeastHundred) {
    struct Case {
        std::int32_t weight;
        float speed;
    } cases[] = {{100, 4.0f}, {50, 8.0f}};
    for (const Case& c : cases) {
        // The tiles' weights go together with the missions, or the last case's weight would still
        // stand before the new one.
        campaign.specialMissions.clear();
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.specialWeights.clear();
        addSpecial("crash", false, true, c.weight);
        int hits = 0;
        for (std::uint32_t seed = 0; seed < 300; ++seed) {
            checkWithSeed(seed, c.speed);
            const bool hit = view->pendingSpecial() == 0;
            EXPECT_EQ(hit, firstDraw(seed) % 100 < 10) << "weight " << c.weight << " seed " << seed;
            hits += hit ? 1 : 0;
        }
        EXPECT_GT(hits, 0);
    }
}

// The tiles carry a weight that no mission belongs to. The walk over the weights is left out, and
// with no forces either the counter stays at 0.
TEST_F(WorldMapEncounterTest, withoutSpecialMissionsASpecialRollHitsNothing) {
    for (auto& column : campaign.grid)
        for (CampaignTile& tile : column) tile.specialWeights.assign(1, 1000);
    campaign.encounterBonus = true;
    checkWithSeed(1, 4.0f);
    EXPECT_EQ(view->pendingSpecial(), -1);
    EXPECT_EQ(view->encounterCounter(), 0);
}

// 65536 is 0 in 16 bits, so rollInRange reports no roll, although the bonus would lift the sum far
// above zero. The landscape's weights wrap in the same way.
TEST_F(WorldMapEncounterTest, aWeightSumThatWrapsToZeroIn16BitsDrawsNothing) {
    addSpecial("crash", false, true, 65536);
    addLandscape("hills", 65536);
    campaign.encounterBonus = true;
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        checkWithSeed(seed, 4.0f);
        EXPECT_EQ(view->pendingSpecial(), -1) << seed;
        EXPECT_TRUE(view->pickLandscape(campaign.partyX, campaign.partyY).empty());
    }
}

// A weight of 10000 at speed 400 gives a sum of 100000, above any roll of the range of 10000, so
// the seed does not matter. With raiders disabled the sum is carried on to dogs, which are taken
// although their own weight is 0.
TEST_F(WorldMapEncounterTest, aDisabledForceTakesNoRollAndTheWalkGoesOn) {
    struct Case {
        bool firstEnabled;
        const char* taken;
    } cases[] = {{false, "dogs"}, {true, "raiders"}};
    for (const Case& c : cases) {
        campaign.randomForces.clear();
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.forceWeights.clear();
        addForce("raiders", "bad", c.firstEnabled, 10000);
        addForce("dogs", "critter", true, 0);
        checkWithSeed(7, 400.0f);
        ASSERT_EQ(campaign.encounterForces.size(), 5u) << "every pass takes a force at this speed";
        for (const String& name : campaign.encounterForces) EXPECT_STREQ(name.c_str(), c.taken);
        EXPECT_EQ(view->encounterCounter(), 1);
        EXPECT_FALSE(view->isTravelling());
    }
}

TEST_F(WorldMapEncounterTest, noEncounterNearALocationNorWithoutForces) {
    makeView();
    for (int i = 0; i < 20; ++i) {
        // Set again each time, because a check moves its own date on.
        checkFallsDue();
        view->checkEncounter(400.0f);
    }
    EXPECT_EQ(view->encounterCounter(), 0) << "no forces";

    addForce("raiders", "bad", true, 10000);
    CoreMission near;
    near.locX = 120;
    near.locY = 100;
    near.radius = 16;
    campaign.coreMissions.push_back(near);
    checkWithSeed(3, 400.0f);
    EXPECT_EQ(view->encounterCounter(), 0) << "20 pixels is inside 16 + 5";
    // The party stands at (100, 100), 20 pixels away: 20 < 15 + 5 no longer holds.
    campaign.coreMissions[0].radius = 15;
    checkWithSeed(3, 400.0f);
    EXPECT_EQ(view->encounterCounter(), 1);
}

// The cases cover no forces at all, good in either case of letters, one bad force among good ones,
// and a name the campaign does not know, which counts for nothing.
TEST_F(WorldMapEncounterTest, choiceRangeIsFiftyOnlyForGoodForces) {
    addForce("traders", "good", true, 0);
    addForce("pilgrims", "GOOD", true, 0);
    addForce("raiders", "bad", true, 0);
    makeView();
    struct Case {
        std::vector<const char*> forces;
        std::int32_t range;
    } cases[] = {{{}, 50}, {{"traders", "pilgrims"}, 50}, {{"traders", "raiders"}, 100}, {{"unknown"}, 50}};
    for (const Case& c : cases) {
        campaign.encounterForces.clear();
        for (const char* name : c.forces) campaign.encounterForces.push_back(String(name));
        EXPECT_EQ(view->encounterChoiceRange(), c.range) << c.forces.size();
    }
}

// Four names make two texts: bandits share theirs with raiders, and the second raiders is a plain
// repeat.
TEST_F(WorldMapEncounterTest, theQuestionNamesEachForceTextOnce) {
    makeView();
    for (const char* name : {"raiders", "bandits", "dogs", "raiders"}) campaign.encounterForces.push_back(String(name));
    EXPECT_STREQ(view->encounterText().c_str(), "Engage\nRaiders, Dogs?");
}

// The check makes the first tick and blink the other two. The second still only counts (2 > 2 is
// false); the third writes the question's text as a warning, stops the timer and sets the counter
// back to 0.
TEST_F(WorldMapEncounterTest, withEncountersOffTheThirdTickLogsAndTravelResumes) {
    testsupport::WarningCapture warnings;
    encountersEnabled = false;
    addForce("dogs", "critter", true, 10000);
    makeView();
    view->setDestination(400.0f, 100.0f);
    checkFallsDue();
    view->checkEncounter(400.0f);
    ASSERT_EQ(view->encounterCounter(), 1);
    EXPECT_FALSE(view->isTravelling());
    blink(1);
    EXPECT_EQ(view->encounterCounter(), 2);
    blink(1);
    EXPECT_EQ(view->encounterCounter(), 0);
    EXPECT_TRUE(view->isTravelling());
    EXPECT_EQ(view->encounterTimer().period, 0u);
    EXPECT_TRUE(warnings.contains("campaign/wworld_window")) << "logged";
    EXPECT_TRUE(warnings.contains("Engage\nDogs?"));
    EXPECT_TRUE(owner->entered.empty());
}

// What a special mission is set up with, and what must be left once it has been entered. The
// number of specials left is also the number of weights left on a tile.
struct ResolveCase {
    const char* name;
    bool shouldMorph;
    bool onceOnly;
    Entered entered;
    std::size_t specialsLeft;
    std::size_t coreMissions;
};

// Found by GoogleTest through the argument's type; a failing case is then shown by its name
// instead of its bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class WorldMapResolveTest : public WorldMapEncounterTest, public testing::WithParamInterface<ResolveCase> {};

TEST_P(WorldMapResolveTest, theEighthTickEntersTheSpecialMission) {
    const ResolveCase& c = GetParam();
    // Comes first with a weight of 0, so the sum cannot pass a roll there and the hit falls on
    // index 1. That shows the right entry is entered and removed, not just the first.
    addSpecial("other", false, false, 0);
    addSpecial("crash", c.shouldMorph, c.onceOnly, 1000);
    campaign.encounterBonus = true;
    // The fraction shows that the new location's place is cut to 100, not rounded to 101.
    campaign.partyX = 100.7f;
    makeView();
    // Looks for the first seed whose roll hits: 1000 / 10 * 1.5 is 150 in a range of 1000.
    std::uint32_t seed = 0;
    while (firstDraw(seed) % 1000 >= 150) ++seed;
    view->random().seed = seed;
    checkFallsDue();
    view->checkEncounter(0.0f);
    ASSERT_EQ(view->pendingSpecial(), 1);
    // With the tick made by the check this comes to seven, one short of resolving.
    blink(6);
    EXPECT_TRUE(owner->entered.empty()) << "seven ticks only blink";
    blink(1);
    ASSERT_EQ(owner->entered.size(), 1u);
    EXPECT_EQ(owner->entered[0], c.entered);
    EXPECT_EQ(view->pendingSpecial(), -1);
    EXPECT_EQ(view->encounterTimer().period, 0u);
    EXPECT_EQ(campaign.specialMissions.size(), c.specialsLeft);
    EXPECT_EQ(tileAt(100, 100).specialWeights.size(), c.specialsLeft) << "the tiles drop the removed weight";
    ASSERT_EQ(campaign.coreMissions.size(), c.coreMissions);
    if (c.coreMissions == 1) {
        const CoreMission& made = campaign.coreMissions[0];
        EXPECT_STREQ(made.name.c_str(), "crash");
        EXPECT_STREQ(made.missionFile.c_str(), "missions/crash.mis");
        EXPECT_EQ(made.state, CoreMission::Visited);
        EXPECT_TRUE(made.specialMission);
        EXPECT_EQ(made.locX, 100);
        EXPECT_EQ(made.locY, 100);
        EXPECT_EQ(made.radius, 20);
    }
}

// Kind 3 is the entry of a special that became a location, kind 2 that of a random encounter. A
// morphing special leaves the list whatever its onceOnly says; the others leave it only with the
// flag set.
INSTANTIATE_TEST_SUITE_P(Specials, WorldMapResolveTest,
                         testing::Values(ResolveCase{"morphs", true, true, {"missions/crash.mis", 3}, 1, 1},
                                         ResolveCase{"onceOnly", false, true, {"missions/crash.mis", 2}, 1, 0},
                                         ResolveCase{"stays", false, false, {"missions/crash.mis", 2}, 2, 0}),
                         [](const testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

// Tests of the question asked before an encounter. goodForcesMet stops one tick before it, answer
// queues a click, and the next tick asks.
class WorldMapQuestionTest : public WorldMapEncounterTest {
protected:
    /// Good forces and an outdoorsman of 50: the question always comes.
    void goodForcesMet() {
        // The box's picture and button faces, so that its buttons take clicks.
        pictures.set("gui/back/error.zar",
                     worldmaptest::zarBytes(*worldmaptest::solidPicture(Point(402, 174), Color(40, 40, 40, 255))));
        for (int v = 0; v < 11; ++v)
            pictures.set("gui/btn/small/" + std::to_string(v) + ".zar",
                         worldmaptest::zarBytes(*worldmaptest::solidPicture(Point(80, 20), Color(0, 0, 90, 255))));
        addForce("traders", "good", true, 0);
        addLandscape("hills", 5);
        // Good forces give a range of 50, whose highest roll of 49 is still below 50.
        campaign.bestOutdoorsman = 50;
        makeView();
        view->setDestination(400.0f, 100.0f);
        // Put in by hand instead of rolled, which keeps the seed out of the setup.
        campaign.encounterForces.push_back(String("traders"));
        // Counts from 0 to 7, so a single further tick resolves.
        blink(7);
        ASSERT_TRUE(owner->entered.empty());
    }
    /// Answers the question with the button (0 yes, 1 no) at the next frame.
    void answer(std::size_t button) {
        // Queued before the tick that asks, since the box holds up that call until a button is
        // clicked.
        then([this, button] {
            auto* box = dynamic_cast<WQELMessageBox*>(manager.topModal());
            ASSERT_NE(box, nullptr) << "the question is asked";
            asked = true;
            click(box->buttons().at(button), Point(10, 5));
        });
    }
    // Set inside the queued click, so a test can tell an answered question from an encounter that
    // ended without one.
    bool asked = false;
};

TEST_F(WorldMapQuestionTest, noToTheQuestionResumesTravel) {
    goodForcesMet();
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        asked = false;
        view->random().seed = seed;
        answer(1);
        // The first round still stands at seven ticks; after a no the counter is 0 and all eight
        // are needed.
        blink(view->encounterCounter() == 0 ? 8 : 1);
        EXPECT_TRUE(asked) << seed;
        EXPECT_EQ(view->encounterCounter(), 0);
        EXPECT_TRUE(view->isTravelling());
        EXPECT_TRUE(owner->entered.empty());
        // The forces outlast the no, which lets the next round ask about them again.
        ASSERT_EQ(campaign.encounterForces.size(), 1u) << "the next check clears them";
    }
}

// The checks the date has left behind (a mission's hours, say) are not
// rolled one a frame after a no: the avoided encounter is not met again at once.
TEST_F(WorldMapQuestionTest, afterNoTheChecksGoOnFromNowNotFromWhenThePartyStopped) {
    goodForcesMet();
    const std::int64_t stoppedAt = campaign.nextEncounterCheck;
    // The date runs ahead by ten checks while the party stands.
    campaign.gameClock += 10 * WWorldWindow::kEncounterCheckStep;
    answer(1);
    blink(1);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(view->isTravelling());
    // Resuming moves the next check up to the present date. A check needs a later date than that,
    // so one falls due only after some travel.
    EXPECT_GE(campaign.nextEncounterCheck, campaign.gameClock) << "stopped with the checks at " << stoppedAt;
    const std::int64_t answeredAt = campaign.gameClock;
    // The first step samples the ground, the next ones travel 35 ms each.
    for (int i = 0; i < 3; ++i) frame(35);
    EXPECT_EQ(campaign.nextEncounterCheck, answeredAt + WWorldWindow::kEncounterCheckStep) << "one check";
    frame(35);
    EXPECT_EQ(campaign.nextEncounterCheck, answeredAt + WWorldWindow::kEncounterCheckStep)
        << "and none more until it falls due";
}

// After a yes the campaign keeps the forces that were met, and the mission is entered as a random
// encounter (kind 2).
TEST_F(WorldMapQuestionTest, yesEntersTheTilesLandscapeWithTheForces) {
    goodForcesMet();
    answer(0);
    blink(1);
    EXPECT_TRUE(asked);
    ASSERT_EQ(owner->entered.size(), 1u);
    EXPECT_EQ(owner->entered[0], (Entered{"hills", 2}));
    ASSERT_EQ(campaign.encounterForces.size(), 1u);
    EXPECT_STREQ(campaign.encounterForces[0].c_str(), "traders");
}

// No tile has a landscape here, so there is nothing to enter and the eighth tick ends in
// resumeTravel.
TEST_F(WorldMapEncounterTest, withoutALandscapeTheEncounterEndsAndTravelResumes) {
    addForce("raiders", "bad", true, 0);
    makeView();
    view->setDestination(400.0f, 100.0f);
    campaign.encounterForces.push_back(String("raiders"));
    blink(8);
    EXPECT_TRUE(owner->entered.empty());
    EXPECT_EQ(view->encounterCounter(), 0);
    EXPECT_TRUE(view->isTravelling());
}

// The checks go by the campaign's date, which only travel and missions move.
// A mission's hours are no travel: their checks are not rolled all at once
// when the party sets out, only a second of travel's worth.
TEST_F(WorldMapEncounterTest, checksLagTheDateByASecondOfTravelAtMost) {
    constexpr std::int64_t step = WWorldWindow::kEncounterCheckStep;
    makeView();
    view->setDestination(400.0f, 100.0f);
    campaign.gameClock = 600 * step;
    campaign.nextEncounterCheck = 0;
    // A frame of 0 ms checks without moving the date. The first check skips to ten steps behind
    // the date and goes one on, to step 591; nine more reach 600, and there it stops, as 600 is
    // not later than 600.
    frame(0);
    EXPECT_EQ(campaign.nextEncounterCheck, 600 * step - WWorldWindow::kMostCheckBacklog + step);
    for (int i = 0; i < 9; ++i) frame(0);
    EXPECT_EQ(campaign.nextEncounterCheck, 600 * step) << "caught up after ten checks";
    frame(0);
    EXPECT_EQ(campaign.nextEncounterCheck, 600 * step);
}

// A check a tenth of a second of travel, counted on the date the travel
// moves: whatever the frames, the same way meets the same checks.
TEST_F(WorldMapEncounterTest, checksCatchUpWithTheDateATenthOfASecondOfTravelAtATime) {
    constexpr std::int64_t step = WWorldWindow::kEncounterCheckStep;
    makeView();
    view->setDestination(400.0f, 100.0f);
    campaign.gameClock = 10 * step;
    // A backlog of ten steps is still within the limit, so no check is skipped and each frame
    // takes one.
    for (int n = 1; n <= 10; ++n) {
        frame(0);
        EXPECT_EQ(campaign.nextEncounterCheck, n * step) << "check " << n;
    }
    frame(0);
    EXPECT_EQ(campaign.nextEncounterCheck, 10 * step) << "caught up";
    // Each frame checks at the date it starts from, then travels on.
    const struct {
        std::int64_t ms;
        // Counted in steps, not as a date.
        std::int64_t next;
    } later[] = {{50, 10}, {40, 11}, {11, 11}, {100, 12}, {0, 13}, {0, 13}};
    // 100 ms of travel make one step. From 10.0 the frame of 50 ms finds no check due and ends at
    // 10.5; the one of 40 ms starts there, moves the next check to 11 and ends at 10.9; the one of
    // 11 ms finds nothing due and ends at 11.01, so the check to 12 falls to the frame after it.
    for (const auto& l : later) {
        frame(l.ms);
        EXPECT_EQ(campaign.nextEncounterCheck, l.next * step) << "after " << l.ms << " ms, at " << campaign.gameClock;
    }
}

}  // namespace
