/*
 * Turns mouse input on the map view into editing steps, with the current mode choosing what a
 * press, move or release means. Moves keep the drag box on the cursor's cell, or stretch it while
 * a button is held; presses start a gesture or act at once; releases finish selections and fills.
 * Edits to tiles and entities go out as undo steps through the main editor window. The box
 * corners, last cell and gesture flags are shared by these handlers, so a press has to set them up
 * before the moves and release that read them.
 */
#include "editor/WEditorMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "common/Options.h"
#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/TileOperations.h"
#include "editor/WEditorLevelWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorZoneWindow.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WText.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/Tile.h"
#include "engine/render/Render.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/world/World.h"

int CursorMoveEvent::eventType() {
    // The static makes registration happen once, on the first call; later calls return the same
    // index.
    static const int index = registerEventType("cursor move");
    return index;
}

namespace {

/// The seed of a fresh view: the calendar time stirred once.
std::uint32_t editorMapSeed() { return static_cast<std::uint32_t>(std::time(nullptr)) * 214013u + 2531011u; }

// Looks the map up afresh on each call, so no pointer outlives a change of world. Callers have to
// handle null, which means no world is loaded.
MapManager* editorMapOf() { return theWorld != nullptr ? &theWorld->map : nullptr; }

/// Boxes that share volume on all three axes (far corners exclusive).
bool tileBoxesOverlap(const MapObjectCore& a, const MapObjectCore& b) {
    // Strict comparisons let neighbours touch: boxes spanning 0 to 6 and 6 to 12 on an axis share
    // only a face and do not overlap.
    return a.position.x < b.farCorner.x && b.position.x < a.farCorner.x && a.position.y < b.farCorner.y &&
           b.position.y < a.farCorner.y && a.position.z < b.farCorner.z && b.position.z < a.farCorner.z;
}

}  // namespace

WEditorMap::WEditorMap(WWindow* parent, MapViewer* viewer, const Rect& rect, const EventCallback& onMapEvent)
    : WMapWindow(parent, viewer, rect),
      random(editorMapSeed()),
      hoverTimer(EventCallback(this, &WEditorMap::onHoverTimer)),
      onMapEvent_(onMapEvent) {
    // Registers the event type up front, before this view can post its first cursor move.
    CursorMoveEvent::eventType();
}

// The timer's callback points at this object, so it is stopped before the object goes away.
WEditorMap::~WEditorMap() { hoverTimer.stop(); }

Color WEditorMap::emptyAreaColor() const { return Style::toColor(editorstate::mapBackgroundColor); }

// Drops whatever gesture is under way without running its release handling, so no selection or
// fill results from it.
void WEditorMap::clearGesture() {
    mouseDown = false;
    bandSelecting = false;
    dragging = false;
    // The box stays on the cursor's cell: the floor grid is drawn at its
    // height, and the cursor may not move again before the next frame.
    dragBox[0] = lastCell;
    dragBox[1] = Integer3(lastCell.x + 1, lastCell.y + 1, lastCell.z + 1);
}

// Rounds to the nearest multiple of the grid, with halves going away from zero. With a grid of 6,
// 8 becomes 6, 9 becomes 12 and -9 becomes -12. With snapping off, or a grid of zero or less, the
// value comes back unchanged, which also keeps the division below from dividing by zero.
std::int32_t WEditorMap::snapToGrid(std::int32_t value, std::int32_t grid) {
    if (grid == MapManager::kNoGridSnap || grid <= 0) return value;
    const std::int64_t half = grid / 2;
    // Widened to 64 bits so that adding half a grid cannot overflow near the ends of the 32-bit
    // range.
    const std::int64_t moved = value > 0 ? value + half : value - half;
    return static_cast<std::int32_t>(moved / grid * grid);
}

// The result may be kNoGridSnap, which is a marker and not a distance, so callers that step by the
// grid must test for it first. Without a map the grid is 1.
std::int32_t WEditorMap::gridResolution() const {
    const MapManager* map = editorMapOf();
    return map != nullptr ? map->getGridSnap() : 1;
}

// Snaps x and z only; the height stays as screenToWorld gives it.
Integer3 WEditorMap::snappedCursor(const Point& point) const {
    Integer3 at = screenToWorld(point);
    const std::int32_t grid = gridResolution();
    at.x = snapToGrid(at.x, grid);
    at.z = snapToGrid(at.z, grid);
    return at;
}

bool WEditorMap::mouseOverView() const { return hasState(kHovered); }

// Sorts the corners on each axis, since a drag may run in any direction: x corners 20 and 8 give a
// box from 8 to 20. The stored corners keep their order, because the first one is the anchor of
// the drag.
Box3 WEditorMap::dragBoxArea() const {
    const Integer3& a = dragBox[0];
    const Integer3& b = dragBox[1];
    return Box3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.y, b.y),
                std::max(a.z, b.z));
}

// Takes ownership of the step. With no main editor window there is no undo manager, and the step
// is destroyed without being pushed.
void WEditorMap::pushStep(std::unique_ptr<UndoOperation> step) {
    if (editorstate::editorMain == nullptr) return;
    editorstate::editorMain->undoManager.push(std::move(step));
}

// The clamp keeps a stale choice inside the placement set, and only the low 16 bits of an entry
// are the tile id.
std::uint16_t WEditorMap::currentTileId() {
    const auto index = static_cast<std::size_t>(
        std::clamp<std::int32_t>(editorstate::tilePlacementCurrent, 0, editorstate::kTilePlacementSize - 1));
    return static_cast<std::uint16_t>(editorstate::tilePlacementSet[index] & 0xFFFF);
}

// ---- Moves ---------------------------------------------------------------------------

bool WEditorMap::onMouseMove(const Point& point, std::uint16_t modifiers) {
    (void)modifiers;
    // Each move starts the delay anew and hides the tile info, so the info waits for the pointer
    // to rest.
    hoverTimer.start(kHoverDelayMs, false);
    showTileInfo = false;

    MapManager* map = editorMapOf();
    if (map != nullptr) {
        // The map picks what lies under this one pixel (drawing origin relative).
        Render* render = map->getRender();
        // Without a renderer the offset is zero and the point is used as it is.
        const Point half = render != nullptr ? render->viewOffset() : Point();
        const Point local(point.x - half.x, point.y - half.y);
        map->setViewRect(Rect(local.x, local.y, local.x + 1, local.y + 1));
        const Integer3 at = screenToWorld(point);
        // Positions here count quarters of a world unit: a cell coordinate of 10 is 2.5 in the
        // map's float space.
        map->setFocusPoint(Vector3(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)) *
                           0.25f);
    }

    const Integer3 cell = snappedCursor(point);
    // Pixel moves inside one cell stop here, with no event and no repaint. The pick rectangle
    // above is still updated, as it depends on the pixel and not on the cell.
    if (cell == lastCell) return true;
    lastCell = cell;
    // Taken before the corners change, so that the area the box is leaving can be repainted too.
    const Box3 oldBox = dragBoxArea();
    if (mouseDown) {
        // The pressed corner stays put and the opposite one follows the cursor. Its height comes
        // from the pressed corner, which keeps the box one unit high even if the cursor's height
        // changes.
        dragBox[1] = Integer3(cell.x, dragBox[0].y + 1, cell.z);
    } else {
        // With no button held the whole box travels: its signed span is measured before the first
        // corner moves, then added to the new cell.
        const Integer3 span(dragBox[1].x - dragBox[0].x, dragBox[1].y - dragBox[0].y, dragBox[1].z - dragBox[0].z);
        dragBox[0] = cell;
        dragBox[1] = Integer3(cell.x + span.x, cell.y + span.y, cell.z + span.z);
    }
    CursorMoveEvent event(cell);
    onMapEvent_.post(&event);
    if (mouseOverView()) invalidateAfterMove(point, oldBox);
    return true;
}

// Repaints only what a move can have changed in the current mode: either the old and new box, or a
// fixed patch of pixels round the pointer. Anything newly drawn at the cursor has to fit inside
// that patch, or traces of it stay behind.
void WEditorMap::invalidateAfterMove(const Point& point, const Box3& oldBox) {
    const auto around = [&](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        invalidateRect(Rect(point.x + left, point.y + top, point.x + right, point.y + bottom));
    };
    const auto boxes = [&] {
        invalidateBox(oldBox);
        invalidateBox(dragBoxArea());
    };
    switch (mode) {
        case SelectTiles:
            if (!editorstate::useVisibleCheck) boxes();
            break;
        case PlaceTiles:
            // A box of at most one unit each way is just the cursor, so the patch round the
            // pointer is enough. It reaches 180 pixels up but only 20 down.
            if (std::abs(dragBox[0].x - dragBox[1].x) <= 1 && std::abs(dragBox[0].z - dragBox[1].z) < 2)
                around(-100, -180, 100, 20);
            else
                boxes();
            break;
        case PlaceEntity:
            around(-100, -120, 100, 20);
            break;
        case EditEntities:
            if (bandSelecting)
                boxes();
            else
                around(-100, -100, 100, 100);
            break;
        default:
            break;
    }
}

void WEditorMap::onHoverTimer(Event* event) {
    (void)event;
    // Checked when the timer fires, since the pointer may have left or the option may have been
    // turned off during the delay.
    if (!mouseOverView() || !Options::instance().viewTileInfo) return;
    showTileInfo = true;
    invalidate();
}

void WEditorMap::onMouseLeave() { invalidate(); }

// ---- Presses ---------------------------------------------------------------------------

bool WEditorMap::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    hoverTimer.stop();
    hoverTimer.repeat = 0;
    hoverTimer.period = 0;
    hoverTimer.due = 0;
    showTileInfo = false;
    // Set for each press; the branches that finish their work at once clear it again, so that
    // later moves carry the box along and do not stretch it.
    mouseDown = true;
    switch (mode) {
        case SelectTiles:
            if (editorstate::useVisibleCheck) {
                invalidate();
                MapManager* map = editorMapOf();
                if (map != nullptr && !map->drawnObjects().empty()) {
                    // The pick rectangle is the single pixel set by the last move, and the object
                    // at the end of the drawn list is the one taken as topmost.
                    const MapObjectCore* top = map->drawnObjects().back();
                    if (top->isTileInstance())
                        pushStep(std::make_unique<OperationSelectTiles>(*top, (modifiers & kShift) != 0));
                }
                mouseDown = false;
            }
            break;
        case PlaceTiles:
            if (regionFillMode) {
                fillRegionUnderCursor(screenToWorld(point));
                mouseDown = false;
            } else {
                placeTileAtBox(button);
                const std::int32_t grid = gridResolution();
                const std::int32_t step = grid == MapManager::kNoGridSnap ? 1 : grid;
                // Moves the anchor one grid step past the tile just laid: with a grid of 6, a tile
                // at 12 leaves the anchor at 18. fillBox subtracts the spacing again, so the two
                // must change together.
                dragBox[0].x = snapToGrid(dragBox[0].x + step, grid);
                dragBox[0].z = snapToGrid(dragBox[0].z + step, grid);
            }
            break;
        case PlaceEntity:
            // A missing template file makes the press do nothing.
            if (fileManager().exists(editorstate::placementTemplatePath)) {
                const Integer3 at = screenToWorld(point);
                if (!explainRefusedPlacement(at)) {
                    pushStep(std::make_unique<OperationPlaceEntity>(
                        editorstate::placementTemplatePath, at, editorstate::placementPlayer,
                        editorstate::placementName, (modifiers & kShift) != 0));
                }
            }
            break;
        case EditEntities:
            pressEditEntities(point, modifiers);
            break;
        case CameraBounds:
        case PaintZones:
            if (WEditorMain* frame = editorstate::editorMain) {
                const Integer3 at = screenToWorld(point);
                if (mode == CameraBounds)
                    frame->levelWindow()->onMapClick(at);
                else
                    frame->zoneWindow()->onMapClick(at);
            }
            invalidate();
            break;
        default:
            break;
    }
    return true;
}

// Returns true only when the preview entity does not fit, after showing the reason; the caller
// then places nothing. Without a preview or a world there is nothing to test, so it returns false
// and the placement goes ahead.
bool WEditorMap::explainRefusedPlacement(const Integer3& at) {
    // The preview is made from the same template: where it does not fit, the new entity would not.
    Entity* prototype = liveEntity(editorstate::placementPrototype);
    if (prototype == nullptr || theWorld == nullptr) return false;
    const Vector3 point(static_cast<float>(at.x) * 0.25f, static_cast<float>(at.y) * 0.25f,
                        static_cast<float>(at.z) * 0.25f);
    if (prototype->fitsAt(point, true)) return false;
    std::vector<String> lines;
    // Fitting once the second argument is false means that only the floor is lacking; failing
    // again means something blocks the spot. The wordings run from longest to shortest.
    if (prototype->fitsAt(point, false)) {
        const int height = static_cast<int>(at.y);
        for (const char* form :
             {"Not placed: no floor at height %d (Page Up/Down)", "No floor at %d (PgUp/PgDn)", "No floor at %d"}) {
            String line;
            line.format(form, height);
            lines.push_back(line);
        }
    } else {
        lines = {String("Not placed: something is in the way"), String("Something is in the way"),
                 String("In the way")};
    }
    // Entity mode's info line is the selection line: the reason shows whole, in the words that fit it.
    if (editorstate::editorMain != nullptr) editorstate::editorMain->showFittingInfo(lines);
    return true;
}

// A press on an entity selects it and, without shift, starts dragging the selection. A press on
// empty ground without shift clears the selection and starts a band; with shift it does nothing.
// The previous pick is handed to the search for the next one.
void WEditorMap::pressEditEntities(const Point& point, std::uint16_t modifiers) {
    const bool shift = (modifiers & kShift) != 0;
    lastPicked = nextDrawnEntity(point, lastPicked);
    Entity* picked = liveEntity(lastPicked);
    if (picked != nullptr) {
        const bool alreadySelected = (picked->mapFlags & MapObject::kMarked) != 0;
        // Control on an entity that is already selected leaves the selection alone, so the whole
        // group can be dragged.
        if (!((modifiers & kControl) != 0 && alreadySelected))
            pushStep(std::make_unique<OperationSelectEntity>(lastPicked, shift));
        if (!shift) {
            dragging = true;
            entityGrabOffsets.clear();
            // The select step may have changed what the handle names: look again.
            picked = liveEntity(lastPicked);
            const Vector3 grabbed = picked != nullptr ? picked->worldPosition() : Vector3();
            // Offsets are stored in the order of the selection, as the grabbed position minus the
            // entity's own: grabbed at 10 with another at 7 gives 3. An entity that is gone still
            // gets a zero entry, so the two lists stay in step.
            for (EntityHandle handle : editorstate::selectedEntities) {
                const Entity* entity = liveEntity(handle);
                entityGrabOffsets.push_back(entity != nullptr ? grabbed - entity->worldPosition() : Vector3());
            }
        }
    } else if (!shift) {
        pushStep(std::make_unique<OperationUnSelectEntity>());
        bandSelecting = true;
    }
}

void WEditorMap::placeTileAtBox(std::uint8_t button) {
    const std::int32_t grid = gridResolution();
    dragBox[0].x = snapToGrid(dragBox[0].x, grid);
    dragBox[0].z = snapToGrid(dragBox[0].z, grid);
    // Any button other than 1 places nothing and steps to the next tile of the set.
    if (button != 1) {
        advanceTileChoice(false);
        invalidate();
        return;
    }
    MapManager* map = editorMapOf();
    const std::uint16_t tileId = currentTileId();
    // An id the map cannot load would go down as an empty box.
    if (map == nullptr || grid == MapManager::kNoGridSnap || map->isEmptyTile(tileId)) return;
    pushStep(std::make_unique<OperationPlaceTiles>(tileId, dragBox[0]));
    advanceTileChoice(true);
    invalidate();
}

// Picks the next tile from entries 0 to last, either at random or in order with a wrap to 0. Fills
// pass false for showName, so that the name is not rewritten for each tile.
void WEditorMap::advanceTileChoice(bool atRandom, bool showName) {
    std::int32_t& current = editorstate::tilePlacementCurrent;
    const std::int32_t last =
        std::min<std::int32_t>(editorstate::tilePlacementLast, editorstate::kTilePlacementSize - 1);
    if (last <= 0) {
        current = 0;
    } else if (atRandom) {
        // Adding a half before the cast rounds to the nearest index: a draw of 2.6 becomes 3.1 and
        // then 3, while 1.4 becomes 1.9 and then 1.
        current = static_cast<std::int32_t>(random.range(0.0f, static_cast<float>(last)) + 0.5f);
    } else {
        current = current >= last ? 0 : current + 1;
    }
    if (showName) showCurrentTileName();
}

void WEditorMap::showCurrentTileName() {
    MapManager* map = editorMapOf();
    if (editorstate::editorMain == nullptr || map == nullptr) return;
    const String name = map->getTileFileName(currentTileId());
    const char* full = name.c_str();
    const char* base = full;
    for (const char* c = full; *c != '\0'; ++c) {
        // Both slash styles count as separators, so a name such as a/b\c shows as c.
        if (*c == '/' || *c == '\\') base = c + 1;
    }
    editorstate::editorMain->infoText()->setText(String(base));
}

// ---- Releases --------------------------------------------------------------------------

bool WEditorMap::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)button;
    mouseDown = false;
    switch (mode) {
        case SelectTiles:
            if (!editorstate::useVisibleCheck) {
                selectTilesInBox((modifiers & kShift) != 0, (modifiers & kAlt) != 0);
                // Shrinks the box to the one unit that ends at the dragged corner: a corner at 20
                // leaves 19 to 20.
                dragBox[0] = Integer3(dragBox[1].x - 1, dragBox[1].y - 1, dragBox[1].z - 1);
                invalidate();
            }
            break;
        case PlaceTiles:
            // More than five units along x or z counts as a drag to be filled. This has to run
            // before the box is reset below.
            if (std::abs(dragBox[0].x - dragBox[1].x) > 5 || std::abs(dragBox[0].z - dragBox[1].z) > 5) fillBox();
            // Back to the cursor's cell: a box left stretched by the press
            // would make the next click a fill.
            dragBox[0] = lastCell;
            dragBox[1] = Integer3(lastCell.x + 1, lastCell.y + 1, lastCell.z + 1);
            invalidate();
            break;
        case EditEntities:
            if (bandSelecting) {
                // Shift is read at the release here, not at the press that started the band.
                pushStep(std::make_unique<OperationSelectEntity>(dragBox[0], dragBox[1], (modifiers & kShift) != 0));
                invalidate();
            }
            bandSelecting = false;
            dragging = false;
            break;
        default:
            break;
    }
    return true;
}

void WEditorMap::selectTilesInBox(bool add, bool fullHeight) {
    Box3 box = dragBoxArea();
    if (fullHeight) {
        // The full height range replaces the box's own, so tiles above and below the dragged floor
        // are selected too.
        box.y0 = 0;
        box.y1 = 256;
    }
    pushStep(std::make_unique<OperationSelectTiles>(box, add));
}

// Fills the dragged box with tiles from the placement set, all at the height of the pressed
// corner. With a grid they are laid in even rows; without one they are scattered at random where
// there is room. The result is pushed as a single undo step.
void WEditorMap::fillBox() {
    MapManager* map = editorMapOf();
    if (map == nullptr) return;
    const std::int32_t grid = gridResolution();
    const bool scatter = grid == MapManager::kNoGridSnap;
    Integer3 a = dragBox[0];
    Integer3 b = dragBox[1];
    a.x = snapToGrid(a.x, grid);
    a.z = snapToGrid(a.z, grid);
    b.x = snapToGrid(b.x, grid);
    b.z = snapToGrid(b.z, grid);
    const std::int32_t step = scatter ? 1 : grid;
    if (map->isEmptyTile(currentTileId())) return;

    std::int32_t spacing = 1;
    if (!scatter) {
        // Rows are spaced by the grid or by the widest loaded tile in the set, whichever is
        // larger, so mixed sizes do not overlap: a grid of 6 with tiles 6 and 12 wide gives 12.
        // Tiles that are not loaded do not count.
        spacing = step;
        const std::int32_t last =
            std::min<std::int32_t>(editorstate::tilePlacementLast, editorstate::kTilePlacementSize - 1);
        for (std::int32_t i = 0; i <= last; ++i) {
            const Tile* tile = map->getLoadedTile(
                static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)] & 0xFFFF));
            if (tile != nullptr) spacing = std::max({spacing, std::int32_t{tile->size.x}, std::int32_t{tile->size.z}});
        }
    }
    // Undoes the step that the press added to the anchor. With grid and spacing both 6, a press at
    // 12 moved it to 18; dragging to 30 then lays tiles at 12, 18, 24 and 30.
    a.x -= spacing;
    a.z -= spacing;
    const std::int32_t lowX = std::min(a.x, b.x), highX = std::max(a.x, b.x);
    const std::int32_t lowZ = std::min(a.z, b.z), highZ = std::max(a.z, b.z);
    const std::int32_t height = a.y;

    TileRecordList placed;
    const auto instanceAt = [&](std::int32_t x, std::int32_t z) {
        MapObjectCore instance;
        const std::uint16_t tileId = currentTileId();
        instance.initTileInstance(tileId, map->getLoadedTile(tileId), Integer3(x, height, z), 0, 0, 0);
        return instance;
    };
    if (scatter) {
        // The product of two 32-bit spans may not fit in 32 bits, hence the 64-bit area.
        const std::int64_t area = (std::int64_t{highX} - lowX) * (std::int64_t{highZ} - lowZ);
        // One pass for each scatterArea of ground, rounded up: an area of 100 with a scatterArea
        // of 16 would give seven passes. A box with no width or depth gets none. scatterArea must
        // stay above zero, or the loop would not end.
        for (std::int64_t passes = 0; area > 0 && passes * scatterArea < area; ++passes) {
            if (!map->isEmptyTile(currentTileId())) {
                // Ten tries to find a free spot; if all are taken, this pass lays nothing, which
                // keeps a crowded area from stalling the fill.
                for (int attempt = 0; attempt < 10; ++attempt) {
                    const auto x =
                        static_cast<std::int32_t>(random.range(static_cast<float>(lowX), static_cast<float>(highX)));
                    const auto z =
                        static_cast<std::int32_t>(random.range(static_cast<float>(lowZ), static_cast<float>(highZ)));
                    MapObjectCore instance = instanceAt(x, z);
                    TouchSearch search;
                    search.setBox(Box3(instance.position.x, instance.position.y, instance.position.z,
                                       instance.farCorner.x, instance.farCorner.y, instance.farCorner.z));
                    map->runSearch(search);
                    // Tiles chosen earlier in this fill are not in the map until the step is
                    // pushed, so the search cannot find them and the list is checked as well.
                    const bool taken =
                        search.result != nullptr || std::any_of(placed.begin(), placed.end(), [&](const auto& other) {
                            return tileBoxesOverlap(instance, other);
                        });
                    if (!taken) {
                        placed.push_back(instance);
                        break;
                    }
                }
            }
            // Runs even when the pass laid nothing, so an empty or badly fitting tile does not
            // hold up the passes after it.
            advanceTileChoice(true, false);
        }
    } else {
        for (std::int32_t x = lowX; x <= highX; x += spacing) {
            for (std::int32_t z = lowZ; z <= highZ; z += spacing) {
                placed.push_back(instanceAt(x, z));
                advanceTileChoice(true, false);
            }
        }
    }
    // The next tile's name once, not once per tile laid.
    showCurrentTileName();
    if (!placed.empty()) pushStep(std::make_unique<OperationPlaceTiles>(placed));
    invalidate();
}

// Covers a rectangle with floor tiles on a fixed lattice of 6 units, picking from the set at
// random. The whole set is checked first: one entry that is zero, not loaded or of another size
// brings up the error box, and nothing is laid.
void WEditorMap::fillFloor(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, std::int32_t height) {
    MapManager* map = editorMapOf();
    if (map == nullptr) return;
    const std::int32_t last =
        std::min<std::int32_t>(editorstate::tilePlacementLast, editorstate::kTilePlacementSize - 1);
    for (std::int32_t i = 0; i <= last; ++i) {
        const auto tileId =
            static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)] & 0xFFFF);
        const Tile* tile = tileId != 0 ? map->getLoadedTile(tileId) : nullptr;
        if (tile == nullptr || !(tile->sizeVector() == floorTileSize)) {
            messageBox(this, String("Fill Operation Error"), String("Tile set must only contain floor tiles"),
                       DialogResult::kCancel);
            return;
        }
    }
    TileRecordList placed;
    // Both ends are cut down to multiples of 6, with the end exclusive. A region from 256 to 512
    // is filled from 252 to 510, and the next region starts at 510, so neighbouring fills meet
    // without a gap or an overlap.
    const std::int32_t xEnd = x1 / 6 * 6;
    const std::int32_t zEnd = z1 / 6 * 6;
    for (std::int32_t x = x0 / 6 * 6; x < xEnd; x += 6) {
        for (std::int32_t z = z0 / 6 * 6; z < zEnd; z += 6) {
            MapObjectCore instance;
            const std::uint16_t tileId = currentTileId();
            instance.initTileInstance(tileId, map->getLoadedTile(tileId), Integer3(x, height, z), 0, 0, 0);
            placed.push_back(instance);
            advanceTileChoice(true, false);
        }
    }
    showCurrentTileName();
    if (!placed.empty()) pushStep(std::make_unique<OperationPlaceTiles>(placed));
}

void WEditorMap::fillWholeMap() {
    const MapManager* map = editorMapOf();
    if (map == nullptr) return;
    const Box3& bounds = map->getBounds();
    fillFloor(bounds.x0, bounds.z0, bounds.x1, bounds.z1, fillHeight);
}

// Fills the 256 by 256 region that holds the given point, at the point's own height. Points
// outside the map bounds, whose upper ends are exclusive, and regions the map does not have are
// ignored.
void WEditorMap::fillRegionUnderCursor(const Integer3& at) {
    const MapManager* map = editorMapOf();
    if (map == nullptr) return;
    const Box3& bounds = map->getBounds();
    if (at.x < bounds.x0 || at.x >= bounds.x1 || at.y < bounds.y0 || at.y >= bounds.y1 || at.z < bounds.z0 ||
        at.z >= bounds.z1)
        return;
    const std::int32_t x = std::clamp(at.x, 0, 65536);
    const std::int32_t z = std::clamp(at.z, 0, 65536);
    const std::int32_t y = std::clamp(at.y, 0, 255);
    if (map->getRegion(x / 256, z / 256) == nullptr) return;
    // Integer division finds the region's corner: x of 300 gives region 1, which runs from 256 to
    // 512.
    fillFloor(x / 256 * 256, z / 256 * 256, x / 256 * 256 + 256, z / 256 * 256 + 256, y);
    invalidate();
}
