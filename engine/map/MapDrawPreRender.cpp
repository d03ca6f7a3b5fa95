// The pre-render pass: frame setup, roof popping, gathering the candidates,
// pass 1 (records and culling) and pass 2 (visibility, picking, lighting).

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/map/MapDrawPass.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapLightManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/MapSearch.h"
#include "engine/map/MapViewOptions.h"
#include "engine/map/Tile.h"
#include "engine/math/Saturate.h"
#include "engine/profile/Profile.h"
#include "engine/render/Render.h"
#include "engine/status/Status.h"

namespace {

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) { return Integer3::wrapAdd(a, b); }

bool inEditor() { return MapViewOptions::current().inEditor; }

/// A new stamp for the visible-entity query; never 0, the stamp of an entity no query has seen.
std::int32_t nextEntityStamp() {
    // Unsigned, so running past the top is defined: after 4294967295 the first increment gives 0
    // and the second gives 1.
    static std::uint32_t counter = 0;
    if (++counter == 0) ++counter;
    return static_cast<std::int32_t>(counter);
}

// The cast is unchecked. Callers must have seen isTileInstance() return false first, as prepare,
// lightStep and pickTest do.
MapEntity& entityOf(MapObjectCore& object) { return static_cast<MapEntity&>(object); }

/// The profile section "** Render Test", made with the passes and never started.
[[maybe_unused]] Profile& renderTestSection() {
    static Profile section("** Render Test");
    return section;
}

}  // namespace

// ---- MapManager entry points -------------------------------------------------

void MapManager::preRender(Render* render, const Player* viewer, std::int32_t worldTick, MapLightManager* lightManager,
                           const std::vector<EntityHandle>& visibleSet, Status& status) {
    // Without a render state the call changes nothing, so the pick list of the previous frame
    // stays as it was.
    if (renderState_ == nullptr) return;
    MapDrawPass(*this, *renderState_).preRender(render, viewer, worldTick, lightManager, visibleSet, status);
}

// An index past the end gives the last object instead of null: with three objects, index 7 returns
// the third. After a pre-render the index counts in depth order.
MapObjectCore* MapManager::getDrawnObject(std::int32_t index) const {
    if (drawnObjects_.empty() || index < 0) return nullptr;
    if (static_cast<std::size_t>(index) >= drawnObjects_.size()) return drawnObjects_.back();
    return drawnObjects_[static_cast<std::size_t>(index)];
}

// Removes every occurrence and keeps the order of the rest. The list holds plain pointers until
// the next pre-render clears it, so an object going away must be taken out here. The pointer is
// only compared, never followed.
void MapManager::forgetDrawnObject(const MapObjectCore* object) {
    if (drawnObjects_.empty()) return;
    drawnObjects_.erase(std::remove(drawnObjects_.begin(), drawnObjects_.end(), object), drawnObjects_.end());
}

// ---- Pre-render ---------------------------------------------------------------

void MapDrawPass::preRender(Render* render, const Player* viewer, std::int32_t worldTick, MapLightManager* lightManager,
                            const std::vector<EntityHandle>& visibleSet, Status& status) {
    static Profile section("PreRender");
    ProfileScope scope(&section);
    renderTestSection();

    // Everything below reads the device's view; without one nothing is visible.
    if (render == nullptr) return;

    // These inputs must be stored before the steps run: setupFrame compares worldTick with the
    // last one, gather reads the render and light manager, and pass two queries sight with the
    // viewer and visible set.
    state_.render = Ref<Render>::share(render);
    state_.viewer = viewer;
    state_.viewerNumber = viewer != nullptr ? MapWorldServices::current().playerIndex(viewer) : 0;
    state_.worldTick = worldTick;
    state_.lightManager = lightManager;
    state_.visibleSet = visibleSet;

    // The order matters. setupFrame computes the focus that popRoofs probes around, popRoofs
    // settles the group states that pass one culls by, gather fills the draw list that pass one
    // turns into records, and pass two needs every record prepared.
    setupFrame();
    popRoofs();
    gather();
    passOne(status);
    passTwo(status);
    // pickTest appends in record order, so the sort has to wait until pass two has finished.
    sortByDepth(map_.drawnObjects_);
    // Cleared only after pass two has handed the state to the lighting. A call that returned early
    // for lack of a render leaves the request standing for the next frame.
    state_.relight = 0;
}

void MapDrawPass::setupFrame() {
    MapRenderState& s = state_;
    const std::uint64_t now = MapWorldServices::current().nowMilliseconds();
    s.now = now;
    // Seconds, so elapsed can be added directly to a fade between 0 and 1 in updateVisibility; a
    // full fade therefore takes about one second.
    const float time = static_cast<float>(static_cast<double>(now) * 0.001);
    s.elapsed = time - s.time;
    s.time = time;

    // Only says whether the deadline has passed; the deadline itself isn't moved here. While it is
    // set, lightStep marks animated objects dirty.
    s.animationDue = now > s.animationDeadline ? 1 : 0;
    s.pulseCounter = 0;
    // The frame number is also the stamp by which pass one tells records already listed this frame
    // from those left over from the previous one.
    s.frame = wrapAdd(s.frame, 1);

    s.exitHighlight = MapEditorHooks::current().editorMainWindowExists() ? 1 : map_.worldFlag_;

    // The comparison must come before the new tick is saved, or the flag would be 0 on every
    // frame.
    s.worldTicked = s.worldTick != s.lastWorldTick ? 1 : 0;
    s.lastWorldTick = s.worldTick;

    map_.drawnObjects_.clear();

    const Vector3& focus = map_.focusPoint_;
    // World coordinates become tile units, four to one world unit: 10.3 gives 41. prepare goes the
    // other way with its factor of 0.25.
    s.focus = {MapProjection::truncate(focus.x * 4.0f), MapProjection::truncate(focus.y * 4.0f),
               MapProjection::truncate(focus.z * 4.0f)};
    s.focusScreenPoint = map_.projection_.worldToScreen(focus);
    // Set on the Render class and not on one instance, so it is shared by all renders.
    Render::setFocusScreenPoint(s.focusScreenPoint);

    s.playArea = map_.playArea_;
    // With dynamic light switched off the ambient colour is plain white, whatever the map has set.
    s.ambient = MapDrawOptions::current().dynamicLight ? map_.ambientColor_ : ColorVector::white;

    // directionChanged is decided anew each frame, while relight is only raised here and stays up
    // until the end of a completed pre-render.
    if (!(map_.lightDirection_ == s.lightDirection)) {
        s.lightDirection = map_.lightDirection_;
        s.directionChanged = 1;
        s.relight = 1;
    } else {
        s.directionChanged = 0;
    }

    s.lightColor = map_.lightColor_;
    s.lightingColor = map_.lightingColor_;
    s.lightingWeight = map_.lightingWeight_;

    const Vector3& origin = map_.projection_.origin();
    // A moved camera makes the cached list of visible tiles stale, so gather is told to build it
    // again.
    if (!(origin == s.cameraOrigin)) {
        s.cameraOrigin = origin;
        map_.listsChanged_ = 1;
    }
}

// Probes four spots around the focus and takes the lowest tile overhead at each. Only when all
// four find one does the group of the first probe's tile pop, so standing partly under an edge
// isn't enough.
void MapDrawPass::popRoofs() {
    MapRenderState& s = state_;
    s.probeFocus = s.focus;
    const std::int32_t fx = s.focus[0];
    const std::int32_t fy = s.focus[1];
    const std::int32_t fz = s.focus[2];
    // Each probe is one unit wide, which places them evenly about the focus: for x = 40 they cover
    // 37 to 38 and 42 to 43.
    const std::array<std::array<std::int32_t, 2>, 4> probes{{{wrapAdd(fx, -3), wrapAdd(fz, -3)},
                                                             {wrapAdd(fx, 2), wrapAdd(fz, -3)},
                                                             {wrapAdd(fx, -3), wrapAdd(fz, 2)},
                                                             {wrapAdd(fx, 2), wrapAdd(fz, 2)}}};
    // A roof lies above the focus by more than 4 units and below the map's ceiling.
    const std::int64_t floorY = std::int64_t{fy} + 4;
    constexpr std::int32_t kCeiling = 255;

    std::array<const MapObjectCore*, 4> found{};
    std::int32_t foundCount = 0;
    for (const auto& probe : probes) {
        ListCollision search;
        search.setBox(
            Box3(probe[0], saturateToInt32(floorY), probe[1], wrapAdd(probe[0], 1), kCeiling, wrapAdd(probe[1], 1)));
        search.includeTrellis = 1;
        search.includeEthereal = 1;
        search.entitiesOnly = 0;
        map_.runSearch(search);
        const MapObjectCore* lowest = nullptr;
        for (const MapObjectCore* object : search.results) {
            if (!object->isTileInstance()) continue;
            const std::int32_t y = object->position.y;
            // Both limits are exclusive: with the focus at height 20, floorY is 24 and tiles based
            // at 25 to 254 count. floorY is 64-bit so that adding 4 can't overflow.
            if (y <= floorY || y >= kCeiling) continue;
            if (lowest == nullptr || y < lowest->position.y) lowest = object;
        }
        // One open spot already rules out popping, since foundCount can no longer reach 4, so the
        // remaining searches are spared.
        if (lowest == nullptr) break;
        found[static_cast<std::size_t>(foundCount++)] = lowest;
    }

    // True in the editor while roof popping is not being viewed. Group states are then neither set
    // nor updated and stay as they are.
    const bool editorOff = inEditor() && !MapDrawOptions::current().viewRoofPopping;
    if (!editorOff) {
        static Profile section("RoofPoppingPop");
        ProfileScope scope(&section);
        // Group 0 means the tile belongs to no group. The request carries the current frame number
        // because the update just below runs with the same one; popCone runs after that update and
        // has to use the next number.
        if (foundCount == 4 && found[0]->autoGroup != 0) {
            map_.setGroupState(found[0]->autoGroup, 1, true, true, static_cast<std::int64_t>(s.now), s.frame);
        }
        // A changed group can alter tiles anywhere on screen, so the whole view is redrawn and not
        // single rectangles.
        if (map_.updateGroupStates(static_cast<std::int64_t>(s.now), s.frame)) invalidateWholeView();
    }
    // Runs whether or not popping is on. It has to come before pass one, where reveal sets the
    // marks of single groups to 0 for lightStep to read in pass two.
    map_.setAllGroupMarks();
}

// Finds the map regions under the view and fills the draw list in the order tiles, region
// entities, unbound entities. It also collects the lights for pass two.
void MapDrawPass::gather() {
    MapRenderState& s = state_;
    Render& render = *s.render;
    const Rect& view = render.view();
    const Point offset = render.viewOffset();
    const std::int32_t w = saturateToInt32(view.width());
    const std::int32_t h = saturateToInt32(view.height());
    const std::array<Point, 4> corners{{{0, 0}, {w, h}, {w, 0}, {0, h}}};

    // Starting from inverted extremes lets the first corner set both ends of each range.
    std::int32_t x0 = INT32_MAX;
    std::int32_t z0 = INT32_MAX;
    std::int32_t x1 = INT32_MIN;
    std::int32_t z1 = INT32_MIN;
    for (const Point& corner : corners) {
        const Point screen(Integer3::wrapSub(corner.x, offset.x), Integer3::wrapSub(corner.y, offset.y));
        const Integer3 at = map_.projection_.screenToWorld(screen, 255);
        // A region is 256 units wide, and the shift rounds down: 300 falls in region 1, and -1 in
        // region -1, not 0.
        x0 = std::min(x0, at.x >> 8);
        z0 = std::min(z0, at.z >> 8);
        x1 = std::max(x1, at.x >> 8);
        z1 = std::max(z1, at.z >> 8);
    }
    // The high ends are widened by two regions before clipping to the grid. Corners in regions 3
    // to 5 with a grid ending at 6 give 3 to 7, then 3 to 6. The sum is 64-bit, so it can't
    // overflow.
    x1 = saturateToInt32(std::int64_t{x1} + 2);
    z1 = saturateToInt32(std::int64_t{z1} + 2);
    x0 = std::max(x0, map_.gridX0_);
    z0 = std::max(z0, map_.gridZ0_);
    x1 = std::min(x1, map_.gridX1_);
    z1 = std::min(z1, map_.gridZ1_);
    // When all grid bounds are 0, region (0, 0) is visited wherever the camera looks. Clipping
    // alone could leave x0 = 2 and x1 = 0, and the loop would visit nothing.
    if (map_.gridX0_ == 0 && map_.gridZ0_ == 0 && map_.gridX1_ == 0 && map_.gridZ1_ == 0) x0 = z0 = x1 = z1 = 0;

    const MapView mapView{view, render.viewCentre()};
    // Columns from the far end down, rows likewise, both ends included.
    auto forRegions = [&](auto&& visit) {
        // The counters are 64-bit so that stepping below a lower bound of INT32_MIN still ends the
        // loop.
        for (std::int64_t x = x1; x >= x0; --x) {
            for (std::int64_t z = z1; z >= z0; --z) {
                MapRegion* region = map_.getRegion(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z));
                if (region != nullptr) visit(*region);
            }
        }
    };

    // The tile list is kept from frame to frame and rebuilt only when flagged, while entities are
    // queried anew on each gather.
    if (map_.listsChanged_ != 0) {
        s.visibleTiles.clear();
        forRegions([&](MapRegion& region) { region.getVisibleTiles(mapView, s.visibleTiles); });
        map_.listsChanged_ = 0;
    }
    // A copy, so the entities appended next don't end up in the cached tile list.
    s.drawList = s.visibleTiles;
    // Entities keep their stamp when the render state is rebuilt and its
    // frame count starts again, so the stamp comes from a count that never does.
    const std::int32_t stamp = nextEntityStamp();
    // All regions of one gather share the same stamp; a stamp per region would make each region
    // look like a separate query.
    forRegions([&](MapRegion& region) { region.getVisibleEntities(mapView, s.drawList, stamp); });

    {
        static Profile section("PreRender - Get Lights");
        ProfileScope scope(&section);
        // Emptied even without a light manager, so the lights of an earlier frame can't linger.
        s.pointLights.clear();
        s.tintLights.clear();
        if (s.lightManager != nullptr)
            s.lightManager->collectLights(s.render.get(), s.pointLights, s.tintLights, s.frame);
    }

    gatherUnbound();
}

// These entities are kept in a list of their own on the map, so each is tested against the view
// one by one.
void MapDrawPass::gatherUnbound() {
    Render& render = *state_.render;
    const Rect& view = render.view();
    const Point centre = render.viewCentre();
    for (MapEntity* entity : map_.unboundObjects_) {
        if (entity == nullptr) continue;
        const Point p = map_.projection_.worldToScreen(entity->worldPosition() + entity->drawingOffset);
        // Adding the view centre turns map screen coordinates into view coordinates for this test.
        // The rectangle stored by prepare leaves the centre out, since invalidateRect expects map
        // screen coordinates.
        const Rect r = mapdrawpass::shifted(entity->screenOffsets, wrapAdd(p.x, centre.x), wrapAdd(p.y, centre.y));
        // Rectangles that merely touch at an edge don't overlap and are left out.
        if (view.left < r.right && r.left < view.right && view.top < r.bottom && r.top < view.bottom) {
            state_.drawList.push_back(entity);
        }
    }
}

// ---- Pass 1 -------------------------------------------------------------------

void MapDrawPass::passOne(Status& status) {
    static Profile section("PreRender - Pass1");
    ProfileScope scope(&section);
    MapRenderState& s = state_;
    const std::size_t n = s.drawList.size();
    // Both passes share one progress range of 2n: this one reports the lower half and passTwo the
    // upper.
    const std::int32_t total = saturateToInt32(2 * static_cast<std::int64_t>(n));

    std::swap(s.records, s.previousRecords);
    s.records.clear();
    s.records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        MapObjectCore* object = s.drawList[i];
        MapRenderRecord* record = renderRecordOf(*object);
        bool fresh = false;
        if (record == nullptr) {
            fresh = true;
            record = new MapRenderRecord();
            record->object = object;
            if (object->isTileInstance() && object->tileId != 0 && object->tileId < map_.getTileCount()) {
                record->tile = map_.getLoadedTile(object->tileId);
                if (record->tile != nullptr) record->shape = record->tile->shape;
            }
            object->renderRecord = record;
        }
        // An object listed twice keeps its one record at its first place; a
        // second entry would make the record be deleted twice later.
        if (fresh || record->frameStamp != s.frame) {
            record->frameStamp = s.frame;
            s.records.push_back(record);
            // Culled until prepare says otherwise. Pass two skips culled records, so a record
            // whose preparation broke off early isn't tested or lit with stale geometry.
            record->culled = 1;
            if (prepare(*record)) record->culled = 0;
        }
        if (i % 2 == 0) status.setProgress(saturateToInt32(static_cast<std::int64_t>(i) + 1), total);
    }

    // Records stamped this frame have already moved to the new list and must survive. The others
    // are owned here and deleted, after clearing the object's pointer so that it doesn't dangle.
    for (MapRenderRecord* record : s.previousRecords) {
        if (record == nullptr) continue;
        if (record->frameStamp == s.frame && record->object != nullptr) continue;
        if (record->object != nullptr && record->object->renderRecord == record) record->object->renderRecord = nullptr;
        delete record;
    }
    s.previousRecords.clear();
}

// Refreshes the record's geometry and returns whether the object goes on to pass two. A hidden
// manual group ends it at once, before any popping or revealing, and holds even for tiles flagged
// never to pop.
bool MapDrawPass::prepare(MapRenderRecord& record) {
    MapObjectCore& object = *record.object;
    if (map_.getGroupState(object.manualGroup, false) == 1) return false;

    const MapProjection& projection = map_.projection_;
    if (object.isTileInstance()) {
        // The tile table may have changed since the record was made: take the
        // current entry (a renumbered or released tile is never followed).
        record.tile = object.tileId != 0 ? map_.getTile(object.tileId) : nullptr;
        if (record.tile == nullptr) return false;
        record.shape = record.tile->shape;
        // Tile corners are in quarter units, so position 41 becomes 10.25 in world space.
        record.boxLow = Vector3(static_cast<float>(object.position.x), static_cast<float>(object.position.y),
                                static_cast<float>(object.position.z)) *
                        0.25f;
        record.boxHigh = Vector3(static_cast<float>(object.farCorner.x), static_cast<float>(object.farCorner.y),
                                 static_cast<float>(object.farCorner.z)) *
                         0.25f;
        record.level = object.position.y;
        record.screenRect = mapdrawpass::shifted(object.screenRect, projection.offsetX(), projection.offsetY());
    } else {
        MapEntity& entity = entityOf(object);
        record.boxLow = entity.worldPosition() + entity.drawingOffset;
        // An entity's box is a single point at its drawing position.
        record.boxHigh = record.boxLow;
        // In the same quarter units as a tile's position.y, so isDroppedByView can look up either
        // in the level table.
        record.level = MapProjection::truncate(entity.worldPosition().y * 4.0f);
        const Point p = projection.worldToScreen(record.boxLow);
        record.screenRect = mapdrawpass::shifted(entity.screenOffsets, p.x, p.y);
        record.selfLit = (entity.mapFlags & MapObject::kSelfLit) != 0 ? 1 : 0;
        record.ownEntity = entity.playerIndex == state_.viewerNumber ? 1 : 0;
        record.marked = (entity.mapFlags & MapObject::kMarked) != 0 ? 1 : 0;
    }

    // Comes before the auto-group test below, so tiles of a group that is already popped still
    // renew the request for the next frame.
    if (!inEditor()) popCone(object);
    if (inEditor() && MapDrawOptions::current().viewReveal) {
        reveal(record);
    } else if (record.revealed != 0) {
        // The reveal was switched off: the ghost goes with it.
        record.revealed = 0;
        record.dirty = 1;
    }

    if ((object.flags & TileFlag::kNeverPops) == 0 && map_.getGroupState(object.autoGroup, true) == 1) return false;
    return !isDroppedByView(object, record);
}

// Pops groups inside a cone that opens upward from the focus, so that large tiles above it give
// way. Tiles without a group are left alone.
void MapDrawPass::popCone(const MapObjectCore& object) {
    if (!object.isTileInstance() || object.autoGroup == 0) return;
    const std::int64_t fx = state_.focus[0];
    const std::int64_t fy = state_.focus[1];
    const std::int64_t fz = state_.focus[2];
    // The tile must be based at least 8 units above the focus and start more than 4 units before
    // it on both x and z.
    if (object.position.y < fy + 8 || object.position.x >= fx - 4 || object.position.z >= fz - 4) return;
    if (object.tileId == 0 || object.tileId >= map_.getTileCount()) return;
    const Tile* tile = map_.getLoadedTile(object.tileId);
    // Only footprints above 4 square units count: a 2 by 2 tile is ignored, a 2 by 3 tile isn't.
    if (tile == nullptr || std::int32_t{tile->size.x} * tile->size.z <= 4) return;

    const std::int64_t cx = (std::int64_t{object.position.x} + object.farCorner.x) / 2;
    const std::int64_t cz = (std::int64_t{object.position.z} + object.farCorner.z) / 2;
    // The radius grows with the height of the tile's top. A top 20 units above the focus gives
    // 31.54, so a centre 20 units off on both axes pops, as 800 is below about 995.
    const double r = static_cast<double>(std::int64_t{object.farCorner.y} - fy) * 1.577;
    const double dx = static_cast<double>(cx - fx);
    const double dz = static_cast<double>(cz - fz);
    if (dx * dx + dz * dz < r * r) {
        // Keyed to the next frame so the group survives that frame's update.
        map_.setGroupState(object.autoGroup, 1, true, true, static_cast<std::int64_t>(state_.now),
                           wrapAdd(state_.frame, 1));
    }
}

// Decides whether an object near the focus is shown as revealed in the editor, and marks it dirty
// only when that changes.
void MapDrawPass::reveal(MapRenderRecord& record) {
    const MapObjectCore& object = *record.object;
    const std::int64_t cx = (std::int64_t{record.screenRect.left} + record.screenRect.right) / 2;
    const std::int64_t cy = (std::int64_t{record.screenRect.top} + record.screenRect.bottom) / 2;
    const std::int64_t k = map_.drawingValue_ == 1 ? 6 : -4;
    const std::int64_t dx = cx - state_.focusScreenPoint.x;
    const std::int64_t dy = cy - state_.focusScreenPoint.y;
    const std::int64_t fx = state_.focus[0];
    const std::int64_t fy = state_.focus[1];
    const std::int64_t fz = state_.focus[2];
    // 40000 is 200 squared: the middle of the object's rectangle must lie within 200 pixels of the
    // focus on screen. With the focus at x = 40, the object must start below 46 when drawingValue_
    // is 1, and otherwise below 36.
    const bool revealed = dx * dx + dy * dy < 40000 && object.farCorner.y >= fy + 6 && fx + k > object.position.x &&
                          fz + k > object.position.z && (object.flags & TileFlag::kClimbable) == 0;
    if (revealed && object.isTileInstance() && object.autoGroup != 0 && record.tile != nullptr &&
        std::int32_t{record.tile->size.x} * record.tile->size.z > 4) {
        // With the mark at 0, lightStep no longer drops tiles whose occlusion names this group.
        // Since that test waits for pass two, the order of the draw list doesn't matter.
        map_.setGroupMark(object.autoGroup, 0);
    }
    const std::uint8_t value = revealed ? 1 : 0;
    if (value != record.revealed) {
        record.revealed = value;
        record.dirty = 1;
    }
}

// Outside the editor only the invisible flag counts. In the editor the viewing options decide, and
// record.level must already have been filled in by prepare.
bool MapDrawPass::isDroppedByView(const MapObjectCore& object, const MapRenderRecord& record) {
    const bool invisible = (object.flags & TileFlag::kInvisible) != 0;
    if (!inEditor()) return invisible;
    const MapDrawOptions& options = MapDrawOptions::current();
    if (map_.getLevelVisibility(record.level) == 0) return true;
    if (options.viewLevelHiding && object.position.y != state_.focus[1]) return true;
    if (MapViewOptions::current().viewFloorHiding && object.isTileInstance() && record.tile != nullptr &&
        record.tile->kind == static_cast<std::uint8_t>(TileKind::Floor)) {
        return true;
    }
    return invisible && !options.viewInvisibleTiles;
}

// ---- Pass 2 -------------------------------------------------------------------

void MapDrawPass::passTwo(Status& status) {
    static Profile section("PreRender - Pass2");
    ProfileScope scope(&section);
    MapRenderState& s = state_;
    const std::int64_t n = static_cast<std::int64_t>(s.drawList.size());
    const std::int32_t total = saturateToInt32(2 * n);
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        MapRenderRecord* record = s.records[i];
        // An object that fails here is marked culled but keeps its record, so its fade carries on
        // next frame.
        if (record->culled == 0 && record->object != nullptr && !lightStep(*record)) record->culled = 1;
        const std::int64_t step = n + static_cast<std::int64_t>(i);
        if (step % 2 == 0) status.setProgress(saturateToInt32(step + 1), total);
    }
}

// Settles visibility, picking, occlusion and lighting for one record; false takes the object out
// of this frame. A record dropped on the way keeps its dirty flag for a later frame.
bool MapDrawPass::lightStep(MapRenderRecord& record) {
    MapObjectCore& object = *record.object;
    const bool editor = inEditor();
    const MapDrawOptions& options = MapDrawOptions::current();

    if (!object.isTileInstance()) {
        MapEntity& entity = entityOf(object);
        // Once fully faded in, such an entity needs no further sight query. With the editor's main
        // window open, every entity is treated this way.
        const bool alwaysVisible = (entity.mapFlags & MapObject::kAlwaysVisibleOnceSeen) != 0 && record.fade >= 1.0f;
        if (alwaysVisible || MapEditorHooks::current().editorMainWindowExists()) {
            record.fade = 1.0f;
            entity.mapFlags =
                static_cast<std::uint8_t>((entity.mapFlags & ~MapObject::kSeenAtLevel2) | MapObject::kVisible);
        } else {
            updateVisibility(entity, record);
        }
        // The bit stays on during a fade-out, so a fading entity gets past this test until its
        // fade has ended.
        if (!editor && (entity.mapFlags & MapObject::kVisible) == 0) return false;
        if (entity.changeStamp == MapWorldServices::current().tickCounter()) invalidateObject(entity);
        pickTest(record);
    } else if (record.revealed == 0 && !(editor && !options.viewGraphic)) {
        pickTest(record);
    }

    if (object.isTileInstance() && object.occlusion != 0 && (!editor || options.viewOcclusion)) {
        // The tile is dropped only while the group named by its occlusion is still marked and not
        // popped.
        if (map_.getGroupMark(object.occlusion) == 1 && map_.getGroupState(object.occlusion, true) == 0) return false;
    }

    if (state_.animationDue != 0 && (object.flags & TileFlag::kAnimated) != 0) record.dirty = 1;

    {
        static Profile section("PreRender - Lighting");
        ProfileScope scope(&section);
        lightRenderRecord(map_, state_, record);
    }

    // Tested last, so that changes flagged by the visibility, animation or lighting steps are
    // repainted this frame.
    if (record.dirty != 0) {
        record.dirty = 0;
        invalidateRect(record.screenRect);
    }
    return true;
}

// Turns the sight answer v into a fade and the entity's flags: 0 is unseen, 2 sets the level-2
// bit. Without a viewer, or once the entity is always visible, v stays 1 and no query is made.
void MapDrawPass::updateVisibility(MapEntity& entity, MapRenderRecord& record) {
    const MapRenderState& s = state_;
    std::uint8_t& flags = entity.mapFlags;
    std::int32_t v = 1;
    if (s.viewer != nullptr && (flags & MapObject::kAlwaysVisibleOnceSeen) == 0) {
        v = MapWorldServices::current().isVisibleToPlayer(s.viewer, s.visibleSet, EntityHandle{entity.tileId});
    }

    bool visible = false;
    if (v != 0) {
        if ((flags & MapObject::kRevealOnFirstSight) == 0) {
            visible = true;
        } else if (v == 1) {
            // The first full sighting trades one flag for the other, so later frames skip the
            // query. A level-2 sighting doesn't count and is turned into unseen.
            flags = static_cast<std::uint8_t>((flags & ~MapObject::kRevealOnFirstSight) |
                                              MapObject::kAlwaysVisibleOnceSeen);
            record.dirty = 1;
            visible = true;
        } else if (v == 2) {
            visible = false;
            v = 0;
        }
    }

    auto setVisibleBit = [&flags](bool on) {
        flags = static_cast<std::uint8_t>(on ? (flags | MapObject::kVisible) : (flags & ~MapObject::kVisible));
    };
    if (record.fade >= 0.0f) {
        float b = 0.0f;
        if (visible) {
            // With elapsed at 0.25, a fade of 0.5 reaches 0.75 on this frame and 1.0 on the next.
            b = std::min(record.fade + s.elapsed, 1.0f);
        } else {
            // Fading out ends in a snap, so a fade never lingers near zero.
            b = record.fade - s.elapsed;
            if (b <= 0.05f) b = 0.0f;
        }
        // While the fade moves, the entity stays visible even if it is no longer seen. Going from
        // 0.2 to 0 still sets the bit; the next frame finds 0 unchanged and clears it.
        if (b != record.fade) {
            record.fade = b;
            record.dirty = 1;
            setVisibleBit(true);
        } else {
            setVisibleBit(visible);
        }
    } else {
        // A negative fade means there is no earlier value to blend from, so the entity appears or
        // stays hidden at once.
        record.fade = visible ? 1.0f : 0.0f;
        record.dirty = 1;
        setVisibleBit(visible);
    }

    const bool level2 = v == 2;
    const bool hasLevel2 = (flags & MapObject::kSeenAtLevel2) != 0;
    const bool stillVisible = (flags & MapObject::kVisible) != 0;
    // An entity fading out of sight keeps its level-2 bit until it is gone, so its look doesn't
    // change halfway through.
    if (!(hasLevel2 == level2 || (v == 0 && stillVisible))) {
        flags = static_cast<std::uint8_t>(level2 ? (flags | MapObject::kSeenAtLevel2)
                                                 : (flags & ~MapObject::kSeenAtLevel2));
        record.dirty = 1;
    }
}

// The map's view rectangle serves as the pick area: up to one pixel in each direction it is a
// point, and anything larger is a selection box.
void MapDrawPass::pickTest(MapRenderRecord& record) {
    const Rect& view = map_.viewRect_;
    const Rect& r = record.screenRect;
    MapObjectCore& object = *record.object;
    bool picked = false;
    if (view.width() <= 1 && view.height() <= 1) {
        const Point point(view.left, view.top);
        if (!r.contains(point)) return;
        const Point local(Integer3::wrapSub(point.x, r.left), Integer3::wrapSub(point.y, r.top));
        if (object.isTileInstance()) {
            // Climbable tiles are picked anywhere in their rectangle, even where their image is
            // transparent.
            picked = (object.flags & TileFlag::kClimbable) != 0 ||
                     state_.render->tileAlphaAt(object.tileId, local) > kPickAlpha;
        } else if (r.width() <= kPickMinimumArea && r.height() <= kPickMinimumArea &&
                   r.width() * r.height() <= kPickMinimumArea) {
            picked = true;
        } else {
            picked = entityOf(object).hitTest(*state_.render, local) > kPickAlpha;
        }
    } else {
        // A selection box takes every object it overlaps, with no alpha test; touching edges don't
        // count.
        picked = r.right > view.left && r.left < view.right && r.bottom > view.top && r.top < view.bottom;
    }
    if (picked) map_.drawnObjects_.push_back(&object);
}
