// The drawing passes: records kept between frames, roof and cone popping,
// entity fades, the pick point, the dirty region and the animation step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapDrawScene.h"
#include "engine/profile/Profile.h"

namespace mapdraw {
namespace {

using Pair = std::pair<std::int32_t, std::int32_t>;

// ---- Records and lifecycle ------------------------------------------------------

TEST_F(MapDrawTest, eachDrawnObjectGetsOneRecordPointingBackAtIt) {
    // Tile and entity boxes are given in map units, four to one world unit.
    MapObjectCore* a = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    MapObjectCore* b = tile(kFloor, {20, 0, 10}, {26, 1, 16});
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frame();

    // The loop goes through pointers to the common base, so tiles and entities are held to the
    // same rules: one record each, linked both ways and stamped with the frame that has just run.
    for (const MapObjectCore* object : std::vector<const MapObjectCore*>{a, b, e}) {
        ASSERT_NE(record(object), nullptr);
        EXPECT_EQ(record(object)->object, object);
        EXPECT_EQ(record(object)->culled, 0);
        EXPECT_EQ(record(object)->frameStamp, map->renderState()->frame);
    }
    EXPECT_EQ(map->renderState()->records.size(), 3u);
    EXPECT_EQ(record(a)->tile, map->getTile(kFloor));
    EXPECT_EQ(record(a)->level, 0);
    // The record holds its box in world units: the tile's high x of 16 divided by 4 is 4.0.
    EXPECT_FLOAT_EQ(record(a)->boxHigh.x, 4.0f);

    // The next frame keeps the same records.
    MapRenderRecord* kept = record(a);
    frame();
    // The pointers are compared, not the contents, so a record that was freed and built again with
    // equal values would not pass for a kept one.
    EXPECT_EQ(record(a), kept);
}

TEST_F(MapDrawTest, anEmptyDrawListMakesNoRecordsReportsNothingAndDropsTheOldRecords) {
    MapObjectCore* a = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frame();
    ASSERT_NE(record(a), nullptr);
    ASSERT_NE(record(e), nullptr);

    // Look somewhere empty: nothing is a candidate any more.
    render->setViewAtOrigin(Rect(50000, 50000, 50100, 50100));
    // The flag makes the pre-render search for visible tiles again instead of reusing what the
    // first frame found.
    map->setListsChanged(true);
    // The first frame has already reported progress; without this its entries would still be there
    // when the list is checked for being empty.
    status.reports.clear();
    preRender();

    EXPECT_TRUE(map->renderState()->records.empty());
    EXPECT_TRUE(map->renderState()->drawList.empty());
    EXPECT_TRUE(status.reports.empty());
    EXPECT_EQ(a->renderRecord, nullptr);
    EXPECT_EQ(e->renderRecord, nullptr);
}

TEST_F(MapDrawTest, aDestroyedEntityLeavesARecordThatIsSkippedAndDeleted) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    MapObjectCore* a = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    preRender();
    // The pointer is taken before the entity goes, because afterwards the record can no longer be
    // reached through the entity.
    MapRenderRecord* orphan = record(e);
    ASSERT_NE(orphan, nullptr);
    destroy(e);
    // The record outlives its entity until the next pre-render, so the destruction has to clear
    // the link back. The passes tell an orphan by this null.
    EXPECT_EQ(orphan->object, nullptr);

    // The render after the destruction skips the record; the next pre-render deletes it (ASan checks).
    render->clearLog();
    renderPass();
    EXPECT_EQ(render->count(RecordingRender::Call::Entity), 0);
    EXPECT_EQ(render->count(RecordingRender::Call::Tile), 1);
    frame();
    // One record is left, the tile's. The orphan went during the pre-render half of this frame.
    EXPECT_EQ(map->renderState()->records.size(), 1u);
    EXPECT_NE(record(a), nullptr);
}

TEST_F(MapDrawTest, rebuildingTheRenderListsForgetsEveryRecord) {
    MapObjectCore* a = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frame();
    map->rebuildRenderLists();
    // The objects live on while the records do not, so each object's pointer has to be cleared
    // along with them. The frame counter and the animation step start again from 0 as well.
    EXPECT_EQ(a->renderRecord, nullptr);
    EXPECT_EQ(e->renderRecord, nullptr);
    EXPECT_EQ(map->renderState()->frame, 0);
    EXPECT_EQ(map->getAnimationStep(), 0);
}

// Frame numbers repeat after a rebuild, so a stamp left from the old count could match a new frame
// and make the entity look handled already. Three frames are run so that such a clash would show
// whichever frame it falls in.
TEST_F(MapDrawTest, entitiesAreDrawnInEveryFrameAfterTheRenderListsAreRebuilt) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frame();
    map->rebuildRenderLists();
    // The new state counts its frames from 1 again; the entity is seen in each.
    for (int i = 0; i < 3; ++i) {
        render->clearLog();
        frame();
        EXPECT_EQ(render->count(RecordingRender::Call::Entity), 1) << i;
        EXPECT_NE(record(e), nullptr);
    }
}

TEST_F(MapDrawTest, withoutARenderStateThePassesDoNothing) {
    tile(kFloor, {10, 0, 10}, {16, 1, 16});
    map->discardRenderState();
    // Whatever was logged during the set-up is dropped, so the log checked below belongs to this
    // frame alone.
    render->clearLog();
    frame();
    EXPECT_TRUE(render->log().empty());
    EXPECT_TRUE(status.reports.empty());
}

TEST_F(MapDrawTest, progressIsReportedEveryOtherObjectOverBothPasses) {
    tile(kFloor, {10, 0, 10}, {16, 1, 16});
    tile(kFloor, {20, 0, 10}, {26, 1, 16});
    tile(kFloor, {30, 0, 10}, {36, 1, 16});
    preRender();
    // Three objects give a total of 6, twice their number, and the counter reports at 1, 3 and 5.
    // The render below starts its own count at 1 again; it does not carry on from the pre-render.
    EXPECT_EQ(status.reports, (std::vector<Pair>{{1, 6}, {3, 6}, {5, 6}}));
    status.reports.clear();
    renderPass();
    EXPECT_EQ(status.reports, (std::vector<Pair>{{1, 6}, {3, 6}, {5, 6}}));
}

TEST_F(MapDrawTest, theVisibleTilesAreSearchedAgainOnlyWhenTheListsChanged) {
    MapObjectCore* a = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    frame();
    // The frame takes the flag down once it has searched, which is what lets later frames reuse
    // the result.
    EXPECT_FALSE(map->listsChanged());

    // A tile put into the region by hand, without changing the lists, stays unseen...
    MapObjectCore* late = maptest::newTile(kFloor, {20, 0, 10}, {26, 1, 16});
    late->screenOffsets = Rect(-8, -8, 8, 8);
    late->updateScreenExtents();
    // Adding straight to the region goes round the map's own bookkeeping. The flag is then cleared
    // by hand, so the pre-render has no sign that anything is new.
    map->getRegionAt(20, 10)->addTile(late);
    map->setListsChanged(false);
    frame();
    EXPECT_EQ(record(late), nullptr);
    EXPECT_NE(record(a), nullptr);

    // ... until they change, or the camera moves.
    map->projection().setOrigin(Vector3(1.0f, 0.0f, 1.0f));
    frame();
    EXPECT_NE(record(late), nullptr);
}

TEST_F(MapDrawTest, lightingIsChargedToOneProfileSectionOfItsName) {
    tile(kFloor, {10, 0, 10}, {16, 1, 16});
    // A tile and an entity are both in the scene, so lighting has two kinds of object to deal with
    // and still has to end up in a single section.
    entity({40, 0, 40}, {41, 1, 41});
    // Sections left by earlier tests are dropped first, so the ones counted come from this one
    // pre-render.
    Profiler::resetForTests();
    Profiler::enable();
    preRender();
    Profiler::disable();
    std::vector<Profile*> sections;
    Profiler::sortedProfiles(sections);
    Profiler::resetForTests();
    // The names are compared as text, so two separate sections that carry the same name count as 2
    // and fail the test.
    const auto lighting = std::count_if(sections.begin(), sections.end(), [](const Profile* p) {
        return std::strcmp(p->name().c_str(), "PreRender - Lighting") == 0;
    });
    EXPECT_EQ(lighting, 1);
}

// ---- Culling ---------------------------------------------------------------------

TEST_F(MapDrawTest, hiddenPoppedAndInvisibleObjectsAreCulled) {
    makeAutoGroups(3);
    map->autoGroups()[2].state = 1;
    // Manual and automatic groups are separate tables, and state 1 in either one hides its
    // members: group 5 here hides a tile by hand, group 2 above by popping.
    map->manualGroups()[5].state = 1;
    MapObjectCore* shown = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    MapObjectCore* hidden = tile(kFloor, {20, 0, 10}, {26, 1, 16});
    hidden->manualGroup = 5;
    MapObjectCore* popped = tile(kFloor, {30, 0, 10}, {36, 1, 16});
    popped->autoGroup = 2;
    MapObjectCore* neverPops = tile(kFloor, {40, 0, 10}, {46, 1, 16}, TileFlag::kNeverPops);
    neverPops->autoGroup = 2;
    MapObjectCore* invisible = tile(kFloor, {50, 0, 10}, {56, 1, 16}, TileFlag::kInvisible);
    MapObjectCore* noTile = tile(9, {60, 0, 10}, {66, 1, 16});
    // The group state must not be touched by the roof update of this frame.
    map->autoGroups()[2].visitKey = 1;
    // The previous state equals the present one, so the roof step finds no change of state to act
    // on, and the pop time lies far beyond the test's clock.
    map->autoGroups()[2].previousState = 1;
    map->autoGroups()[2].popTime = 1000000;
    frame();

    EXPECT_EQ(record(shown)->culled, 0);
    EXPECT_EQ(record(hidden)->culled, 1);
    EXPECT_EQ(record(popped)->culled, 1);
    EXPECT_EQ(record(neverPops)->culled, 0);
    EXPECT_EQ(record(invisible)->culled, 1);
    EXPECT_EQ(record(noTile)->culled, 1);
    // The two tiles drawn are the plain one and the one that never pops; the latter shares the
    // popped group 2 but is exempt through its flag.
    EXPECT_EQ(render->count(RecordingRender::Call::Tile), 2);
}

TEST_F(MapDrawTest, theEditorCullsByLevelVisibilityLevelHidingFloorHidingAndInvisibleTiles) {
    // In the editor an invisible tile is drawn by default and a view switch hides it, which is the
    // reverse of the rule outside the editor.
    MapViewOptions::current().inEditor = true;
    map->setFocusPoint(Vector3(0.0f, 0.5f, 0.0f));  // focus height 2
    MapObjectCore* floor = tile(kFloor, {10, 2, 10}, {16, 3, 16});
    MapObjectCore* wallOnLevel2 = tile(kWall, {20, 2, 10}, {26, 8, 11});
    MapObjectCore* wallOnLevel5 = tile(kWall, {30, 5, 10}, {36, 11, 11});
    MapObjectCore* invisible = tile(kWall, {40, 2, 10}, {46, 8, 11}, TileFlag::kInvisible);

    struct Case {
        const char* name;
        std::function<void()> set;
        std::array<int, 4> culled;  // floor, wallOnLevel2, wallOnLevel5, invisible
    };
    const std::vector<Case> cases = {
        {"defaults", [] {}, {0, 0, 0, 0}},
        {"invisible tiles off", [] { MapDrawOptions::current().viewInvisibleTiles = false; }, {0, 0, 0, 1}},
        {"level 5 hidden", [this] { map->setLevelVisibility(5, 0); }, {0, 0, 1, 0}},
        {"level hiding", [] { MapDrawOptions::current().viewLevelHiding = true; }, {0, 0, 1, 0}},
        {"floor hiding", [] { MapViewOptions::current().viewFloorHiding = true; }, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the defaults, so that a switch set by one does not leak into the
        // next. Floor hiding and level visibility are kept elsewhere and are put back separately.
        MapDrawOptions::resetForTests();
        MapViewOptions::current().viewFloorHiding = false;
        map->setLevelVisibility(5, 0xFF);
        c.set();
        // Culling is decided by the pre-render, so no render pass is needed to read the result.
        preRender();
        const std::array<const MapObjectCore*, 4> objects{floor, wallOnLevel2, wallOnLevel5, invisible};
        for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(record(objects[i])->culled, c.culled[i]) << i;
    }
}

TEST_F(MapDrawTest, outsideTheEditorAnInvisibleTileIsCulledWhateverTheViewSwitch) {
    // The switch is on, yet the tile is culled: outside the editor the flag on the tile decides
    // and the switch is not consulted.
    MapDrawOptions::current().viewInvisibleTiles = true;
    MapObjectCore* invisible = tile(kWall, {40, 2, 10}, {46, 8, 11}, TileFlag::kInvisible);
    preRender();
    EXPECT_EQ(record(invisible)->culled, 1);
}

TEST_F(MapDrawTest, anOccludedTileIsCulledWhileItsOccludingRoomIsNotPopped) {
    makeAutoGroups(4);
    MapObjectCore* occluded = tile(kWall, {20, 0, 10}, {26, 6, 11});
    // The occlusion value names a room, not a tile. The tile is hidden while that room is marked
    // and closed, and shows as soon as the room pops.
    occluded->occlusion = 3;
    preRender();
    // Every mark is set by the roof step; room 3 is not popped.
    EXPECT_EQ(map->getGroupMark(3), 1);
    EXPECT_EQ(record(occluded)->culled, 1);

    // Room 3 goes to state 1, which opens it. Nothing on the tile itself changes, so the different
    // result comes from the room's state alone.
    map->setGroupState(3, 1, true, false, 1000000, 77);
    preRender();
    EXPECT_EQ(record(occluded)->culled, 0);
}

// ---- Roof popping ------------------------------------------------------------------

class RoofPoppingTest : public MapDrawTest {
protected:
    // The base set-up comes first, since the groups and the focus belong to the map of the scene.
    // Four groups make rooms 0 to 3 valid.
    void SetUp() override {
        MapDrawTest::SetUp();
        makeAutoGroups(4);
        // Focus at map (40, 0, 40): probe columns (37, 37), (42, 37), (37, 42), (42, 42).
        map->setFocusPoint(Vector3(10.0f, 0.0f, 10.0f));
    }
    /// A roof tile over one probe column, in room 2.
    MapObjectCore* roofOver(std::int32_t x, std::int32_t z, std::int32_t y = 10) {
        // The box is one unit wide and deep, so it covers a single probe column and each column
        // can be roofed or left open independently.
        MapObjectCore* roof = tile(kSmall, {x, y, z}, {x + 1, y + 1, z + 1});
        roof->autoGroup = 2;
        return roof;
    }
    // The columns lie 3 below and 2 above the focus on each axis: 40 - 3 = 37 and 40 + 2 = 42.
    static constexpr std::array<std::array<std::int32_t, 2>, 4> kProbes{{{37, 37}, {42, 37}, {37, 42}, {42, 42}}};
};

TEST_F(RoofPoppingTest, aRoofOverAllFourProbeColumnsPopsItsRoomAndIsCulled) {
    // The view is 4000 by 2200, wide enough to take in the roofs. The same size comes back below
    // as the repainted rectangle, counted from (0, 0).
    render->setViewCentred(Rect(-2000, -1100, 2000, 1100));
    std::vector<MapObjectCore*> roofs;
    for (const auto& p : kProbes) roofs.push_back(roofOver(p[0], p[1]));
    frame();
    EXPECT_EQ(map->getGroupState(2, true), 1);
    for (const MapObjectCore* roof : roofs) EXPECT_EQ(record(roof)->culled, 1);
    // Nothing is drawn even in the frame that pops the room, so the roof step has to run before
    // the objects are culled.
    EXPECT_EQ(render->count(RecordingRender::Call::Tile), 0);
    // The room changed state: the whole view is repainted.
    ASSERT_FALSE(map->dirtyRects().empty());
    EXPECT_EQ(map->dirtyRects().rects().front(), Rect(0, 0, 4000, 2200));
}

TEST_F(RoofPoppingTest, anyProbeColumnWithoutARoofPopsNothing) {
    for (std::size_t missing = 0; missing < kProbes.size(); ++missing) {
        SCOPED_TRACE(missing);
        // Every round gets a new map, because roofs and group states from the round before would
        // otherwise fill the column meant to be empty. Tiles, render, focus and groups therefore
        // have to be set up again.
        map = maptest::makeMap(512, 512);
        map->addLoadedTile(String("floor"), maptest::makeTile(6, 1, 6, TileKind::Floor));
        map->addLoadedTile(String("wall"), maptest::makeTile(6, 6, 1, TileKind::Wall));
        map->addLoadedTile(String("stair"), maptest::makeTile(6, 3, 6, TileKind::Stair));
        map->addLoadedTile(String("small"), maptest::makeTile(2, 1, 2, TileKind::Object));
        map->setRender(render.get());
        map->setFocusPoint(Vector3(10.0f, 0.0f, 10.0f));
        makeAutoGroups(4);
        for (std::size_t i = 0; i < kProbes.size(); ++i) {
            if (i != missing) roofOver(kProbes[i][0], kProbes[i][1]);
        }
        frame();
        EXPECT_EQ(map->getGroupState(2, true), 0);
        // Three of the four columns carry a roof, and with the room still closed all three are
        // drawn.
        EXPECT_EQ(render->count(RecordingRender::Call::Tile), 3) << "the roofs are drawn";
        // The render is shared by all rounds, so its log has to be emptied or the next count would
        // start at 3.
        render->clearLog();
    }
}

TEST_F(RoofPoppingTest, probingStopsAtTheFirstColumnWithoutARoof) {
    // Every search takes one stamp. With nothing drawn (so no shadow rays)
    // and no entities, a frame's stamps beyond the first probe's count the
    // further probes.
    render->setViewAtOrigin(Rect(50000, 50000, 50100, 50100));
    auto stampsOfAFrame = [this] {
        const std::int32_t before = MapSearch::currentStamp();
        preRender();
        return MapSearch::currentStamp() - before;
    };
    // No roof exists yet, so the first probe fails and ends the search. This count is the baseline
    // for a single probe plus whatever else the frame searches.
    const std::int32_t oneProbe = stampsOfAFrame();

    MapObjectCore* second = roofOver(kProbes[1][0], kProbes[1][1]);
    roofOver(kProbes[2][0], kProbes[2][1]);
    roofOver(kProbes[3][0], kProbes[3][1]);
    // Three roofs are in place but the first column has none, so the count must not rise: the
    // later columns are not looked at.
    EXPECT_EQ(stampsOfAFrame(), oneProbe) << "the first column is empty";

    roofOver(kProbes[0][0], kProbes[0][1]);
    // removeTiles is given copies that describe the tiles to take out, hence the dereference. The
    // pointer is not used again afterwards.
    map->removeTiles(std::vector<MapObjectCore>{*second});
    EXPECT_EQ(stampsOfAFrame(), oneProbe + 1) << "the second column is empty";
}

TEST_F(RoofPoppingTest, onlyTilesStrictlyBetweenFourAboveTheFocusAndTheCeilingCount) {
    // At focus height + 4 a tile is no roof.
    for (const auto& p : kProbes) roofOver(p[0], p[1], 4);
    frame();
    EXPECT_EQ(map->getGroupState(2, true), 0);
}

TEST_F(RoofPoppingTest, theFirstProbesLowestRoofDecidesTheRoom) {
    std::vector<MapObjectCore*> low;
    for (const auto& p : kProbes) low.push_back(roofOver(p[0], p[1], 10));
    // The first column holds room 3 at height 10 and room 1 at height 20, while the other columns
    // hold room 2. Room 3 popping shows that neither the higher roof nor the other columns choose
    // the room.
    low[0]->autoGroup = 3;
    MapObjectCore* high = roofOver(kProbes[0][0], kProbes[0][1], 20);
    high->autoGroup = 1;
    frame();
    EXPECT_EQ(map->getGroupState(3, true), 1);
    EXPECT_EQ(map->getGroupState(1, true), 0);
}

TEST_F(RoofPoppingTest, aRoofInRoomZeroPopsNothing) {
    // All four columns are covered, so the probes succeed; it is the room number 0 that keeps
    // anything from popping.
    for (const auto& p : kProbes) roofOver(p[0], p[1])->autoGroup = 0;
    frame();
    for (std::uint16_t g = 0; g < 4; ++g) EXPECT_EQ(map->getGroupState(g, true), 0);
}

TEST_F(RoofPoppingTest, theEditorsRoofPoppingSwitchTurnsItOffButTheMarksAreStillSet) {
    MapViewOptions::current().inEditor = true;
    MapDrawOptions::current().viewRoofPopping = false;
    for (const auto& p : kProbes) roofOver(p[0], p[1]);
    frame();
    EXPECT_EQ(map->getGroupState(2, true), 0);
    // The marks do not depend on popping, and occlusion culling relies on them: a marked, closed
    // room hides the tiles that name it.
    for (std::uint16_t g = 0; g < 4; ++g) EXPECT_EQ(map->getGroupMark(g), 1);
}

TEST_F(RoofPoppingTest, aTileThatNeverPopsStaysDrawnWhileItsRoomIsPopped) {
    for (const auto& p : kProbes) roofOver(p[0], p[1]);
    // Chimney and wall stand away from the probe columns, so they have no part in the decision.
    // They follow the room: popping culls all its tiles except those flagged as exempt.
    MapObjectCore* chimney = tile(kWall, {60, 0, 60}, {66, 6, 61}, TileFlag::kNeverPops);
    chimney->autoGroup = 2;
    MapObjectCore* wall = tile(kWall, {70, 0, 60}, {76, 6, 61});
    wall->autoGroup = 2;
    frame();
    ASSERT_EQ(map->getGroupState(2, true), 1);
    EXPECT_EQ(record(chimney)->culled, 0);
    EXPECT_EQ(record(wall)->culled, 1);
}

// ---- Cone popping -------------------------------------------------------------------

TEST_F(MapDrawTest, aCeilingInFrontOfTheCameraAboveTheFocusPopsItsRoom) {
    makeAutoGroups(3);
    map->setFocusPoint(Vector3(10.0f, 0.0f, 10.0f));  // focus (40, 0, 40)
    struct Case {
        const char* name;
        std::uint16_t tileId;
        Integer3 p;
        Integer3 q;
        bool editor;
        bool pops;
    };
    // r = (y1 - fy) x 1.577; the centre must lie within r of the focus.
    const std::vector<Case> cases = {
        {"near ceiling", kFloor, {30, 10, 30}, {36, 11, 36}, false, true},
        {"in the editor", kFloor, {30, 10, 30}, {36, 11, 36}, true, false},
        {"too low", kFloor, {30, 7, 30}, {36, 8, 36}, false, false},
        {"not in front in x", kFloor, {36, 10, 30}, {42, 11, 36}, false, false},
        {"not in front in z", kFloor, {30, 10, 36}, {36, 11, 42}, false, false},
        {"footprint of 4", kSmall, {30, 10, 30}, {32, 11, 32}, false, false},
        {"out of reach", kFloor, {0, 10, 0}, {6, 11, 6}, false, false},
        {"reach grows with height", kFloor, {0, 40, 0}, {6, 41, 6}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A room popped by the case before would stay so for a while, so its state and pop time
        // are cleared before each case.
        map->resetGroupStates();
        map->autoGroups()[2].popTime = 0;
        MapViewOptions::current().inEditor = c.editor;
        MapObjectCore* ceiling = tile(c.tileId, c.p, c.q);
        ceiling->autoGroup = 2;
        preRender();
        EXPECT_EQ(map->getGroupState(2, true), c.pops ? 1 : 0);
        EXPECT_EQ(record(ceiling)->culled, c.pops ? 1 : 0);
        // The ceiling is taken out again, so that each case has exactly one candidate.
        std::vector<MapObjectCore> list{*ceiling};
        map->removeTiles(list);
    }
}

TEST_F(MapDrawTest, aConePoppedRoomSurvivesTheNextFramesStateUpdate) {
    makeAutoGroups(3);
    map->setFocusPoint(Vector3(10.0f, 0.0f, 10.0f));
    MapObjectCore* ceiling = tile(kFloor, {30, 10, 30}, {36, 11, 36});
    ceiling->autoGroup = 2;
    preRender();
    ASSERT_EQ(map->getGroupState(2, true), 1);
    // Long after the pop time: the roof step of the next frame still keeps
    // the room, whose key names that frame.
    world.now += 100000;
    // The focus is now map (-4000, 0, -4000), so the ceiling is no longer in front of it and
    // cannot pop the room afresh. If the room is still popped, that is left over from the last
    // frame.
    map->setFocusPoint(Vector3(-1000.0f, 0.0f, -1000.0f));
    preRender();
    EXPECT_EQ(map->getGroupState(2, true), 1);
    world.now += 100000;
    preRender();
    // No frame has renewed the key since, and the pop time is long past, so the room closes.
    EXPECT_EQ(map->getGroupState(2, true), 0);
}

// ---- Entity visibility and fades -----------------------------------------------------

class FadeTest : public MapDrawTest {
protected:
    /// The fade the entity was drawn with at the last render, or -1 when it was not drawn.
    float drawnFade(const DrawEntity* e) const {
        // The marker has to lie outside the range of fades, because an entity can be drawn with a
        // fade of exactly 0 in the frame where it reaches 0.
        float fade = -1.0f;
        for (const auto& entry : render->log()) {
            if (entry.call == RecordingRender::Call::Entity && entry.object == e) fade = entry.entity.fade;
        }
        return fade;
    }
    // Runs one whole frame at the given clock time with a viewer, without whom the World is not
    // asked. The log is emptied first, so drawnFade sees this frame alone.
    void frameAt(std::uint64_t ms, bool visible, DrawEntity* e) {
        world.now = ms;
        world.visibility = [visible](EntityHandle) { return visible ? 1 : 0; };
        render->clearLog();
        frame(someViewer());
        (void)e;
    }
};

TEST_F(FadeTest, withoutAViewerEveryEntityIsVisibleAtFullFadeAtOnce) {
    // The World would answer that nothing is visible. The entity is drawn all the same, because
    // without a viewer the question is not put.
    world.visibility = [](EntityHandle) { return 0; };
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frame();
    EXPECT_EQ(world.visibilityQueries, 0);
    EXPECT_FLOAT_EQ(drawnFade(e), 1.0f);
    EXPECT_NE(e->mapFlags & MapObject::kVisible, 0);
}

TEST_F(FadeTest, aSeenEntityFadesOutByTheElapsedSecondsAndSnapsToZero) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frameAt(1000, true, e);
    EXPECT_FLOAT_EQ(drawnFade(e), 1.0f);  // first sight: no fade-in

    // A full fade takes one second: 875 ms after full fade leaves 1 - 0.875 = 0.125.
    frameAt(1875, false, e);
    EXPECT_FLOAT_EQ(drawnFade(e), 0.125f);
    EXPECT_NE(e->mapFlags & MapObject::kVisible, 0) << "still fading";

    // 0.125 - 0.1 is at most 0.05: it snaps to 0, and the entity is drawn no more.
    frameAt(1975, false, e);
    EXPECT_EQ(record(e)->fade, 0.0f);
    EXPECT_FLOAT_EQ(drawnFade(e), 0.0f);
    // The frame that reaches 0 still draws the entity. This next one finds it unseen at fade 0,
    // drops the visible flag and culls it.
    frameAt(2075, false, e);
    EXPECT_EQ(drawnFade(e), -1.0f);
    EXPECT_EQ(e->mapFlags & MapObject::kVisible, 0);
    EXPECT_EQ(record(e)->culled, 1);

    // Seen again: it fades in by the elapsed time, up to 1.
    frameAt(2325, true, e);
    EXPECT_FLOAT_EQ(drawnFade(e), 0.25f);
    frameAt(2330, true, e);
    EXPECT_NEAR(drawnFade(e), 0.255f, 1e-4f);
    frameAt(4000, true, e);
    EXPECT_FLOAT_EQ(drawnFade(e), 1.0f);
}

TEST_F(FadeTest, anEntityUnseenAtFirstSightStartsAtZeroAndIsNotDrawn) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    frameAt(1000, false, e);
    // The first record takes its fade straight from the answer, 0 here, so an entity hidden from
    // the start does not flash up and fade away.
    EXPECT_EQ(record(e)->fade, 0.0f);
    EXPECT_EQ(drawnFade(e), -1.0f);
}

TEST_F(FadeTest, anEntityRevealedOnFirstSightCountsAsVisibleFromThenOnWithoutAskingTheWorld) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13}, Rect(-5, -5, 5, 5), MapObject::kRevealOnFirstSight);
    frameAt(1000, false, e);
    EXPECT_EQ(drawnFade(e), -1.0f);
    EXPECT_NE(e->mapFlags & MapObject::kRevealOnFirstSight, 0);

    // Seen at the second level only: still hidden.
    world.visibility = [](EntityHandle) { return 2; };
    world.now = 1100;
    frame(someViewer());
    EXPECT_NE(e->mapFlags & MapObject::kRevealOnFirstSight, 0);
    EXPECT_EQ(e->mapFlags & MapObject::kVisible, 0);

    frameAt(1200, true, e);
    // The first sight swaps one flag for the other. From here on the entity's own flag decides,
    // which is why the World's later answers no longer count.
    EXPECT_EQ(e->mapFlags & MapObject::kRevealOnFirstSight, 0);
    EXPECT_NE(e->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0);
    EXPECT_GT(drawnFade(e), 0.0f);

    // It fades in to 1 and stays there though the World no longer sees it.
    frameAt(1500, false, e);
    frameAt(3000, false, e);
    // The count is taken before the last frame and compared after it, so it shows that this frame
    // put no question at all.
    const std::int32_t queries = world.visibilityQueries;
    frameAt(4000, false, e);
    EXPECT_FLOAT_EQ(drawnFade(e), 1.0f);
    EXPECT_EQ(world.visibilityQueries, queries);
}

TEST_F(FadeTest, theSecondVisibilityLevelIsMarkedOnTheEntityAndHandedToItsDrawing) {
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    world.visibility = [](EntityHandle) { return 2; };
    frame(someViewer());
    EXPECT_NE(e->mapFlags & MapObject::kSeenAtLevel2, 0);
    ASSERT_EQ(render->count(RecordingRender::Call::Entity), 1);
    for (const auto& entry : render->log()) {
        if (entry.call == RecordingRender::Call::Entity) {
            EXPECT_EQ(entry.entity.seenAtLevel2, 1);
        }
    }

    frameAt(1100, true, e);
    // The flag follows the answer of each frame. A plain 1 takes it off again, so it is not a
    // lasting mark like the one for revealed entities.
    EXPECT_EQ(e->mapFlags & MapObject::kSeenAtLevel2, 0);
}

TEST_F(FadeTest, theWorldIsAskedWithTheEntitysTableIndexAndTheViewersIndexMarksOwnEntities) {
    DrawEntity* mine = entity({12, 1, 12}, {13, 3, 13});
    DrawEntity* theirs = entity({22, 1, 12}, {23, 3, 13});
    mine->playerIndex = 1;
    theirs->playerIndex = 2;
    std::vector<std::int32_t> asked;
    world.visibility = [&asked](EntityHandle h) {
        asked.push_back(h.index);
        return 1;
    };
    frame(someViewer());
    // Sorting leaves the order of the questions open. What counts is that each entity is asked
    // about exactly once, by the index its tileId holds.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::int32_t>{mine->tileId, theirs->tileId}));
    EXPECT_EQ(record(mine)->ownEntity, 1);
    EXPECT_EQ(record(theirs)->ownEntity, 0);
}

TEST_F(FadeTest, inTheEditorEveryEntityIsFullyVisible) {
    editor.mainWindow = true;
    world.visibility = [](EntityHandle) { return 0; };
    // The entity starts with the level 2 flag set, to show that the editor clears a stale one
    // although it never asks the World.
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13}, Rect(-5, -5, 5, 5), MapObject::kSeenAtLevel2);
    frame(someViewer());
    EXPECT_FLOAT_EQ(drawnFade(e), 1.0f);
    EXPECT_EQ(e->mapFlags & MapObject::kSeenAtLevel2, 0);
    EXPECT_EQ(world.visibilityQueries, 0);
}

// ---- Pick point -----------------------------------------------------------------------

class PickTest : public MapDrawTest {
protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        // A tile whose record spans (left, top) to (left + 16, top + 16).
        target = tile(kWall, {20, 0, 10}, {26, 6, 11});
        box = target->screenRect;
        render->setTileAlpha([this](std::uint16_t id, Point p) {
            alphaAsked.emplace_back(id, p);
            return alpha;
        });
    }
    // A 1 by 1 rectangle acts as a point, for which the image or the hit test is consulted; a
    // larger one picks by overlap. The pick list is filled by the pre-render, so the helper has to
    // run one.
    void pickAt(Point p) {
        map->setViewRect(Rect(p.x, p.y, p.x + 1, p.y + 1));
        preRender();
    }

    MapObjectCore* target = nullptr;
    Rect box;
    float alpha = 1.0f;
    std::vector<std::pair<std::uint16_t, Point>> alphaAsked;
};

TEST_F(PickTest, aPointPicksATileWhereItsImageIsOpaqueEnough) {
    struct Case {
        const char* name;
        Point offset;  // from the record's top-left
        float alpha;
        bool picked;
    };
    const std::vector<Case> cases = {
        {"top-left corner", {0, 0}, 1.0f, true}, {"inside", {5, 7}, 0.31f, true},
        {"alpha 0.3", {5, 7}, 0.3f, false},      {"right edge", {16, 7}, 1.0f, false},
        {"bottom edge", {5, 16}, 1.0f, false},   {"last pixel", {15, 15}, 1.0f, true},
        {"left of it", {-1, 7}, 1.0f, false},
    };
    // The record's rectangle includes its left and top edges but not the right and bottom: offset
    // 15 is in, 16 is out. The alpha must be above 0.3, so 0.31 picks and 0.3 does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alpha = c.alpha;
        alphaAsked.clear();
        pickAt(Point(box.left + c.offset.x, box.top + c.offset.y));
        EXPECT_EQ(map->getDrawnObjectCount(), c.picked ? 1 : 0);
        if (c.picked) {
            EXPECT_EQ(map->getDrawnObject(0), target);
        }
        // Points outside the rectangle may be turned away before the image is consulted. If it is
        // consulted, the point must be given relative to the record's corner, not to the screen.
        if (!alphaAsked.empty()) {
            EXPECT_EQ(alphaAsked.front().first, kWall);
            EXPECT_EQ(alphaAsked.front().second, c.offset);
        }
    }
}

TEST_F(PickTest, aClimbableTileIsPickedWhereverThePointFallsInIt) {
    target->flags |= TileFlag::kClimbable;
    // At alpha 0 an ordinary tile would be missed, so the pick can come from the climbable flag
    // alone.
    alpha = 0.0f;
    pickAt(Point(box.left + 3, box.top + 3));
    EXPECT_EQ(map->getDrawnObjectCount(), 1);
}

TEST_F(PickTest, theViewRectangleAsMadeIsThePointMinusOneThousand) {
    EXPECT_EQ(map->getViewRect(), Rect(-1000, -1000, -1000, -1000));
    // Projected at (0, -60): the record spans (-1000, -1000) to (-990, -990).
    MapObjectCore* under = tile(kWall, {10, 0, 10}, {16, 6, 11}, 0, Rect(-1000, -940, -990, -930));
    preRender();
    // The point lies exactly on the record's top-left corner, which belongs to the rectangle.
    ASSERT_EQ(map->getDrawnObjectCount(), 1);
    EXPECT_EQ(map->getDrawnObject(0), under);
}

TEST_F(PickTest, aSmallEntityIsPickedByItsRectangleALargeOneByItsHitTest) {
    // The two sizes sit on either side of the limit: an area of 225 is picked by rectangle, 256
    // goes to the entity's own hit test.
    DrawEntity* small = entity({40, 0, 40}, {41, 1, 41}, Rect(-7, -8, 8, 7));  // 15 x 15 = 225
    DrawEntity* large = entity({60, 0, 40}, {61, 1, 41}, Rect(-8, -8, 8, 8));  // 16 x 16
    preRender();
    const Rect smallRect = record(small)->screenRect;
    const Rect largeRect = record(large)->screenRect;

    pickAt(Point(smallRect.left + 1, smallRect.top + 2));
    ASSERT_EQ(map->getDrawnObjectCount(), 1);
    EXPECT_EQ(map->getDrawnObject(0), small);
    // An empty list shows that the small entity's hit test was not called.
    EXPECT_TRUE(small->hitPoints.empty());

    large->alpha = 0.3f;
    pickAt(Point(largeRect.left + 4, largeRect.top + 5));
    EXPECT_EQ(map->getDrawnObjectCount(), 0);
    ASSERT_FALSE(large->hitPoints.empty());
    // The hit test receives the point relative to the entity's rectangle: 4 across and 5 down.
    EXPECT_EQ(large->hitPoints.back(), Point(4, 5));
    large->alpha = 0.5f;
    pickAt(Point(largeRect.left + 4, largeRect.top + 5));
    EXPECT_EQ(map->getDrawnObjectCount(), 1);
}

TEST_F(PickTest, aRectanglePicksEveryObjectItOverlapsInDrawingOrder) {
    MapObjectCore* back = tile(kWall, {40, 0, 40}, {46, 6, 41});
    preRender();
    const Rect far = record(back)->screenRect;

    // Touching edges do not overlap.
    map->setViewRect(Rect(box.right, box.bottom, box.right + 50, box.bottom + 50));
    preRender();
    EXPECT_EQ(map->getDrawnObjectCount(), 0);

    // The smallest rectangle around both records is bound to overlap each of them.
    map->setViewRect(Rect(std::min(far.left, box.left), std::min(far.top, box.top), std::max(far.right, box.right),
                          std::max(far.bottom, box.bottom)));
    preRender();
    ASSERT_EQ(map->getDrawnObjectCount(), 2);
    // Back to front: the top-most object is the last; an index past the end answers it.
    EXPECT_EQ(map->getDrawnObject(0), back);
    EXPECT_EQ(map->getDrawnObject(1), target);
    // An index that is too large is held at the last object, here 1, while a negative one gives
    // null.
    EXPECT_EQ(map->getDrawnObject(7), target);
    EXPECT_EQ(map->getDrawnObject(-1), nullptr);
}

TEST_F(PickTest, aRevealedTileOrAHiddenGraphicIsNotPicked) {
    MapViewOptions::current().inEditor = true;
    MapDrawOptions::current().viewGraphic = false;
    // The point is well inside the target and the image is opaque there, so only the switched-off
    // graphic can keep the tile from being picked.
    pickAt(Point(box.left + 3, box.top + 3));
    EXPECT_EQ(map->getDrawnObjectCount(), 0);
}

// ---- Dirty region ---------------------------------------------------------------------

class DirtyRegionTest : public MapDrawTest {
protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        // A 200 x 100 view with its top-left at screen (-100, -150).
        render->setViewAtOrigin(Rect(-100, -150, 100, -50));
    }
};

TEST_F(DirtyRegionTest, aNewTileIsInvalidatedOnceClippedToTheView) {
    // A tile at (20, 0, 10) projects to (60, -90).
    MapObjectCore* straddling = tile(kWall, {20, 0, 10}, {26, 6, 11}, 0, Rect(-8, -8, 60, 8));
    preRender();
    // The offsets are added to the projected point: 60 - 8 = 52 and 60 + 60 = 120 across, -90 - 8
    // = -98 and -90 + 8 = -82 down. Shifted by 100, the right edge would be 220, so the view cuts
    // it at 200.
    ASSERT_EQ(record(straddling)->screenRect, Rect(52, -98, 120, -82));
    // Shifted by the draw offset (100, 150) and clipped to (0, 0, 200, 100).
    EXPECT_EQ(map->dirtyRects().rects(), (std::vector<Rect>{Rect(152, 52, 200, 68)}));
}

TEST_F(DirtyRegionTest, anUnchangedObjectIsNotInvalidatedAgain) {
    tile(kWall, {20, 0, 10}, {26, 6, 11}, 0, Rect(-8, -8, 60, 8));
    preRender();
    // The first pre-render marks the new tile, so that has to be cleared before checking that the
    // second adds nothing.
    map->dirtyRects().clear();
    preRender();
    EXPECT_TRUE(map->dirtyRects().empty());
}

TEST_F(DirtyRegionTest, aViewOfNoSizeInvalidatesNothing) {
    DrawEntity* e = entity({20, 0, 10}, {21, 1, 11});
    preRender();
    ASSERT_NE(record(e), nullptr);
    map->dirtyRects().clear();
    render->setViewAtOrigin(Rect(0, 0, 0, 0));
    map->invalidateObject(e);
    EXPECT_TRUE(map->dirtyRects().empty());
}

TEST_F(DirtyRegionTest, invalidatingAnEntityRepaintsItsOldAndNewAreas) {
    render->setViewAtOrigin(Rect(-1000, -1000, 1000, 1000));
    DrawEntity* e = entity({20, 0, 10}, {21, 1, 11});  // projected (60, -90)
    preRender();
    map->dirtyRects().clear();
    const Rect r = record(e)->screenRect;
    ASSERT_EQ(r, Rect(55, -95, 65, -85));

    map->invalidateObject(e);
    // Grown by 20, shifted by the draw offset (1000, 1000).
    const Rect grown(1035, 885, 1085, 935);
    EXPECT_EQ(map->dirtyRects().rects(), (std::vector<Rect>{grown}));
    // The remembered area is already grown by 20 but not yet shifted: 55 - 20 = 35 and -95 - 20 =
    // -115. The draw offset is added when the area is marked dirty.
    EXPECT_EQ(record(e)->previousScreenRect, Rect(35, -115, 85, -65));

    // Moved: the old area and the new one.
    map->dirtyRects().clear();
    // The record is moved by 100 directly, without moving the entity, so that just the handling of
    // the old and new areas is tested.
    record(e)->screenRect = Rect(155, -95, 165, -85);
    map->invalidateObject(e);
    EXPECT_EQ(map->dirtyRects().rects(), (std::vector<Rect>{grown, Rect(1135, 885, 1185, 935)}));

    // Unlinked: only the old area, and nothing is remembered.
    map->dirtyRects().clear();
    // The record is still there after the unlinking, and its remembered area is needed to wipe the
    // entity off the screen. Once used it is emptied, so a second call has nothing left to mark.
    map->removeObject(e);
    map->invalidateObject(e);
    EXPECT_EQ(map->dirtyRects().rects(), (std::vector<Rect>{Rect(1135, 885, 1185, 935)}));
    EXPECT_EQ(record(e)->previousScreenRect, Rect());
    map->dirtyRects().clear();
    map->invalidateObject(e);
    EXPECT_TRUE(map->dirtyRects().empty());
}

TEST_F(DirtyRegionTest, anEntityWithoutARecordIsNotInvalidated) {
    DrawEntity* e = entity({20, 0, 10}, {21, 1, 11});
    // No pre-render has run, so the entity has no record and no known place on screen. A null
    // object is accepted too.
    map->invalidateObject(e);
    map->invalidateObject(nullptr);
    EXPECT_TRUE(map->dirtyRects().empty());
}

TEST_F(DirtyRegionTest, anEntityThatChangedInTheLastWorldTickIsInvalidatedByThePreRender) {
    render->setViewAtOrigin(Rect(-1000, -1000, 1000, 1000));
    DrawEntity* e = entity({20, 0, 10}, {21, 1, 11});
    preRender();
    map->dirtyRects().clear();
    world.tick = 5;
    // The stamp equals the World's tick, which marks the entity as changed although it has not
    // moved. Its area is grown by 20 and shifted as in invalidateObject.
    e->changeStamp = 5;
    preRender();
    EXPECT_EQ(map->dirtyRects().rects(), (std::vector<Rect>{Rect(1035, 885, 1085, 935)}));
}

TEST_F(DirtyRegionTest, scrollingMovesEveryDirtyRectangle) {
    map->dirtyRects().addRect(Rect(0, 0, 10, 10));
    map->dirtyRects().addRect(Rect(15, 6, 17, 8));
    // Each rectangle moves as a whole and is not clipped: the first one ends up with its top at
    // -2.
    map->scrollDirtyRegion(3, -2);
    EXPECT_EQ(map->dirtyRects().rects(), (std::vector<Rect>{Rect(3, -2, 13, 8), Rect(18, 4, 20, 6)}));
}

// ---- Animation step -------------------------------------------------------------------

TEST_F(MapDrawTest, theAnimationStepAdvancesAtMostOncePerRenderAnd166MillisecondsApart) {
    struct Step {
        std::uint64_t now;
        int renders;
        std::int32_t step;
    };
    const std::vector<Step> steps = {
        {1000, 1, 1},  // the first render always steps: the deadline starts at 0
        {1000, 2, 1},  // at most one step per pre-render's clock
        {1166, 1, 1},  // not past the deadline 1166
        {1167, 1, 2}, {1200, 1, 2}, {1334, 1, 3},
    };
    // The step at 1000 sets the next deadline to 1000 + 166 = 1166, which the clock must pass, not
    // merely reach. At 1334 another 167 ms have gone by since the step at 1167, so a third is due.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        world.now = s.now;
        preRender();
        for (int i = 0; i < s.renders; ++i) renderPass();
        EXPECT_EQ(map->getAnimationStep(), s.step);
    }
    // The clock stays at 1334, so this frame takes no further step and the tile is drawn with step
    // 3.
    render->clearLog();
    tile(kFloor, {10, 0, 10}, {16, 1, 16});
    map->setListsChanged(true);
    frame();
    ASSERT_EQ(render->count(RecordingRender::Call::Tile), 1);
    EXPECT_EQ(render->log()[0].tile.animationStep, 3);
}

TEST_F(MapDrawTest, anAnimatedTileIsRepaintedOnlyWhenTheAnimationStepIsDue) {
    render->setViewAtOrigin(Rect(-1000, -1000, 1000, 1000));
    tile(kFloor, {10, 0, 10}, {16, 1, 16}, TileFlag::kAnimated);
    tile(kFloor, {30, 0, 10}, {36, 1, 16});
    // This first frame also marks both new tiles dirty; the loop clears that before its first
    // case.
    frame();  // at 1000: deadline 1166
    struct Case {
        std::uint64_t now;
        std::size_t dirty;
    };
    // A step makes one rectangle dirty, not two, because the plain tile is not repainted. The
    // pre-render has to mark the tile in the same frame whose render advances the step.
    for (const Case& c : std::vector<Case>{{1100, 0}, {1166, 0}, {1167, 1}, {1200, 0}, {1400, 1}}) {
        SCOPED_TRACE(c.now);
        map->dirtyRects().clear();
        world.now = c.now;
        frame();
        EXPECT_EQ(map->dirtyRects().count(), c.dirty);
    }
}

// ---- Focus ------------------------------------------------------------------------------

TEST_F(MapDrawTest, thePreRenderPublishesTheFocusInMapUnitsAndOnScreen) {
    map->setFocusPoint(Vector3(10.9f, -0.9f, 2.5f));
    preRender();
    const MapRenderState& s = *map->renderState();
    // The conversion multiplies by 4 and cuts towards zero: 43.6 gives 43, and -3.6 gives -3,
    // where rounding down would give -4.
    EXPECT_EQ(s.focus, (std::array<std::int32_t, 3>{43, -3, 10}));
    EXPECT_EQ(s.focusScreenPoint, map->projection().worldToScreen(Vector3(10.9f, -0.9f, 2.5f)));
    EXPECT_EQ(Render::focusScreenPoint(), s.focusScreenPoint);
}

TEST_F(MapDrawTest, aChangedLightDirectionRelightsEverythingOnce) {
    preRender();
    // The reference stays good throughout, since the state is not rebuilt here, and so shows the
    // values each pre-render leaves behind.
    const MapRenderState& s = *map->renderState();
    EXPECT_EQ(s.directionChanged, 1);  // from (0, 0, 0) to the map's
    preRender();
    // The flag compares with the direction of the previous pre-render, so it drops as soon as a
    // frame passes without a change.
    EXPECT_EQ(s.directionChanged, 0);
    map->setLightDirection(Vector3(0.0f, -1.0f, 0.0f));
    preRender();
    EXPECT_EQ(s.directionChanged, 1);
    EXPECT_EQ(s.relight, 0) << "cleared at the end of the pre-render";
}

TEST_F(MapDrawTest, unboundEntitiesAreDrawnWhenTheirRectangleMeetsTheView) {
    // The test owns this entity and the map merely links it, so it has to be unlinked at the end,
    // before the pointer destroys it.
    auto e = std::make_unique<DrawEntity>(Integer3{20, 0, 10}, Integer3{21, 1, 11}, Rect(-5, -5, 5, 5));
    e->mapFlags = MapObject::kUnbound;
    map->moveObject(e.get(), e->box());
    frame();
    EXPECT_EQ(render->count(RecordingRender::Call::Entity), 1);

    render->clearLog();
    // The view starts one pixel past the entity's right edge at 65, so they just fail to meet.
    render->setViewAtOrigin(Rect(66, -200, 200, 0));  // the entity spans x 55 to 65
    frame();
    EXPECT_EQ(render->count(RecordingRender::Call::Entity), 0);
    map->removeObject(e.get());
}

// ---- Scrolling --------------------------------------------------------------------

TEST_F(MapDrawTest, shiftedScreenRectsAreWhatThePreRenderAtTheNewOriginComputes) {
    MapObjectCore* a = tile(kFloor, {10, 0, 10}, {16, 1, 16});
    DrawEntity* e = entity({12, 1, 12}, {13, 3, 13});
    map->projection().setOrigin(Vector3(3.0f, 0.0f, 3.0f));
    preRender();
    const Point before(map->projection().offsetX(), map->projection().offsetY());
    map->projection().setOrigin(Vector3(5.5f, 0.0f, 2.0f));
    const Point delta(map->projection().offsetX() - before.x, map->projection().offsetY() - before.y);
    // With no movement the shifted and the computed rectangles would agree trivially, so the test
    // insists on a real offset.
    ASSERT_NE(delta, Point(0, 0));
    // This is a copy, so it keeps the region as it was before the shift.
    const Region dirty = map->dirtyRects();

    map->shiftScreenRects(delta);
    const Rect shiftedTile = record(a)->screenRect;
    const Rect shiftedEntity = record(e)->screenRect;
    EXPECT_EQ(map->dirtyRects().rects(), dirty.rects()) << "the dirty region is scrollDirtyRegion's";

    // The pre-render works the rectangles out from the new origin. They must match the shifted
    // ones exactly, or objects would jump by a pixel after scrolling.
    preRender();
    EXPECT_EQ(record(a)->screenRect, shiftedTile);
    EXPECT_EQ(record(e)->screenRect, shiftedEntity);
}

TEST_F(MapDrawTest, takingTheRenderAwayAlsoDropsTheDrawingStatesReference) {
    tile(kFloor, {10, 0, 10}, {16, 1, 16});
    frame();
    const std::int32_t held = render->refCount();
    // The map and its drawing state each let go of the render here. If the state kept its
    // reference, the count would stay above 1 and the render would live too long.
    map->setRender(nullptr);
    // The test's own reference is all that is left: the render can go before the display.
    EXPECT_EQ(render->refCount(), 1) << "held " << held << " before";
}

}  // namespace
}  // namespace mapdraw
