// Travel on the world map: speed, terrain, the grid's edge, arrival,
// location clicks and scrolling.

#include <gtest/gtest.h>

#include "campaign/world_map/tests/WorldMapFixture.h"
#include "engine/window/KeyState.h"

namespace {

using worldmaptest::Entered;
using worldmaptest::WorldMapTest;

// Tests arrange the campaign record, build the view over it, then drive it by hand with frames,
// clicks or direct timer calls, so no real time has to pass. The record must be ready first,
// because the view's constructor reads it to place its origin and uncover fog. Results come back
// through the campaign (position, origin, fog, mission state), the view (travel flag, destination,
// timer) and the owner, which records entries and editor clicks.
class WorldMapTravelTest : public WorldMapTest {
protected:
    /// A terrain picture (half the map's scale) in one red level.
    void terrainOfRed(std::uint8_t red) {
        // Color takes blue, green, red and alpha in that order, so the third value is the red
        // level. The default grid of 8 by 6 cells of 75 pixels is 600 by 450, hence 300 by 225
        // here.
        campaign.background = worldmaptest::solidPicture(Point(300, 225), Color(0, 0, red, 255));
    }
};

TEST_F(WorldMapTravelTest, fullTerrainMovesSixtyPixelsASecondAndLongFramesAreCapped) {
    terrainOfRed(255);
    makeView();
    view->setDestination(500.0f, 100.0f);
    frame(0);  // samples the terrain only
    EXPECT_FLOAT_EQ(campaign.partyX, 100.0f);
    // Ten frames of 100 ms at 60 pixels a second take x from 100 to 160. The 500 ms frame after
    // them counts as 100 ms and adds 6, not 30.
    for (int i = 0; i < 10; ++i) frame(100);
    EXPECT_NEAR(campaign.partyX, 160.0f, 0.01f);
    frame(500);
    EXPECT_NEAR(campaign.partyX, 166.0f, 0.01f);
    EXPECT_FLOAT_EQ(campaign.partyY, 100.0f);
    EXPECT_TRUE(view->isTravelling());

    campaign.travelBonus = true;
    frame(100);
    EXPECT_NEAR(campaign.partyX, 173.5f, 0.01f) << "the travel perk adds a quarter";
}

TEST_F(WorldMapTravelTest, redBelowFivePercentBlocksAndAboveSlows) {
    struct Case {
        std::uint8_t red;
        bool moves;
    } cases[] = {{12, false}, {13, true}};
    // The two levels sit on either side of the limit: 12/255 is about 0.047 and 13/255 about
    // 0.051.
    for (const Case& c : cases) {
        campaign.partyX = 100.0f;
        terrainOfRed(c.red);
        makeView();
        view->setDestination(500.0f, 100.0f);
        frame(0);
        frame(100);
        EXPECT_EQ(view->isTravelling(), c.moves) << int(c.red);
        // Speed scales with red, so one 100 ms frame at level 13 covers only about 0.31 pixels.
        const float moved = c.moves ? 6.0f * 13.0f / 255.0f : 0.0f;
        EXPECT_NEAR(campaign.partyX, 100.0f + moved, 0.001f) << int(c.red);
    }
}

TEST_F(WorldMapTravelTest, aDestinationBeyondTheGridStopsAtTheLastCellInside) {
    campaign.partyX = 560.0f;
    makeView();
    view->setDestination(5000.0f, 100.0f);
    // Full steps of 6 lead from 560 to 596; the next would reach 602, past the grid's width of
    // 600. The count bounds the loop should the party never stop.
    for (int i = 0; i < 20 && view->isTravelling(); ++i) frame(100);
    EXPECT_FALSE(view->isTravelling());
    EXPECT_LT(campaign.partyX, 600.0f);
    EXPECT_GE(campaign.partyX, 594.0f);
    EXPECT_EQ(campaign.getFog(7, 1), 2) << "the last cell is explored";

    // Leaving the map's top-left corner stops too, before the position turns negative.
    campaign.partyX = 3.0f;
    campaign.partyY = 3.0f;
    // A full diagonal step of 6 takes about 4.2 off each axis, which from 3 would give -1.2, so
    // not even one fits.
    view->setDestination(-500.0f, -500.0f);
    for (int i = 0; i < 5; ++i) frame(100);
    EXPECT_FALSE(view->isTravelling());
    EXPECT_GE(campaign.partyX, 0.0f);
    EXPECT_GE(campaign.partyY, 0.0f);
}

TEST_F(WorldMapTravelTest, arrivalStopsNearTheDestinationWithoutSnapping) {
    makeView();
    view->setDestination(103.0f, 100.0f);
    frame(0);
    // One step of 6 carries the party from 100 past 103 to 106, where it stays. With no terrain
    // picture set, the step still has its full length.
    frame(100);
    EXPECT_FALSE(view->isTravelling());
    EXPECT_NEAR(campaign.partyX, 106.0f, 0.01f);
}

TEST_F(WorldMapTravelTest, theViewFollowsThePartyAndStaysInsideTheMap) {
    // On a map of 3000 by 2250 pixels no edge limits the centring: 1000 less half of the 300 by
    // 200 view gives 850 and 900.
    makeGrid(40, 30);
    campaign.partyX = 1000.0f;
    campaign.partyY = 1000.0f;
    makeView();
    EXPECT_FLOAT_EQ(campaign.viewX, 850.0f) << "the party is centred when it was outside";
    EXPECT_FLOAT_EQ(campaign.viewY, 900.0f);
    view->setDestination(1500.0f, 1000.0f);
    frame(0);
    frame(100);
    EXPECT_FLOAT_EQ(campaign.viewX, 856.0f);

    makeGrid(2, 2);
    view->setView(100.0f, 100.0f);
    EXPECT_FLOAT_EQ(campaign.viewX, 0.0f) << "a view larger than the map keeps the origin at 0";
    EXPECT_FLOAT_EQ(campaign.viewY, 0.0f);
}

// One location setup with the outcome expected of a click. The name becomes part of the test's
// name, so it must be unique and hold no spaces or punctuation.
struct ClickCase {
    const char* name;
    std::int32_t state;
    bool completed;
    bool vehicle;
    bool special;
    Entered entered;
    std::int32_t stateAfter;
    bool listedVisited;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class WorldMapClickTest : public WorldMapTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(WorldMapClickTest, aClickOnThePartyEntersTheLocationUnderIt) {
    const ClickCase& c = GetParam();
    // Weight 0 rules out plains, so a random landscape pick can only give hills.
    addLandscape("plains", 0);
    addLandscape("hills", 5);
    CoreMission mission;
    mission.name = "depot";
    mission.missionFile = "missions/depot.mis";
    mission.locX = 110;
    mission.locY = 100;
    mission.radius = 30;
    mission.state = c.state;
    mission.vehicleMission = c.vehicle;
    mission.specialMission = c.special;
    campaign.coreMissions.push_back(mission);
    // The mission is called depot; the upper-case name checks that completion ignores case.
    if (c.completed) campaign.completeMission(String("DEPOT"));
    // A leftover force shows that the list is replaced on entry: by empty_landscape alone for a
    // landscape, by nothing for a mission file.
    campaign.encounterForces.push_back(String("raiders"));
    makeView();
    click(view, Point(static_cast<int>(campaign.partyX - campaign.viewX) + 3,
                      static_cast<int>(campaign.partyY - campaign.viewY) - 2));
    ASSERT_EQ(owner->entered.size(), 1u);
    EXPECT_EQ(owner->entered[0], c.entered);
    EXPECT_EQ(campaign.coreMissions[0].state, c.stateAfter);
    EXPECT_EQ(campaign.visitedMissions.size(), c.listedVisited ? 1u : 0u);
    const bool landscape = c.entered.kind == MissionKindRandomEncounter;
    ASSERT_EQ(campaign.encounterForces.size(), landscape ? 1u : 0u);
    if (landscape) {
        EXPECT_STREQ(campaign.encounterForces[0].c_str(), "empty_landscape");
    }
    EXPECT_FALSE(view->isTravelling());
}

// The number beside each path is the kind passed to the owner: 1 for a core or special mission, 2
// for a landscape, 3 once completed, 4 for a vehicle site. Only the plain core case changes the
// state and the visited list.
INSTANTIATE_TEST_SUITE_P(
    Locations, WorldMapClickTest,
    testing::Values(
        ClickCase{
            "coveredIsSkipped", CoreMission::Covered, false, false, false, {"hills", 2}, CoreMission::Covered, false},
        ClickCase{"completedIsACoreEncounter",
                  CoreMission::Visited,
                  true,
                  false,
                  false,
                  {"missions/depot.mis", 3},
                  CoreMission::Visited,
                  false},
        ClickCase{"vehicleSite",
                  CoreMission::UnCovered,
                  false,
                  true,
                  false,
                  {"missions/depot.mis", 4},
                  CoreMission::UnCovered,
                  false},
        ClickCase{"coreIsMarkedVisited",
                  CoreMission::UnCovered,
                  false,
                  false,
                  false,
                  {"missions/depot.mis", 1},
                  CoreMission::Visited,
                  true},
        ClickCase{"specialStaysAsItWas",
                  CoreMission::UnCovered,
                  false,
                  false,
                  true,
                  {"missions/depot.mis", 1},
                  CoreMission::UnCovered,
                  false}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(WorldMapTravelTest, withoutLocationOrLandscapeAClickEntersNothing) {
    makeView();
    click(view, Point(static_cast<int>(campaign.partyX - campaign.viewX),
                      static_cast<int>(campaign.partyY - campaign.viewY)));
    EXPECT_TRUE(owner->entered.empty());
}

TEST_F(WorldMapTravelTest, aClickOnTheMarkerDuringAnEncounterSetsADestination) {
    // With a landscape present, the same click would enter hills outside an encounter, so the
    // empty list below shows the encounter's effect.
    addLandscape("hills", 5);
    makeView();
    view->onEncounterTimer(nullptr);
    const Point marker(static_cast<int>(campaign.partyX - campaign.viewX),
                       static_cast<int>(campaign.partyY - campaign.viewY));
    click(view, marker);
    EXPECT_TRUE(owner->entered.empty());
    EXPECT_FLOAT_EQ(view->destinationX(), campaign.viewX + static_cast<float>(marker.x));
    EXPECT_FALSE(view->isTravelling()) << "travel waits for the encounter's end";

    click(view, Point(250, 150));
    EXPECT_FLOAT_EQ(view->destinationX(), campaign.viewX + 250.0f);
    EXPECT_FLOAT_EQ(view->destinationY(), campaign.viewY + 150.0f);
}

TEST_F(WorldMapTravelTest, arrowsScrollFiftyPixelsEveryStepFiveHundredWithShiftAndATapOnce) {
    makeGrid(40, 30);
    makeView();
    ASSERT_FLOAT_EQ(campaign.viewX, 0.0f);
    view->setKeyScrollRight(true);
    EXPECT_EQ(view->scrollTimer().period, 67u);
    EXPECT_EQ(view->scrollTimer().repeat, 1);
    view->onScrollTimer(nullptr);
    view->onScrollTimer(nullptr);
    EXPECT_FLOAT_EQ(campaign.viewX, 100.0f) << "a held key scrolls on every step";

    std::uint16_t modifiers = 0;
    updateKeyState(key::kLeftShift, 1, modifiers);
    view->onScrollTimer(nullptr);
    updateKeyState(key::kLeftShift, 0, modifiers);
    EXPECT_FLOAT_EQ(campaign.viewX, 600.0f);

    // Releasing right leaves one step owed, so the next timer call moves both axes: x from 600 to
    // 650 and, for the tap, y from 0 to 50.
    view->setKeyScrollRight(false);
    view->setKeyScrollDown(true);
    view->setKeyScrollDown(false);
    EXPECT_EQ(view->scrollTimer().period, 67u) << "a tap is latched";
    view->onScrollTimer(nullptr);
    EXPECT_FLOAT_EQ(campaign.viewY, 50.0f);
    EXPECT_FLOAT_EQ(campaign.viewX, 650.0f) << "the released right key made its last step";
    EXPECT_EQ(view->scrollTimer().period, 0u) << "then the timer stops";

    view->setEdgeScrollLeft(true);
    view->onScrollTimer(nullptr);
    EXPECT_FLOAT_EQ(campaign.viewX, 600.0f);
    // Unlike a released key, an edge leaves no step owed, and the timer stops at once.
    view->setEdgeScrollLeft(false);
    EXPECT_EQ(view->scrollTimer().period, 0u);
}

TEST_F(WorldMapTravelTest, constructionUncoversVisitedLocationsAndThePartysSurroundings) {
    CoreMission seen;
    // This position lies in cell (5, 4), whose ring spans (4, 3) to (6, 5). The party's ring ends
    // at (2, 2), so (3, 3) belongs to neither and stays unknown.
    seen.locX = 400;
    seen.locY = 300;
    seen.state = CoreMission::Visited;
    campaign.coreMissions.push_back(seen);
    makeView();
    EXPECT_EQ(campaign.getFog(5, 4), 1);
    EXPECT_EQ(campaign.getFog(4, 3), 1);
    EXPECT_EQ(campaign.getFog(6, 5), 1);
    EXPECT_EQ(campaign.getFog(1, 1), 2) << "the party's own cell is explored";
    EXPECT_EQ(campaign.getFog(3, 3), 0);
}

TEST_F(WorldMapTravelTest, editorModeHandsClicksToTheEditor) {
    makeGrid(40, 30);
    campaign.viewX = 0.0f;
    makeView(Point(300, 200), true);
    view->setView(20.0f, 30.0f);
    click(view, Point(10, 15));
    ASSERT_EQ(owner->clicks.size(), 1u);
    // The editor gets map pixels, the view's origin plus the click: 20 + 10 and 30 + 15.
    EXPECT_FLOAT_EQ(owner->clicks[0][0], 30.0f);
    EXPECT_FLOAT_EQ(owner->clicks[0][1], 45.0f);
    EXPECT_FALSE(view->isTravelling());
}

}  // namespace
