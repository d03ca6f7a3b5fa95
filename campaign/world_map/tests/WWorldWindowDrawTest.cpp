// Drawing the world map: fog, location pictures by radius, the editor's
// view and the save-game thumbnail.

#include <gtest/gtest.h>

#include "campaign/world_map/tests/WorldMapFixture.h"
#include "engine/display/DrawContext.h"

namespace {

using worldmaptest::solidPicture;
using worldmaptest::WorldMapTest;
using worldmaptest::zarBytes;

// Draws the world map view into a picture in memory and checks single pixels of it. A test sets up
// the grid, fog, locations and picture files in the fixture, builds the view with makeView, and
// reads colours back from drawn or from the save thumbnail. Points in the picture are map points
// less the view's origin, so several tests pin that origin down before they look at a pixel.
class WorldMapDrawTest : public WorldMapTest {
protected:
    /// Every cell's picture a grey of 200; the view drawn into a black picture.
    Ref<Image32> drawn(Point size = Point(300, 200)) {
        // Black first, so that a pixel the view leaves unpainted reads as 0.
        auto target = makeRef<Image32>(size);
        target->rect(Rect(0, 0, size.x, size.y), Color::black, true, nullptr);
        DrawContext context(target.get(), Rect(0, 0, size.x, size.y));
        view->draw(context);
        return target;
    }
    // Fills the cells that exist at the call; after makeGrid it has to be called again.
    void greyCells() {
        Ref<ImageZAR> grey = solidPicture(Point(75, 75), Color(200, 200, 200, 255));
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.image = grey;
    }
    void setPicture(const char* name, Point size, Color colour) {
        pictures.set(std::string(name) + ".zar", zarBytes(*solidPicture(size, colour)));
    }
};

// The view of 300 by 200 is centred on the party: 400 - 150 and 300 - 100 give the origin (250,
// 200). The three points read lie in cells 5, 3 and 6 of row 4, that is explored, unknown and
// seen. Half of the grey 200 is 100, hence the bounds of 90 and 110.
TEST_F(WorldMapDrawTest, unknownCellsAreBlackSeenOnesDimmedAndExploredOnesPlain) {
    greyCells();
    campaign.partyX = 400.0f;
    campaign.partyY = 300.0f;
    makeView();
    campaign.setFog(0, 0, 1);
    campaign.setFog(1, 0, 2);
    Ref<Image32> picture = drawn();
    const Point origin(static_cast<int>(campaign.viewX), static_cast<int>(campaign.viewY));
    ASSERT_EQ(origin, Point(250, 200));
    // The party's cell (5, 4) is explored, the cell left of the seen ring unknown.
    EXPECT_EQ(picture->getPixel(Point(400 - 250 + 20, 300 - 200 + 20)).g, 200);
    EXPECT_EQ(picture->getPixel(Point(300 - 250 - 5, 300 - 200 + 20)).g, 0) << "unknown";
    const std::uint8_t seen = picture->getPixel(Point(450 - 250 + 60, 300 - 200 + 20)).g;
    EXPECT_GT(seen, 90);
    EXPECT_LT(seen, 110) << "seen cells are drawn at half";
}

TEST_F(WorldMapDrawTest, editorModeIgnoresFogAndDrawsCoveredLocations) {
    greyCells();
    CoreMission covered;
    covered.locX = 40;
    covered.locY = 150;
    covered.radius = 10;
    covered.color = ColorVector(1.0f, 0.0f, 0.0f);
    campaign.coreMissions.push_back(covered);
    makeView(Point(300, 200), true);
    // With the view at the map's left edge, a picture's x is also the map's x: the ring of radius
    // 10 around 40 crosses x = 30.
    ASSERT_FLOAT_EQ(campaign.viewX, 0.0f);
    owner->editorTint = ColorVector(0.0f, 1.0f, 0.0f);
    Ref<Image32> picture = drawn();
    const Color cell = picture->getPixel(Point(200, 20));
    EXPECT_EQ(cell.r, 0) << "tinted by the editor's colour";
    EXPECT_GT(cell.g, 150);
    EXPECT_EQ(picture->getPixel(Point(30, 150)), Color::red) << "the covered location's ring (no picture)";

    // The same campaign seen by a new view, so the mode is the one thing that differs.
    makeView(Point(300, 200), false);
    EXPECT_NE(drawn()->getPixel(Point(30, 150)), Color::red) << "hidden in game mode";
}

TEST_F(WorldMapDrawTest, theLocationPictureFollowsTheRadius) {
    setPicture("gui/misc/worldm/locationl", Point(9, 9), Color(0, 0, 255, 255));
    setPicture("gui/misc/worldm/locations", Point(9, 9), Color(0, 255, 0, 255));
    setPicture("gui/misc/worldm/location20", Point(9, 9), Color(255, 0, 0, 255));
    setPicture("gui/misc/worldm/location10", Point(9, 9), Color(255, 255, 0, 255));
    greyCells();
    // Explored ground throughout, so the location shows and the grey below it is not dimmed.
    for (auto& column : campaign.grid)
        for (CampaignTile& tile : column) tile.fog = 2;
    // The radii stand in pairs on both sides of each change of picture: 32 and 31, 22 and 21, 15
    // and 14.
    struct Case {
        std::int32_t radius;
        Color expected;
    } cases[] = {{32, Color(0, 0, 255, 0)}, {31, Color(0, 255, 0, 0)}, {22, Color(0, 255, 0, 0)},
                 {21, Color(255, 0, 0, 0)}, {15, Color(255, 0, 0, 0)}, {14, Color(255, 255, 0, 0)}};
    for (const Case& c : cases) {
        campaign.coreMissions.clear();
        CoreMission mission;
        mission.locX = 150;
        mission.locY = 150;
        mission.radius = c.radius;
        mission.state = CoreMission::Visited;
        mission.color = ColorVector::white;
        campaign.coreMissions.push_back(mission);
        makeView();
        // A channel at 0 in the picture keeps about 30 of the grey 200 (200 * 38 / 255), a full
        // one comes to about 247, so a limit of 200 tells them apart.
        const Color centre = drawn()->getPixel(Point(150, 150));
        // Drawn at 217 of 255 over the grey ground.
        EXPECT_EQ(centre.b > 200, c.expected.b == 255) << c.radius;
        EXPECT_EQ(centre.g > 200, c.expected.g == 255) << c.radius;
        EXPECT_EQ(centre.r > 200, c.expected.r == 255) << c.radius;
    }
}

TEST_F(WorldMapDrawTest, theMarkerIsTintedGreenAtThePartyAndAnEllipseWithoutItsPicture) {
    setPicture("gui/misc/worldm/pos", Point(11, 11), Color(255, 255, 255, 255));
    makeView();
    Ref<Image32> picture = drawn();
    const Point at(static_cast<int>(campaign.partyX - campaign.viewX),
                   static_cast<int>(campaign.partyY - campaign.viewY));
    const Color marker = picture->getPixel(at);
    EXPECT_EQ(marker.r, 0);
    EXPECT_EQ(marker.b, 0);
    EXPECT_NEAR(marker.g, 204, 2);

    pictures.remove("gui/misc/worldm/pos.zar");
    // The manager is set up anew so that the picture loaded for the first view is not used again;
    // it then needs its file opener back.
    imageFormatManager().resetForTests();
    imageFormatManager().create();
    imageFormatManager().setFileOpener(pictures.opener());
    makeView();
    picture = drawn();
    // Five pixels left of the party.
    EXPECT_EQ(picture->getPixel(Point(at.x - 5, at.y)), Color::yellow) << "the ellipse's edge";
}

TEST_F(WorldMapDrawTest, theThumbnailIsOpaqueAndTheViewOriginComesBack) {
    greyCells();
    makeGrid(40, 30);
    greyCells();
    for (auto& column : campaign.grid)
        for (CampaignTile& tile : column) tile.fog = 2;
    // Far from the map's corner, so the origin is not zero and a thumbnail that left it moved
    // would show.
    campaign.partyX = 1000.0f;
    campaign.partyY = 1000.0f;
    makeView();
    const float x = campaign.viewX;
    const float y = campaign.viewY;
    Ref<Image32> thumbnail = renderWorldMapThumbnail(*view);
    ASSERT_EQ(thumbnail->width(), 600);
    ASSERT_EQ(thumbnail->height(), 375);
    EXPECT_FLOAT_EQ(campaign.viewX, x);
    EXPECT_FLOAT_EQ(campaign.viewY, y);
    // A sample at each seventh pixel both ways covers the whole picture without reading all of it.
    for (int py = 0; py < 375; py += 7)
        for (int px = 0; px < 600; px += 7) ASSERT_EQ(thumbnail->getPixel(Point(px, py)).a, 255) << px << "," << py;
    EXPECT_EQ(thumbnail->getPixel(Point(100, 100)).g, 200);
}

}  // namespace
