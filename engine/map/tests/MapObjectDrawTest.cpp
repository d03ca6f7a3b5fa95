// Drawing the objects of a frame: drawing order and overlays seen through the
// recording render, the records handed to the device and to entities, the
// editor's tints, flag colours, boxes and reveal, and repaint debugging.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/image/Image32.h"
#include "engine/map/tests/MapDrawScene.h"

namespace mapdraw {
namespace {

using Call = RecordingRender::Call;

// Compares within 1e-5 because the mixed tints come out of float arithmetic. Colours that are
// merely copied through are compared with EXPECT_EQ instead, so a needless recalculation there
// would show.
void expectColor(const ColorVector& actual, const ColorVector& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
}

// Linear mix without clamping: t = 0 gives a and t = 1 gives b. White towards (1, 0.2, 0.2) at t =
// 0.5 gives (1, 0.6, 0.6).
ColorVector mixed(const ColorVector& a, const ColorVector& b, float t) {
    return ColorVector(a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b));
}

class ObjectDrawTest : public MapDrawTest {
protected:
    /// The entries of one kind, in order.
    std::vector<RecordingRender::Entry> entries(Call call) const {
        // The entries are copied out, so the result stays usable after a later clearLog(). Their
        // order is the order of the log, which the index-based checks in the tests depend on.
        std::vector<RecordingRender::Entry> out;
        for (const auto& e : render->log()) {
            if (e.call == call) out.push_back(e);
        }
        return out;
    }
    /// Pre-renders, gives the object's record a tint, and renders.
    void frameWithTint(const MapObjectCore* object, ColorVector color, float alpha) {
        // The tint has to go in between the two halves of the frame: preRender() comes first so
        // that the object has its record, and renderPass() then reads the values written here.
        // Clearing the log in between leaves only the draws of this pass to be counted.
        preRender();
        record(object)->tintColor = color;
        record(object)->tintAlpha = alpha;
        render->clearLog();
        renderPass();
    }
};

// ---- Order and what is drawn --------------------------------------------------------

TEST_F(ObjectDrawTest, objectsAreDrawnBackToFrontAndOverlaysAfterEverything) {
    // The tiles are created in the order front, back, middle, so a drawing order that merely
    // followed creation would fail. Larger x and z lie farther back: these project to y -60, -360
    // and -180 before their screen offsets.
    MapObjectCore* front = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    MapObjectCore* back = tile(kFloor, {60, 0, 60}, {66, 1, 66});
    MapObjectCore* middle = tile(kFloor, {30, 0, 30}, {36, 1, 36});
    // At x and z 45 it sorts between the tiles at 60 and 30. The overlay flag brings it a second
    // draw, after the nearest object at 5.
    DrawEntity* between = entity({45, 1, 45}, {46, 3, 46}, Rect(-5, -5, 5, 5), MapObject::kOverlay);
    DrawEntity* nearest = entity({5, 1, 5}, {6, 3, 6});
    (void)front;
    (void)back;
    (void)middle;
    frame();

    // In this list a tile shows as its negated tile id and an entity as its unique id. The
    // expected sequence is the tile at 60, the entity at 45, the tiles at 30 and 10, the entity at
    // 5, and then the overlay of the entity at 45.
    EXPECT_EQ(render->drawOrder(), (std::vector<std::int32_t>{-kFloor, between->uniqueId, -kFloor, -kFloor,
                                                              nearest->uniqueId, between->uniqueId}));
    // The three tiles share one tile id, so the list above cannot tell them apart. The top edge of
    // their screen rectangles can.
    const auto tiles = entries(Call::Tile);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].tile.screenY, record(back)->screenRect.top);
    EXPECT_EQ(tiles[1].tile.screenY, record(middle)->screenRect.top);
    EXPECT_EQ(tiles[2].tile.screenY, record(front)->screenRect.top);
    // The end of the map comes after the overlays.
    EXPECT_EQ(render->log().back().call, Call::EndMap);
}

TEST_F(ObjectDrawTest, theFrontTileCoversTheBackOneInThePaintedImage) {
    // Projected at (0, -132) and (0, -90); the wall lies wholly behind the floor.
    tile(kWall, {22, 0, 22}, {28, 6, 23}, 0, Rect(-20, -20, 20, 20));
    // The floor is placed after the wall and has the smaller x and z, so it is the nearer one and
    // must be painted last.
    tile(kFloor, {15, 0, 15}, {21, 1, 21}, 0, Rect(-20, -40, 20, 20));
    render->setTileColor(kWall, Color::red);
    render->setTileColor(kFloor, Color::blue);
    render->setTileSize(kWall, Point(40, 40));
    render->setTileSize(kFloor, Point(40, 60));
    // The view's corner (-40, -160) becomes pixel (0, 0). The wall's top edge is -132 - 20 = -152,
    // which lands on row 8; the floor's is -90 - 40 = -130, which lands on row 30. Both start at x
    // -20, which is column 20.
    render->setViewAtOrigin(Rect(-40, -160, 40, -40));  // draw offset (40, 160)
    Image32 image(Point(80, 120));
    DrawContext context(&image, image.bounds());
    render->setTarget(&context);
    // With this off the clip region decides what is drawn; here it comes from the context made
    // with the full image bounds.
    render->setRedrawsEverything(false);
    frame();

    // Held to the end of the test, so it spans the pixel reads below.
    ImageLock lock(image);
    // Pixels: the wall covers rows 8 to 47, the floor rows 30 to 89.
    EXPECT_EQ(image.getPixel(Point(40, 20)), Color::red);   // back only
    EXPECT_EQ(image.getPixel(Point(40, 40)), Color::blue);  // both: the front wins
    EXPECT_EQ(image.getPixel(Point(40, 85)), Color::blue);  // front only
    EXPECT_EQ(image.getPixel(Point(40, 5)).word(), 0u);     // nothing
    // Both tiles are 40 wide and start at column 20, so they end at column 59 and column 70 shows
    // neither, although row 40 crosses both.
    EXPECT_EQ(image.getPixel(Point(70, 40)).word(), 0u);
}

TEST_F(ObjectDrawTest, onlyObjectsTouchingTheClipRegionAreDrawnUnlessTheDeviceRedrawsEverything) {
    // This is the scene of the painting test above, so the rows worked out there hold here too.
    // Only the tile ids in the log are checked, not the pixels.
    MapObjectCore* back = tile(kWall, {22, 0, 22}, {28, 6, 23}, 0, Rect(-20, -20, 20, 20));    // pixel rows 8..47
    MapObjectCore* front = tile(kFloor, {15, 0, 15}, {21, 1, 21}, 0, Rect(-20, -40, 20, 20));  // rows 30..89
    render->setViewAtOrigin(Rect(-40, -160, 40, -40));
    Image32 image(Point(80, 120));
    DrawContext context(&image, image.bounds());
    render->setTarget(&context);
    render->setRedrawsEverything(false);

    // The ids in drawn are listed in drawing order, so a case that expects both tiles also checks
    // that the wall comes before the floor.
    struct Case {
        const char* name;
        std::vector<Rect> region;
        bool everything;
        std::vector<std::uint16_t> drawn;
    };
    // Rectangles exclude their right and bottom edges. In "touching edges" the first one ends
    // before row 8, where the wall starts, and the second begins at row 90, just after the floor's
    // last row 89, so neither tile is drawn. "overlap" is the single pixel (30, 40), which lies in
    // both tiles. The region of "everything" touches neither tile, yet both are drawn because the
    // device asks for it.
    const std::vector<Case> cases = {
        {"back only", {Rect(0, 0, 80, 20)}, false, {kWall}},
        {"front only", {Rect(0, 60, 80, 120)}, false, {kFloor}},
        {"touching edges", {Rect(0, 0, 80, 8), Rect(0, 90, 80, 120)}, false, {}},
        {"overlap", {Rect(30, 40, 31, 41)}, false, {kWall, kFloor}},
        {"everything", {Rect(0, 0, 1, 1)}, true, {kWall, kFloor}},
    };
    // One pre-render serves all the cases: the region and the device's flag are consulted in
    // renderPass(), so changing them needs no new records.
    preRender();
    (void)back;
    (void)front;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the clear the regions of earlier cases would add up, and "touching edges" would
        // still draw both tiles.
        context.clipRegion().clear();
        for (const Rect& r : c.region) context.clipRegion().addRect(r);
        render->setRedrawsEverything(c.everything);
        render->clearLog();
        renderPass();
        EXPECT_EQ(render->tileIds(), c.drawn);
    }
    // A null target must end in no draws at all rather than in a use of the missing context.
    render->setTarget(nullptr);
    render->setRedrawsEverything(false);
    render->clearLog();
    renderPass();
    EXPECT_TRUE(render->tileIds().empty()) << "no draw context, nothing to draw into";
}

TEST_F(ObjectDrawTest, theTileRecordCarriesTheRecordsPositionLightTintAndFlags) {
    // The kNoAlpha flag is there for the noAlpha check at the end; the record's other values are
    // written by hand below.
    MapObjectCore* t = tile(kFloor, {10, 0, 10}, {16, 1, 16}, TileFlag::kNoAlpha);
    preRender();
    // A reference, not a copy: the edits below reach the record that renderPass() reads, and the
    // checks afterwards compare the device's values with that same record.
    MapRenderRecord& r = *record(t);
    // The four corners differ from one another, so corners handed over in the wrong order would
    // fail the loop below.
    r.cornerLight = {ColorVector(0.1f, 0.2f, 0.3f), ColorVector(0.4f, 0.5f, 0.6f), ColorVector(0.7f, 0.8f, 0.9f),
                     ColorVector(1.0f, 1.0f, 1.0f)};
    r.tintColor = ColorVector(0.5f, 0.25f, 0.125f);
    r.tintAlpha = 0.75f;
    r.topFace = 1;
    render->clearLog();
    // Read before the pass, so the test also requires that drawing uses the step the map held when
    // the pass began.
    const std::int32_t step = map->getAnimationStep();
    renderPass();

    const auto tiles = entries(Call::Tile);
    ASSERT_EQ(tiles.size(), 1u);
    const TileDrawRecord& d = tiles[0].tile;
    EXPECT_EQ(d.tileId, kFloor);
    EXPECT_EQ(d.screenX, r.screenRect.left);
    EXPECT_EQ(d.screenY, r.screenRect.top);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(tiles[0].corners[i], r.cornerLight[i]);
    // Outside the editor the record's own tint reaches the device unchanged.
    EXPECT_EQ(d.tintColor, r.tintColor);
    EXPECT_EQ(d.tintAlpha, 0.75f);
    EXPECT_EQ(d.topFace, 1);
    EXPECT_EQ(d.animationStep, step);
    EXPECT_EQ(d.ghost, 0);
    EXPECT_EQ(d.noAlpha, 1);
}

TEST_F(ObjectDrawTest, entitiesGetTheirRecordInTheNormalPassAndAnotherInTheOverlayPass) {
    // This entity asks for an overlay and the plain one below does not, so two entities must give
    // three draws: two normal ones and one overlay.
    DrawEntity* e =
        entity({12, 1, 12}, {13, 3, 13}, Rect(-5, -5, 5, 5), MapObject::kOverlay | MapObject::kSeenAtLevel2);
    DrawEntity* plain = entity({22, 1, 12}, {23, 3, 13});
    preRender();
    // The visibility step recomputes bit 5; set it again for the drawing.
    e->mapFlags |= MapObject::kSeenAtLevel2;
    MapRenderRecord& r = *record(e);
    // The values written here are sums of powers of two, which floats hold exactly, so the checks
    // can ask for equality.
    r.tintColor = ColorVector(0.5f, 0.5f, 0.0f);
    r.tintAlpha = 0.5f;
    r.fade = 0.625f;
    render->clearLog();
    renderPass();

    const auto drawn = entries(Call::Entity);
    ASSERT_EQ(drawn.size(), 3u);
    // The test does not fix which of the two entities is drawn first in the normal pass, so it
    // looks the entry up by object. The overlay draw, however, must be the last of the three.
    const auto& normal = drawn[0].object == e ? drawn[0] : drawn[1];
    EXPECT_EQ(drawn[2].object, e);
    EXPECT_EQ(normal.entity.screenX, r.screenRect.left);
    EXPECT_EQ(normal.entity.screenY, r.screenRect.top);
    EXPECT_EQ(normal.entity.zero, 0);
    EXPECT_EQ(normal.entity.tintColor, r.tintColor);
    EXPECT_EQ(normal.entity.tintAlpha, 0.5f);
    EXPECT_EQ(normal.entity.fade, 0.625f);
    EXPECT_EQ(normal.entity.overlayRequest, 1);
    EXPECT_EQ(normal.entity.overlayPass, 0);
    EXPECT_EQ(normal.entity.seenAtLevel2, 1);

    // The overlay draw keeps the position, the fade and the request flag, but goes out with tint
    // alpha 0 and a default colour although the record is tinted. An entity tells its two draws
    // apart by overlayPass, since overlayRequest is 1 in both.
    const EntityDrawRecord& overlay = drawn[2].entity;
    EXPECT_EQ(overlay.screenX, r.screenRect.left);
    EXPECT_EQ(overlay.tintAlpha, 0.0f);
    EXPECT_EQ(overlay.tintColor, ColorVector());
    EXPECT_EQ(overlay.fade, 0.625f);
    EXPECT_EQ(overlay.overlayRequest, 1);
    EXPECT_EQ(overlay.overlayPass, 1);
    EXPECT_EQ(overlay.spare, 0);
    EXPECT_EQ(overlay.seenAtLevel2, 1);

    const auto& other = drawn[0].object == plain ? drawn[0] : drawn[1];
    EXPECT_EQ(other.entity.overlayRequest, 0);
}

TEST_F(ObjectDrawTest, anObjectWithoutARecordDrawsNothing) {
    preRender();
    // This object is never placed in the map, so the preRender() above gives it no record. Its
    // state and tile id are those of an ordinary floor tile, which leaves the missing record as
    // the reason for drawing nothing.
    MapObjectCore loose;
    loose.state = MapObjectCore::kStateTile;
    loose.tileId = kFloor;
    render->clearLog();
    // The pass is called directly because a frame would not reach an object that is outside the
    // map. Both entry points, normal and overlay, have to cope with the missing record by
    // themselves.
    MapDrawPass pass(*map, *map->renderState());
    pass.drawObject(loose);
    pass.drawOverlay(loose);
    EXPECT_TRUE(render->log().empty());
}

// ---- Editor tints -------------------------------------------------------------------

class EditorTintTest : public ObjectDrawTest {
protected:
    void SetUp() override {
        ObjectDrawTest::SetUp();
        // The editor tints tested below depend on this option. With it off, as in the plain
        // ObjectDrawTest cases, a tile's record tint goes to the device unchanged.
        MapViewOptions::current().inEditor = true;
        subject = tile(kWall, {20, 0, 10}, {26, 6, 11});
    }
    TileDrawRecord drawnWith(ColorVector color, float alpha) {
        frameWithTint(subject, color, alpha);
        const auto tiles = entries(Call::Tile);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. The next line therefore has to guard the index itself and
        // falls back to a default record.
        EXPECT_EQ(tiles.size(), 1u);
        return tiles.empty() ? TileDrawRecord() : tiles[0].tile;
    }

    MapObjectCore* subject = nullptr;
    const ColorVector recordTint{0.1f, 0.2f, 0.3f};
};

TEST_F(EditorTintTest, withNoEditorTintTheRecordsTintIsKept) {
    // The subject is neither selected nor intersecting and no ghosting view is on, so the editor
    // adds no weight, and the record's colour and alpha must come through exactly.
    const TileDrawRecord d = drawnWith(recordTint, 0.4f);
    EXPECT_EQ(d.tintColor, recordTint);
    EXPECT_EQ(d.tintAlpha, 0.4f);
}

TEST_F(EditorTintTest, aSelectedTileMixesTheSelectionTintWithItsOwn) {
    MapDrawOptions::current().tintHL = ColorVector(0.2f, 0.2f, 1.0f);
    MapDrawOptions::current().alphaHL = 0.3f;
    subject->state |= MapObjectCore::kStateSelected;
    const TileDrawRecord d = drawnWith(recordTint, 0.4f);
    // T = white + 0.3 (tintHL - white) = (0.76, 0.76, 1); (0.3 T + 0.4 C) / 0.7.
    expectColor(d.tintColor,
                ColorVector((0.3f * 0.76f + 0.04f) / 0.7f, (0.3f * 0.76f + 0.08f) / 0.7f, (0.3f + 0.12f) / 0.7f));
    // The two weights combine as 1 - (1 - 0.3)(1 - 0.4) = 0.58. With both between 0 and 1 the
    // result cannot exceed 1.
    EXPECT_NEAR(d.tintAlpha, 0.3f + 0.4f - 0.12f, 1e-6f);
}

TEST_F(EditorTintTest, anIntersectingSelectedTileGetsTheSelectionOverThePulsingRed) {
    MapDrawOptions::current().tintHL = ColorVector(0.0f, 0.0f, 1.0f);
    MapDrawOptions::current().alphaHL = 0.5f;
    subject->state |= MapObjectCore::kStateSelected | MapObjectCore::kStateIntersecting;
    const TileDrawRecord d = drawnWith(recordTint, 0.0f);
    const float time = map->renderState()->time;
    // The pulse is a sine with a period of 3 units of time that moves h between 0.25 and 0.75. The
    // leading 0 is this object's number among the pulsed ones of the frame; the second would use 1
    // * 0.02.
    const float h = 0.5f + 0.25f * std::sin((0.0f * 0.02f + time) * 6.2831855f * 0.33333334f);
    const ColorVector pulsed = mixed(ColorVector::white, ColorVector(1.0f, 0.2f, 0.2f), h);
    // Weight alphaHL; the record's alpha 0 leaves the editor colour.
    expectColor(d.tintColor, mixed(pulsed, ColorVector(0.0f, 0.0f, 1.0f), 0.5f));
    EXPECT_NEAR(d.tintAlpha, 0.5f, 1e-6f);
    EXPECT_EQ(map->renderState()->pulseCounter, 1);
}

TEST_F(EditorTintTest, thePulseFollowsTheClockAndTheCountOfPulsedObjects) {
    // The second tile lies farther back, so it is drawn first and takes pulse number 0, and the
    // subject takes 1. The log is in drawing order, so the index in the loop below equals that
    // number.
    MapObjectCore* second = tile(kWall, {30, 0, 10}, {36, 6, 11});
    subject->state |= MapObjectCore::kStateIntersecting;
    second->state |= MapObjectCore::kStateIntersecting;
    // Moves the clock on, so the pulse has to be computed from a later time. The expected values
    // read the time from the render state and do not rely on how it follows from this number.
    world.now = 1750;
    frame();
    const auto tiles = entries(Call::Tile);
    ASSERT_EQ(tiles.size(), 2u);
    const float time = map->renderState()->time;
    for (std::size_t i = 0; i < 2; ++i) {
        const float h = 0.5f + 0.25f * std::sin((static_cast<float>(i) * 0.02f + time) * 6.2831855f * 0.33333334f);
        expectColor(tiles[i].tile.tintColor, mixed(ColorVector::white, ColorVector(1.0f, 0.2f, 0.2f), h));
    }
    EXPECT_EQ(map->renderState()->pulseCounter, 2);
    // Pre-rendering sets the counter back to 0, so the numbers start again with each frame and an
    // object's phase does not drift as frames go by.
    preRender();
    EXPECT_EQ(map->renderState()->pulseCounter, 0);
}

TEST_F(EditorTintTest, levelGhostingGreysTilesMoreThanOneLevelFromTheFocus) {
    MapDrawOptions::current().viewLevelGhosting = true;
    struct Case {
        float focusY;  // world units
        bool ghosted;
    };
    // A map unit is a quarter of a world unit and the subject stands at y 0. A focus at 0.25 is
    // one level away and leaves the tile alone; 0.5 and -0.5 are two levels away, above and below,
    // and ghost it.
    for (const Case& c : std::vector<Case>{{0.0f, false}, {0.25f, false}, {0.5f, true}, {-0.5f, true}}) {
        SCOPED_TRACE(c.focusY);
        // Only the height matters to the cases. The x and z are far from the subject and stay the
        // same throughout.
        map->setFocusPoint(Vector3(-1000.0f, c.focusY, -1000.0f));
        const TileDrawRecord d = drawnWith(recordTint, 0.0f);
        if (c.ghosted) {
            // The grey is white moved by the ghosting weight 0.7 towards 0.2: 1 + 0.7 * (0.2 - 1)
            // = 0.44. The record's alpha is 0, so its own colour has no share.
            expectColor(d.tintColor, ColorVector(0.44f, 0.44f, 0.44f));
            EXPECT_NEAR(d.tintAlpha, 0.7f, 1e-6f);
        } else {
            EXPECT_EQ(d.tintAlpha, 0.0f);
        }
    }
}

TEST_F(EditorTintTest, levelColorGhostingUsesTheEditorsHeightBandColour) {
    MapDrawOptions::current().levelColorGhosting = true;
    editor.band = ColorVector(0.0f, 1.0f, 0.0f);
    const TileDrawRecord d = drawnWith(recordTint, 0.0f);
    // The same 0.7 weight applied to the editor's green band: red and blue fall to 1 + 0.7 * (0 -
    // 1) = 0.3, while green stays at 1.
    expectColor(d.tintColor, ColorVector(0.3f, 1.0f, 0.3f));
    EXPECT_NEAR(d.tintAlpha, 0.7f, 1e-6f);
}

TEST_F(EditorTintTest, zeroWeightsOnBothSidesGiveTheEditorColourWithoutDividingByZero) {
    // With alphaHL 0 and a record alpha of 0, the sum that divides the mixed colour is 0 as well.
    // The editor colour is then white moved by 0 towards blue, so plain white is expected, not NaN
    // and not the record's colour.
    MapDrawOptions::current().alphaHL = 0.0f;
    MapDrawOptions::current().tintHL = ColorVector(0.0f, 0.0f, 1.0f);
    subject->state |= MapObjectCore::kStateSelected;
    const TileDrawRecord d = drawnWith(recordTint, 0.0f);
    EXPECT_EQ(d.tintColor, ColorVector::white);
    EXPECT_EQ(d.tintAlpha, 0.0f);
}

TEST_F(EditorTintTest, entitiesKeepTheirOwnTintInTheEditor) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    // Selecting a tile changes its tint, but an entity must receive its record's colour and alpha
    // exactly as written, even while selected.
    e->state |= MapObjectCore::kStateSelected;
    frameWithTint(e, recordTint, 0.4f);
    const auto drawn = entries(Call::Entity);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].entity.tintColor, recordTint);
    EXPECT_EQ(drawn[0].entity.tintAlpha, 0.4f);
}

// ---- Flag colours and boxes -----------------------------------------------------------

TEST_F(EditorTintTest, flagViewColoursTilesByTheirFirstFlag) {
    // The three views are switched on together so that one draw shows the flag colour in the
    // tile's tint and in both boxes.
    MapDrawOptions::current().viewFlags = true;
    MapDrawOptions::current().viewPoly = true;
    MapDrawOptions::current().viewBBox = true;
    struct Case {
        const char* name;
        std::uint16_t tileId;
        std::uint16_t flags;
        ColorVector color;
    };
    // The flags are tried in a fixed order: outside area, window, trellis, climbable, exit,
    // ethereal. Most cases set the expected flag together with a later one, so a changed order
    // shows up. Cover does not compete but moves the colour halfway to white, taking blue (0, 0,
    // 1) to (0.5, 0.5, 1). The stair tile is yellow whatever the window flag says, and cover
    // lightens that to (1, 1, 0.5).
    const std::vector<Case> cases = {
        {"none", kWall, 0, ColorVector::white},
        {"outside area before window", kWall, TileFlag::kOutsideArea | TileFlag::kWindow,
         ColorVector(0.25f, 0.25f, 0.25f)},
        {"window", kWall, TileFlag::kWindow | TileFlag::kTrellis, ColorVector::blue},
        {"trellis", kWall, TileFlag::kTrellis | TileFlag::kClimbable, ColorVector(0.0f, 0.0f, 0.5f)},
        {"climbable", kWall, TileFlag::kClimbable | TileFlag::kExit, ColorVector(0.9f, 0.9f, 0.0f)},
        {"exit", kWall, TileFlag::kExit | TileFlag::kEthereal, ColorVector::green},
        {"ethereal", kWall, TileFlag::kEthereal, ColorVector(0.0f, 0.5f, 0.5f)},
        {"cover lightens", kWall, TileFlag::kCover | TileFlag::kWindow, ColorVector(0.5f, 0.5f, 1.0f)},
        {"stair over flags", kStair, TileFlag::kWindow, ColorVector::yellow},
        {"stair with cover", kStair, TileFlag::kWindow | TileFlag::kCover, ColorVector(1.0f, 1.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same tile is changed in place for each case. drawnWith() pre-renders again and
        // clears the log, so the two boxes counted below belong to the current case alone.
        subject->tileId = c.tileId;
        subject->flags = c.flags;
        const TileDrawRecord d = drawnWith(recordTint, 0.0f);
        expectColor(d.tintColor, c.color);
        EXPECT_NEAR(d.tintAlpha, 0.5f, 1e-6f);
        const auto boxes = entries(Call::Box);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].mode, 1);
        EXPECT_EQ(boxes[1].mode, 0);
        for (const auto& b : boxes) {
            EXPECT_EQ(b.object, subject);
            expectColor(b.color, c.color);
        }
    }
}

TEST_F(EditorTintTest, withTheGraphicViewOffAndNoBoxViewNothingIsDrawn) {
    MapDrawOptions::current().viewGraphic = false;
    // Adds an entity beside the subject, so the option is checked for both kinds of object.
    entity({12, 1, 12}, {13, 3, 13});
    frame();
    EXPECT_EQ(render->count(Call::Tile), 0);
    EXPECT_EQ(render->count(Call::Entity), 0);
    EXPECT_EQ(render->count(Call::Box), 0);

    MapDrawOptions::current().viewBBox = true;
    render->clearLog();
    frame();
    // One box for the tile and one for the entity: the box view works on its own while the
    // graphics stay off.
    EXPECT_EQ(render->count(Call::Box), 2);
    EXPECT_EQ(render->count(Call::Tile), 0);
}

// ---- Reveal ------------------------------------------------------------------------------

class RevealTest : public EditorTintTest {
protected:
    void SetUp() override {
        EditorTintTest::SetUp();
        MapDrawOptions::current().viewReveal = true;
        makeAutoGroups(4);
        // Focus (40, 0, 40) on screen at (0, -240).
        map->setFocusPoint(Vector3(10.0f, 0.0f, 10.0f));
        // Smaller in x and z than the focus at 40, so the wall stands in front of it. Its height
        // of 6 is just enough: the cases below show that 5 is too low.
        wall = tile(kWall, {30, 0, 30}, {36, 6, 31});
        wall->autoGroup = 3;
        // The subject would be revealed too; climbable tiles never are.
        subject->flags |= TileFlag::kClimbable;
    }
    MapObjectCore* wall = nullptr;
};

TEST_F(RevealTest, aTallTileInFrontOfTheFocusBecomesAGhost) {
    frame();
    ASSERT_EQ(record(wall)->revealed, 1);
    EXPECT_EQ(map->getGroupMark(3), 0);
    const auto tiles = entries(Call::Tile);
    ASSERT_EQ(tiles.size(), 2u);
    // Both tiles have the same id, so the wall is recognised by its screen position: it projects
    // to y -180 and the subject to -90. The wall alone may be a ghost.
    for (const auto& t : tiles) EXPECT_EQ(t.tile.ghost, t.tile.screenY == record(wall)->screenRect.top ? 1 : 0);
}

TEST_F(RevealTest, withAnotherDrawingValueTheRevealedTileIsABoundingBoxInTheEditorTint) {
    // The drawing value decides how a revealed tile appears. With 0 the wall must leave the tile
    // draws altogether and come out as a box.
    map->setDrawingValue(0);
    MapDrawOptions::current().viewBBox = true;  // no effect on a revealed tile
    frame();
    ASSERT_EQ(record(wall)->revealed, 1);
    const auto boxes = entries(Call::Box);
    // The box view also boxes the subject, so the wall's entries have to be picked out before
    // counting. One box of mode 0 is expected, not a second one from the box view.
    std::vector<RecordingRender::Entry> wallBoxes;
    for (const auto& b : boxes) {
        if (b.object == wall) wallBoxes.push_back(b);
    }
    ASSERT_EQ(wallBoxes.size(), 1u);
    EXPECT_EQ(wallBoxes[0].mode, 0);
    // No editor tint applies to the wall, so the editor colour is still white.
    expectColor(wallBoxes[0].color, ColorVector::white);
    EXPECT_EQ(render->count(Call::Tile), 1) << "only the subject";
}

TEST_F(RevealTest, lowClimbableOrFarTilesAreNotRevealed) {
    struct Case {
        const char* name;
        Integer3 p;
        Integer3 q;
        std::uint16_t flags;
    };
    // The first three cases each change one thing in the revealed wall (30, 0, 30) to (36, 6, 31):
    // a height of 5 instead of 6, the climbable flag, or an x of 46, which is past the focus at
    // 40. The last projects to y -780, which is 540 pixels from the focus at -240.
    const std::vector<Case> cases = {
        {"too low", {30, 0, 30}, {36, 5, 31}, 0},
        {"climbable", {30, 0, 30}, {36, 6, 31}, TileFlag::kClimbable},
        {"behind in x", {46, 0, 30}, {52, 6, 31}, 0},
        {"far on screen", {130, 0, 130}, {136, 6, 131}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapObjectCore* t = tile(kWall, c.p, c.q, c.flags);
        preRender();
        EXPECT_EQ(record(t)->revealed, 0);
        // Takes the tile out again so the next case starts from the same scene. The list holds a
        // copy of it, made before the removal begins.
        map->removeTiles(std::vector<MapObjectCore>{*t});
    }
}

TEST_F(RevealTest, switchingTheRevealOffRestoresTheTile) {
    // The wall has to be revealed first; otherwise the zero expected after the switch would prove
    // nothing. The second pre-render must clear the mark left by this one.
    preRender();
    ASSERT_EQ(record(wall)->revealed, 1);
    MapDrawOptions::current().viewReveal = false;
    frame();
    EXPECT_EQ(record(wall)->revealed, 0);
    for (const auto& t : entries(Call::Tile)) EXPECT_EQ(t.tile.ghost, 0);
}

// ---- Repaint debug -------------------------------------------------------------------------

TEST_F(ObjectDrawTest, repaintDebugBoxesEveryObjectAlternatingTheModeEachTimeItIsSwitchedOn) {
    MapObjectCore* t = tile(kWall, {20, 0, 10}, {26, 6, 11}, TileFlag::kWindow);
    MapDrawOptions::current().repaintDebug = true;
    frame();
    // The counter goes up when the option is found switched on after being off, and the test
    // relies on it starting from 0. The first switch-on gives 1 and boxes of mode 0, the second
    // gives 2 and mode 1.
    EXPECT_EQ(MapObjectDrawing::repaintDebugCounter(), 1);
    auto boxes = entries(Call::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 0);
    // Here the phase comes from the object's unique id, not from the counter of pulsed objects
    // used by the editor tints, so it does not depend on the drawing order.
    const float b = 0.5f + 0.25f * std::sin((static_cast<float>(t->uniqueId) * 0.02f + map->renderState()->time) *
                                            6.2831855f * 0.33333334f);
    // The flag colour (window blue) scaled by the pulse; outside the editor no tint.
    expectColor(boxes[0].color, ColorVector(0.0f, 0.0f, b));
    EXPECT_EQ(entries(Call::Tile)[0].tile.tintAlpha, record(t)->tintAlpha);

    render->clearLog();
    // A second frame with the option still on must not count again; otherwise the mode would flip
    // on every frame.
    frame();
    EXPECT_EQ(MapObjectDrawing::repaintDebugCounter(), 1);

    MapDrawOptions::current().repaintDebug = false;
    // This frame is drawn with the option off, so the next one sees it switched on afresh.
    frame();
    MapDrawOptions::current().repaintDebug = true;
    render->clearLog();
    frame();
    EXPECT_EQ(MapObjectDrawing::repaintDebugCounter(), 2);
    boxes = entries(Call::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mode, 1);
}

}  // namespace
}  // namespace mapdraw
