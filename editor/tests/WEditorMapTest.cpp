/*
 * Drives the map view with mouse events sent through the window manager and checks what they do to
 * the world, the selection, the undo stack and the dirty region. Helpers turn map positions into
 * view points and back, so a test can name the cell it clicks and compare it with what was placed.
 * Selection tests fill the map's list of drawn objects by hand, because the view looks there for
 * what lies under the cursor. Undo names and step counts serve as evidence of which operation ran,
 * or that none did.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Options.h"
#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/map/MapManager.h"
#include "game/entity/actor/Actor.h"
#include "game/world/World.h"

namespace {

using editortest::EditorSceneTest;

class MapViewTest : public EditorSceneTest {
protected:
    WEditorMap* view() const { return frame->mapView(); }
    /// The view's point over a map position at the view centre's height.
    Point pointOver(std::int32_t x, std::int32_t z) const {
        // World units are a quarter as fine as map units, so a centre height of 32.0 becomes 128.
        // Using the centre's height makes the point fall back on the same x and z when the view
        // turns it into a map position.
        const std::int32_t y = static_cast<std::int32_t>(view()->viewCentre().y * 4.0f);
        return view()->worldToScreen(Integer3(x, y, z));
    }
    Point screen(const Point& at) const {
        const Point origin = view()->screenOrigin();
        return Point(origin.x + at.x, origin.y + at.y);
    }
    void moveTo(const Point& at, std::uint16_t modifiers = 0) {
        const Point s = screen(at);
        MouseMoveEvent event(s.x, s.y, modifiers, 0);
        manager.evtMouseMove(&event);
        flushEvents();
    }
    void pressAt(const Point& at, std::uint8_t button = 1, std::uint16_t modifiers = 0) {
        // The move comes first so that the view has its cursor cell for this point before the
        // button goes down.
        moveTo(at, modifiers);
        const Point s = screen(at);
        MousePressEvent event(s.x, s.y, button, modifiers, 0);
        manager.evtMousePress(&event);
        flushEvents();
    }
    // Sends no move, unlike pressAt. A drag has to call moveTo for its end point before the
    // release.
    void releaseAt(const Point& at, std::uint8_t button = 1, std::uint16_t modifiers = 0) {
        const Point s = screen(at);
        MouseReleaseEvent event(s.x, s.y, button, modifiers, 0);
        manager.evtMouseRelease(&event);
        flushEvents();
    }
    /// The cell the cursor over the point is in.
    Integer3 cellAt(const Point& at) const {
        // Only x and z are snapped; y stays as the view gave it.
        Integer3 cell = view()->screenToWorld(at);
        const std::int32_t grid = theWorld->map.getGridSnap();
        cell.x = WEditorMap::snapToGrid(cell.x, grid);
        cell.z = WEditorMap::snapToGrid(cell.z, grid);
        return cell;
    }
    static void useTileSet(const std::vector<std::uint16_t>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) editorstate::tilePlacementSet[i] = ids[i];
        // The last index is inclusive: three ids give 2, and an empty list would give -1. Nothing
        // here checks the list against the size of the placement array.
        editorstate::tilePlacementLast = static_cast<std::int32_t>(ids.size()) - 1;
        editorstate::tilePlacementCurrent = 0;
    }
    static std::vector<MapObjectCore> allTiles() {
        std::vector<MapObjectCore> tiles;
        theWorld->map.collectTiles(tiles);
        return tiles;
    }
    // Boxes that only touch do not overlap: spans 0 to 4 and 4 to 8 fail the test 4 < 4, so
    // neighbouring tiles may share a face.
    static bool overlap(const MapObjectCore& a, const MapObjectCore& b) {
        return a.position.x < b.farCorner.x && b.position.x < a.farCorner.x && a.position.y < b.farCorner.y &&
               b.position.y < a.farCorner.y && a.position.z < b.farCorner.z && b.position.z < a.farCorner.z;
    }
    /// Whether the window manager will repaint any part of the map view.
    bool viewIsDirty() const {
        const Point origin = view()->screenOrigin();
        const Rect area(origin.x, origin.y, origin.x + view()->width(), origin.y + view()->height());
        // The dirty rectangles are compared in screen coordinates, and one that merely touches the
        // view's edge does not count.
        for (const Rect& r : manager.dirtyRegion().rects()) {
            if (r.left < area.right && area.left < r.right && r.top < area.bottom && area.top < r.bottom) return true;
        }
        return false;
    }
    /// A point well inside the view where nothing else is.
    Point middle() const { return Point(view()->width() / 2, view()->height() / 2); }
};

TEST(EditorMapSnapTest, snapsToTheNearestMultipleHalvesAwayFromZeroAndNotAtGrid99) {
    struct Case {
        std::int32_t grid, value, snapped;
    };
    // 6 is halfway between 4 and 8 and goes to 8, and -6 goes to -8. Adding half a step and
    // rounding down would give -4 for -6, so the negative cases guard the symmetry. At grid 99
    // values come back unchanged.
    const Case cases[] = {{4, 6, 8}, {4, 5, 4}, {4, -5, -4}, {4, 0, 0}, {4, -6, -8}, {99, 6, 6}, {99, -5, -5}};
    for (const Case& c : cases)
        EXPECT_EQ(WEditorMap::snapToGrid(c.value, c.grid), c.snapped) << c.grid << " " << c.value;
}

TEST_F(MapViewTest, tileModeRightPressStepsTheSetAndLeftPressPlacesThenPicksAtRandom) {
    theWorld->map.setGridSnap(4);
    useTileSet({wall, floor, wall});
    const Point at = middle();
    // The set has indices 0 to 2, so the third step wraps back to the first tile.
    for (const std::int32_t expected : {1, 2, 0}) {
        pressAt(at, 2);
        releaseAt(at, 2);
        EXPECT_EQ(editorstate::tilePlacementCurrent, expected);
    }
    EXPECT_EQ(frame->undoManager.stepCount(), 0) << "a right press places nothing";
    EXPECT_TRUE(allTiles().empty());
    EXPECT_EQ(dialogtest::text(frame->infoText()->text()), "wall.til");

    view()->random.seed = 77;
    Random expected(77);
    // Repeats the view's own draw from the same seed: a number from 0 to the last index, plus a
    // half, cut to a whole one, so 1.4 gives 1 and 1.6 gives 2. It matches only while the
    // placement takes the first number after seeding.
    const auto choice = static_cast<std::int32_t>(expected.range(0.0f, 2.0f) + 0.5f);
    pressAt(at);
    releaseAt(at);
    EXPECT_EQ(frame->undoManager.undoName(), "Place Tile");
    const std::vector<MapObjectCore> tiles = allTiles();
    ASSERT_EQ(tiles.size(), 1u);
    // The tile placed is the one that was current at the press; the random choice applies to the
    // next click.
    EXPECT_EQ(tiles[0].tileId, wall);
    EXPECT_EQ(tiles[0].position, cellAt(at));
    EXPECT_EQ(editorstate::tilePlacementCurrent, choice);

    // Clicks one after another each place one tile: a release leaves a one-cell box.
    const Integer3 cell = cellAt(at);
    // Offsets of 8 and 16 stay on the grid of 4 and leave room for either tile of the set, the
    // floor being 6 wide, so whichever one was picked at random cannot run into its neighbour.
    for (const std::int32_t dx : {8, 16}) {
        pressAt(pointOver(cell.x + dx, cell.z));
        releaseAt(pointOver(cell.x + dx, cell.z));
    }
    EXPECT_EQ(allTiles().size(), 3u);
    EXPECT_EQ(frame->undoManager.undoName(), "Place Tile");
}

TEST_F(MapViewTest, singleClickPlacesNothingAtGrid99OrForAnUnplaceableTile) {
    // A missing file loads as the starter data's "no tile" stand-in; an id
    // beyond the tile table has nothing to load.
    const auto missing = static_cast<std::uint16_t>(theWorld->map.getTileCount() + 5);
    struct Case {
        std::uint16_t grid;
        std::uint16_t tile;
    };
    // The cases share one undo stack, so a count of 0 after each also shows that none before it
    // left a step.
    for (const Case c : {Case{99, wall}, Case{1, missing}, Case{1, 0}}) {
        theWorld->map.setGridSnap(c.grid);
        useTileSet({c.tile});
        pressAt(middle());
        releaseAt(middle());
        EXPECT_EQ(frame->undoManager.stepCount(), 0) << c.grid << " " << c.tile;
    }
}

// The first drag spans 4 by 3 units, under the limit of five, and leaves only the tile from the
// press. The second spans 12, enough for three of the 4-wide walls in a row, and is told apart by
// its plural undo name.
TEST_F(MapViewTest, tileDragPlacesOnlyThePressTileWithinFiveUnitsAndFillsTheBoxBeyond) {
    theWorld->map.setGridSnap(1);
    useTileSet({wall});
    const Point start = middle();
    const Integer3 cell = cellAt(start);
    pressAt(start);
    moveTo(pointOver(cell.x + 4, cell.z + 3));
    releaseAt(pointOver(cell.x + 4, cell.z + 3));
    EXPECT_EQ(allTiles().size(), 1u) << "a small drag adds nothing to the press";

    // One undo has to empty the map, which shows that the small drag added no step of its own.
    frame->undoManager.undo();
    ASSERT_TRUE(allTiles().empty());
    pressAt(start);
    moveTo(pointOver(cell.x + 12, cell.z));
    releaseAt(pointOver(cell.x + 12, cell.z));
    EXPECT_EQ(frame->undoManager.undoName(), "Place Tiles");
    EXPECT_GT(allTiles().size(), 2u);
}

TEST_F(MapViewTest, scatterAtGrid99PlacesNothingOnAPressAndAboutOneTilePer300UnitsOnADrag) {
    theWorld->map.setGridSnap(MapManager::kNoGridSnap);
    useTileSet({wall});
    const Point start = middle();
    const Integer3 cell = cellAt(start);
    // The blocker stands inside the box to be dragged, so the scatter has to work around an
    // existing tile. It also accounts for the count of 1 after the press.
    const std::int32_t blocker = putTile(Integer3(cell.x + 20, cell.y, cell.z + 20));
    pressAt(start);
    EXPECT_EQ(allTiles().size(), 1u) << "no single placement at grid 99";
    const Point end = pointOver(cell.x + 44, cell.z + 44);
    // The end point is projected, so it could fall outside the view, and the drag would then not
    // cover the box that the figures below assume.
    ASSERT_TRUE(Rect(0, 0, view()->width(), view()->height()).contains(end));
    moveTo(end);
    releaseAt(end);

    const std::vector<MapObjectCore> tiles = allTiles();
    // The box's low corner moved one step on with the press, then back by the spacing of 1.
    const std::int64_t area = 44LL * 44LL;
    // One pass per 300 square units, rounded up: 44 * 44 = 1936, and (1936 + 299) / 300 = 7. The
    // upper bound adds one for the blocker, giving 8; the lower bound of 3 leaves room for passes
    // that place nothing.
    const auto passes = static_cast<std::size_t>((area + 299) / 300);
    EXPECT_LE(tiles.size(), passes + 1);
    EXPECT_GE(tiles.size(), passes / 2);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_FALSE(overlap(tiles[i], tiles[j])) << tiles[i].uniqueId << " " << tiles[j].uniqueId;
    }
    EXPECT_NE(findTile(blocker), nullptr);
}

TEST_F(MapViewTest, floorFillLaysTilesBelowTheLastWholeStepAndRefusesNonFloorSets) {
    useTileSet({floor});
    // The floor tile is 6 by 6. A length of 20 holds three whole steps, so tiles start at 0, 6 and
    // 12; one at 18 would reach 24, past the end. The depth of 6 gives the single row at z 0.
    view()->fillFloor(0, 0, 20, 6, 127);
    std::vector<std::int32_t> xs;
    for (const MapObjectCore& tile : allTiles()) {
        EXPECT_EQ(tile.position.z, 0);
        EXPECT_EQ(tile.position.y, 127);
        xs.push_back(tile.position.x);
    }
    // Sorted so that the check does not depend on the order in which the map hands out its tiles.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<std::int32_t>{0, 6, 12}));

    frame->undoManager.undo();
    useTileSet({floor, wall});
    // The answer to the error dialog is set up before the fill, since the title is checked as soon
    // as fillFloor returns.
    then([this] { closeTop(DialogResult::kCancel); });
    view()->fillFloor(0, 0, 20, 6, 127);
    EXPECT_EQ(shownTitles, std::vector<std::string>{"Fill Operation Error"});
    EXPECT_TRUE(allTiles().empty());
}

TEST_F(MapViewTest, selectReleaseWithAltTakesTheWholeHeightWithinTheBox) {
    frame->setMode(SelectMode);
    theWorld->map.setGridSnap(1);
    const Point start = middle();
    const Integer3 cell = cellAt(start);
    // Both tiles lie within the box in x and z but far below and above the cursor's height, so
    // only a selection that ignores height can take them. The third tile is beyond the box by 40
    // units.
    const std::int32_t low = putTile(Integer3(cell.x + 4, 0, cell.z + 4));
    const std::int32_t high = putTile(Integer3(cell.x + 4, 240, cell.z + 4));
    const std::int32_t outside = putTile(Integer3(cell.x + 60, cell.y, cell.z + 60));
    const Point end = pointOver(cell.x + 20, cell.z + 20);
    pressAt(start);
    moveTo(end, WEditorMap::kAlt);
    releaseAt(end, 1, WEditorMap::kAlt);
    EXPECT_EQ(frame->undoManager.undoName(), "Select Tiles");
    const auto selected = [](std::int32_t id) {
        const MapObjectCore* tile = findTile(id);
        return tile != nullptr && (tile->state & MapObjectCore::kStateSelected) != 0;
    };
    EXPECT_TRUE(selected(low));
    EXPECT_TRUE(selected(high));
    EXPECT_FALSE(selected(outside));
}

TEST_F(MapViewTest, visibleCheckClickSelectsTheTopmostDrawnTileShiftAddsAndNoBoxIsDrawn) {
    frame->setMode(SelectMode);
    editorstate::useVisibleCheck = true;
    const std::int32_t first = putTile(Integer3(100, 128, 100));
    const std::int32_t second = putTile(Integer3(200, 128, 200));
    std::vector<MapObjectCore*>& drawn = theWorld->map.drawnObjects();
    // As the last frame drew them under the cursor: the last one on top.
    drawn = {const_cast<MapObjectCore*>(findTile(second)), const_cast<MapObjectCore*>(findTile(first))};
    pressAt(middle());
    releaseAt(middle());
    drawn = {const_cast<MapObjectCore*>(findTile(first)), const_cast<MapObjectCore*>(findTile(second))};
    pressAt(middle(), 1, WEditorMap::kShift);
    releaseAt(middle(), 1, WEditorMap::kShift);
    drawn.clear();
    EXPECT_TRUE((findTile(first)->state & MapObjectCore::kStateSelected) != 0);
    EXPECT_TRUE((findTile(second)->state & MapObjectCore::kStateSelected) != 0);
    EXPECT_FALSE(view()->mouseDown);
}

// ---- Entities ------------------------------------------------------------------------

class MapViewEntityTest : public MapViewTest {
protected:
    /// A standing actor of 2 x 8 x 2 on the floor laid under the test's area.
    static Actor* putActor(const Vector3& at) {
        auto* actor = Entity::createOfClass<Actor>(Actor::classType(), true);
        actor->createChildren();
        actor->uniqueId = MapObjectCore::newUniqueId();
        // The size is given in map units, so the actor takes up 0.5 x 2 x 0.5 in world units. It
        // is set as an offset from the current position, before the actor is placed.
        actor->farCorner = actor->position + Integer3(2, 8, 2);
        actor->placeAtPoint(at);
        actor->updateMapCells();
        return actor;
    }
    void layFloor(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1) {
        // The step of 6 is the floor tile's width, so the tiles join without gaps. Laid at 127,
        // they carry what stands at 128, which is world height 32.0.
        for (std::int32_t x = x0; x < x1; x += 6)
            for (std::int32_t z = z0; z < z1; z += 6) putTile(Integer3(x, 127, z), false, floor);
    }
    void drawnAre(const std::vector<Entity*>& bottomToTop) {
        std::vector<MapObjectCore*>& drawn = theWorld->map.drawnObjects();
        drawn.clear();
        for (Entity* entity : bottomToTop) drawn.push_back(entity);
    }
    // Runs before the base fixture's destructor and also after an ASSERT has left a test early, so
    // the list holds no entity pointers while the base cleans up.
    ~MapViewEntityTest() override { theWorld->map.drawnObjects().clear(); }
};

TEST_F(MapViewEntityTest, pressesOnStackedEntitiesSelectTheUpperThenTheLowerThenTheUpperAgain) {
    frame->setMode(EntityEditMode);
    Entity* lower = putItem(Vector3(30.0f, 32.0f, 30.0f));
    Entity* upper = putItem(Vector3(30.0f, 32.5f, 30.0f));
    // The list is set once for all three presses, so the change from upper to lower and back comes
    // from the view's cycling and not from a new drawing order.
    drawnAre({lower, upper});
    for (Entity* expected : {upper, lower, upper}) {
        pressAt(middle());
        releaseAt(middle());
        ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
        EXPECT_EQ(editorstate::selectedEntities[0], expected->getHandle());
    }
}

TEST_F(MapViewEntityTest, controlOnASelectedEntityStartsADragWithoutSelectingAgain) {
    frame->setMode(EntityEditMode);
    Entity* item = putItem(Vector3(30.0f, 32.0f, 30.0f));
    selectEntities({item});
    // Counted after selectEntities, so that whatever steps the setup made are not put down to the
    // press.
    const std::int32_t steps = frame->undoManager.stepCount();
    drawnAre({item});
    pressAt(middle(), 1, WEditorMap::kControl);
    EXPECT_EQ(frame->undoManager.stepCount(), steps);
    EXPECT_TRUE(view()->dragging);
    releaseAt(middle(), 1, WEditorMap::kControl);
    EXPECT_FALSE(view()->dragging);
}

TEST_F(MapViewEntityTest, aThreeCellDragMovesStepByStepAndAnEntityThatCannotStandStays) {
    frame->setMode(EntityEditMode);
    theWorld->map.setGridSnap(4);
    const Point start = middle();
    const Integer3 cell = cellAt(start);
    layFloor(cell.x - 60, cell.z - 60, cell.x + 60, cell.z + 60);
    // A map unit is 0.25 world units, so one cell of the grid of 4 is a move of exactly 1.0 in the
    // checks below.
    const Vector3 base(static_cast<float>(cell.x) * 0.25f, 32.0f, static_cast<float>(cell.z) * 0.25f);
    Actor* grabbed = putActor(base);
    Actor* other = putActor(base + Vector3(0.0f, 0.0f, 5.0f));
    // A wall where the other one's second step would take it.
    putTile(Integer3(cell.x + 8, 128, cell.z + 18));
    const Vector3 x1(1.0f, 0.0f, 0.0f);
    // Checks the setup itself: the other actor must be free to take its first step and blocked at
    // its second. If the wall or floor were misplaced, the later checks would prove nothing.
    ASSERT_TRUE(other->canStandAt(other->worldPosition() + x1, 1));
    ASSERT_FALSE(other->canStandAt(other->worldPosition() + x1 * 2.0f, 1));
    selectEntities({grabbed, other});
    const std::int32_t before = frame->undoManager.stepCount();
    drawnAre({grabbed});
    // Control on a selected entity starts the drag with the selection kept, so both actors take
    // part although only the grabbed one is in the drawn list.
    pressAt(start, 1, WEditorMap::kControl);
    std::vector<Vector3> grabbedPath{grabbed->worldPosition()};
    for (int step = 1; step <= 3; ++step) {
        moveTo(pointOver(cell.x + 4 * step, cell.z));
        grabbedPath.push_back(grabbed->worldPosition());
    }
    releaseAt(pointOver(cell.x + 12, cell.z));
    // Each cell crossed is an undo step of its own, so three moves add three.
    ASSERT_EQ(frame->undoManager.stepCount(), before + 3);
    EXPECT_EQ(frame->undoManager.undoName(), "Move Entities");
    for (std::size_t step = 1; step <= 3; ++step)
        EXPECT_NEAR(grabbedPath[step].x - grabbedPath[step - 1].x, 1.0f, 0.01f) << step;
    // Held at one step, the other actor has the same blocked place as its next goal in the third
    // move too, so it stays at 1.0 while the grabbed one goes on to 3.0.
    EXPECT_NEAR(other->worldPosition().x, base.x + 1.0f, 0.01f) << "held by the wall from its second step";
    // Each undo takes back one cell, so the path is compared backwards, from entry 2 down to the
    // starting point in entry 0.
    for (int step = 2; step >= 0; --step) {
        frame->undoManager.undo();
        EXPECT_NEAR(grabbed->worldPosition().x, grabbedPath[static_cast<std::size_t>(step)].x, 0.01f);
    }
    EXPECT_NEAR(other->worldPosition().x, base.x, 0.01f);
}

TEST_F(MapViewEntityTest, entityModePressWithAMissingTemplateDoesNothing) {
    frame->setMode(EntityMode);
    editorstate::placementTemplatePath = String("entities/none.ent");
    // The entity table is compared as well as the undo count, so an entity created without an undo
    // step would still be noticed.
    const std::size_t entities = theWorld->table().size();
    pressAt(middle());
    releaseAt(middle());
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
    EXPECT_EQ(theWorld->table().size(), entities);
}

// ---- Moves and redraws ----------------------------------------------------------------

TEST_F(MapViewTest, aMoveWithinTheCellPostsNothingAndInvalidatesNothingWhileANewCellDoes) {
    theWorld->map.setGridSnap(8);
    const Point at = middle();
    moveTo(at);
    // A marker that no cursor update would write: if it survives the move, the text was not
    // touched. It is set before refresh(), which clears the dirty region so that only the next
    // move can mark the view.
    frame->cursorText()->setText(String("none"));
    manager.refresh();
    const Integer3 cell = cellAt(at);
    Point same = at;
    // The projection decides which neighbouring pixel shares the cell, so three are tried. The
    // ASSERT below stops the test if none does, since a move to the same point would prove
    // nothing.
    for (const Point probe : {Point(at.x + 1, at.y), Point(at.x - 1, at.y), Point(at.x, at.y + 1)}) {
        if (cellAt(probe) == cell) same = probe;
    }
    ASSERT_FALSE(same == at) << "no neighbour pixel in the same cell";
    moveTo(same);
    EXPECT_FALSE(viewIsDirty());
    EXPECT_EQ(dialogtest::text(frame->cursorText()->text()), "none");

    // 40 units is five cells of the grid of 8, so the cursor surely lands in another cell.
    const Point away = pointOver(cell.x + 40, cell.z);
    moveTo(away);
    EXPECT_TRUE(viewIsDirty());
    const Integer3 moved = cellAt(away);
    EXPECT_EQ(dialogtest::text(frame->cursorText()->text()),
              "[" + std::to_string(moved.x) + "," + std::to_string(moved.y) + "," + std::to_string(moved.z) + "]");
    EXPECT_EQ(view()->dragBox[0], moved);
}

}  // namespace
