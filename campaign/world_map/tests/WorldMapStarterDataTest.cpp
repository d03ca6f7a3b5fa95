// The world map view over the starter data: its pictures and texts are there,
// the markers and rings take the colours the view gives them, and the frame
// corners sit on the corners of the world map screen's view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "campaign/world_map/tests/WorldMapFixture.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"

namespace {

using worldmaptest::solidPicture;
using worldmaptest::WorldMapTest;

class WorldMapStarterDataTest : public WorldMapTest {
protected:
    WorldMapStarterDataTest() {
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().setFileOpener(nullptr);
    }
    /// The view where the world map screen puts it, over cells of one colour, all explored.
    void makeScreenView(Color ground) {
        Ref<ImageZAR> picture = solidPicture(Point(75, 75), ground);
        for (auto& column : campaign.grid) {
            for (CampaignTile& tile : column) {
                tile.image = picture;
                tile.fog = 2;
            }
        }
        delete view;
        view = new WWorldWindow(owner, Rect(27, 23, 630, 580), false);
    }
    Ref<Image32> drawView() {
        auto target = makeRef<Image32>(Point(view->width(), view->height()));
        target->rect(Rect(0, 0, view->width(), view->height()), Color::black, true, nullptr);
        DrawContext context(target.get(), Rect(0, 0, view->width(), view->height()));
        view->draw(context);
        return target;
    }
};

/// The colour as (red, green, blue) within a step of the expected.
testing::AssertionResult closeTo(Color actual, int red, int green, int blue) {
    if (std::abs(actual.r - red) <= 2 && std::abs(actual.g - green) <= 2 && std::abs(actual.b - blue) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                       << ") is not (" << red << ", " << green << ", " << blue << ")";
}

// A player sees "Unknown place" under a place only uncovered; the campaign
// editor shows its designer the place's name.
TEST_F(WorldMapStarterDataTest, anUncoveredPlaceIsUnknownToThePlayerButNamedInTheEditor) {
    makeGrid(12, 10);
    CoreMission outpost;
    outpost.name = "qel_outpost";
    struct Case {
        const char* name;
        bool editor;
        std::int32_t state;
        const char* label;
    } const cases[] = {
        {"the player, uncovered", false, CoreMission::UnCovered, "Unknown place"},
        {"the player, visited", false, CoreMission::Visited, "The Outpost"},
        {"the editor, uncovered", true, CoreMission::UnCovered, "The Outpost"},
    };
    for (const Case& c : cases) {
        makeView(Point(300, 200), c.editor);
        outpost.state = c.state;
        outpost.displayName = String();
        Dictionary texts;
        bool loaded = false;
        EXPECT_EQ(dialogtest::text(view->locationLabel(outpost, texts, loaded)), c.label) << c.name;
    }
}

TEST_F(WorldMapStarterDataTest, everyPictureAndTextOfTheViewIsThere) {
    makeGrid(12, 10);
    makeView();
    for (std::int32_t i = 0; i < WWorldWindow::kImageCount; ++i) EXPECT_NE(view->image(i), nullptr) << i;
    EXPECT_EQ(dialogtest::text(view->unknownLabel()), "Unknown place");

    campaign.encounterForces = {String("raiders"), String("wild_dogs"), String("raiders")};
    EXPECT_EQ(dialogtest::text(view->encounterText()),
              "Something moves out there. Engage\na band of raiders and a pack of wild dogs?");
}

TEST_F(WorldMapStarterDataTest, theMarkersAndRingsTakeTheViewsColoursAndTheFrameSitsOnTheCorners) {
    makeGrid(12, 10);
    campaign.partyX = 320.0f;
    campaign.partyY = 280.0f;
    CoreMission depot;
    depot.name = "depot";
    depot.locX = 160;
    depot.locY = 150;
    depot.radius = 25;
    depot.state = CoreMission::Visited;
    depot.color = ColorVector(1.0f, 0.0f, 0.0f);
    campaign.coreMissions.push_back(depot);
    makeScreenView(Color(60, 140, 90, 255));
    ASSERT_FLOAT_EQ(campaign.viewX, 0.0f);
    Ref<Image32> picture = drawView();

    EXPECT_TRUE(closeTo(picture->getPixel(Point(320, 280)), 0, 204, 0)) << "the party marker, tinted green";
    // The ring of radius 25 ("locations", 56 across) blends red at 217 over the ground; its inside shows the ground.
    const Color ring = picture->getPixel(Point(160 + 25, 150));
    EXPECT_GT(ring.r, 200);
    EXPECT_LT(ring.g, 40);
    EXPECT_TRUE(closeTo(picture->getPixel(Point(160 + 12, 150)), 90, 140, 60)) << "the ground inside the ring";
    EXPECT_TRUE(closeTo(picture->getPixel(Point(400, 300)), 90, 140, 60)) << "an explored cell";

    // The frame's metal beside the view's four corners (the corner pictures sit at (24, 13),
    // (589, 14), (25, 541) and (589, 541) of the screen); clear inside the brackets.
    for (const Point metal : {Point(31, 35), Point(625, 35), Point(31, 567), Point(625, 567)})
        EXPECT_TRUE(closeTo(picture->getPixel(Point(metal.x - 27, metal.y - 23)), 112, 104, 84))
            << metal.x << ", " << metal.y;
    EXPECT_TRUE(closeTo(picture->getPixel(Point(49 - 27, 43 - 23)), 90, 140, 60)) << "clear inside the bracket";

    view->setDestination(500.0f, 400.0f);
    picture = drawView();
    EXPECT_TRUE(closeTo(picture->getPixel(Point(320, 280)), 196, 160, 40)) << "travelling: the marker in amber";
    EXPECT_TRUE(closeTo(picture->getPixel(Point(500, 400)), 127, 0, 0)) << "the destination, tinted dark red";
}

/// The starter campaign as a new game loads it, under a view of the world map screen's size.
class StarterCampaignMapTest : public WorldMapTest {
protected:
    StarterCampaignMapTest() {
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().setFileOpener(nullptr);
        imageFormatManager().addStandardDevices();
        EXPECT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    }
};

// A new player sent from the outpost to the ferry meets one or two meetings on
// the way the map routes, not one every few steps: journeys of the party at the
// program's frame rate, each meeting left where it was met and the way taken up
// again, as the player does.
TEST_F(StarterCampaignMapTest, theWayFromTheOutpostToTheFerryMeetsOneOrTwoMeetings) {
    const CoreMission* outpost = campaign.findCoreMission(String("qel_outpost"));
    const CoreMission* ferry = campaign.findCoreMission(String("qel_ferry"));
    ASSERT_NE(outpost, nullptr);
    ASSERT_NE(ferry, nullptr);
    const auto ferryX = static_cast<float>(ferry->locX);
    const auto ferryY = static_cast<float>(ferry->locY);
    constexpr int kJourneys = 40;
    constexpr std::int64_t kFrameMs = 35;
    int meetings = 0;
    int fewest = 1000;
    int most = 0;
    for (int journey = 0; journey < kJourneys; ++journey) {
        campaign.partyX = static_cast<float>(outpost->locX);
        campaign.partyY = static_cast<float>(outpost->locY);
        Random random(static_cast<std::uint32_t>(journey) * 7919u + 17u);
        int met = 0;
        for (int leg = 0; leg < 50; ++leg) {
            makeView(Point(600, 450));
            view->random() = random;
            view->setDestination(ferryX, ferryY);
            for (int i = 0; i < 20000 && view->isTravelling(); ++i) frame(kFrameMs);
            random = view->random();
            if (view->encounterCounter() == 0) break;
            ++met;
            campaign.encounterForces.clear();
        }
        EXPECT_LT(std::hypot(campaign.partyX - ferryX, campaign.partyY - ferryY), 8.0f) << "journey " << journey;
        meetings += met;
        fewest = std::min(fewest, met);
        most = std::max(most, met);
    }
    const double average = static_cast<double>(meetings) / kJourneys;
    EXPECT_GE(average, 0.75) << "meetings on the way, fewest " << fewest << ", most " << most;
    EXPECT_LE(average, 2.25) << "meetings on the way, fewest " << fewest << ", most " << most;
}

// The starter campaign's river has one bridge: a click anywhere beyond it
// takes the party over the bridge, and a click the party cannot reach brings
// it as near as it can get, with the reason to show.
class StarterCampaignTravelTest : public StarterCampaignMapTest {
protected:
    StarterCampaignTravelTest() {
        // The way alone is under test: nothing meets the party on it.
        for (auto& column : campaign.grid) {
            for (CampaignTile& tile : column) {
                std::fill(tile.forceWeights.begin(), tile.forceWeights.end(), 0);
                std::fill(tile.specialWeights.begin(), tile.specialWeights.end(), 0);
            }
        }
        makeView(Point(600, 450));
    }
    /// Scrolls the map point into the view and clicks it.
    void clickMapPoint(float x, float y) {
        view->setView(x - 300.0f, y - 225.0f);
        click(view, Point(static_cast<int>(x - campaign.viewX), static_cast<int>(y - campaign.viewY)));
    }
    /// Clicks the map point and lets the party walk until it stops.
    void travelTo(float x, float y) {
        clickMapPoint(x, y);
        for (int i = 0; i < 3000 && view->isTravelling(); ++i) frame(100);
        ASSERT_FALSE(view->isTravelling()) << x << ", " << y;
    }
    bool onEastBank() const { return campaign.partyX > 480.0f; }
};

TEST_F(StarterCampaignTravelTest, aClickBeyondTheRiverCrossesTheBridgeAndBackAgain) {
    struct Case {
        const char* name;
        float x;
        float y;
        bool east;
    } const cases[] = {
        {"the ferry, from the outpost", 700.0f, 420.0f, true},
        {"the north-west corner, from the ferry", 60.0f, 60.0f, false},
        {"the north-east, from the west", 820.0f, 80.0f, true},
        {"the wreck's country, from the east", 250.0f, 470.0f, false},
    };
    for (const Case& c : cases) {
        travelTo(c.x, c.y);
        EXPECT_NEAR(campaign.partyX, c.x, 8.0f) << c.name;
        EXPECT_NEAR(campaign.partyY, c.y, 8.0f) << c.name;
        EXPECT_EQ(onEastBank(), c.east) << c.name;
        EXPECT_EQ(view->takeTravelNote(), WWorldWindow::TravelNote::None) << c.name;
    }
}

TEST_F(StarterCampaignTravelTest, aClickIntoTheRiverStopsOnTheNearBankAndSaysWhy) {
    // The river runs at about x 444..472 at this height.
    travelTo(458.0f, 200.0f);
    EXPECT_LT(campaign.partyX, 446.0f);
    EXPECT_NEAR(campaign.partyY, 200.0f, 8.0f);
    EXPECT_EQ(view->takeTravelNote(), WWorldWindow::TravelNote::NoWay);
    EXPECT_EQ(view->takeTravelNote(), WWorldWindow::TravelNote::None) << "said once";

    // Sent deeper into the river (off its marker, which a click would enter), it goes no further and says so again.
    const float x = campaign.partyX;
    travelTo(470.0f, 205.0f);
    EXPECT_NEAR(campaign.partyX, x, 3.0f);
    EXPECT_EQ(view->takeTravelNote(), WWorldWindow::TravelNote::NoWay);
}

}  // namespace
