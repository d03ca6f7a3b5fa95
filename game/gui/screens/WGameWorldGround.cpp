// The ground under the mouse in the world view: the surface drawn there, the
// one nearest the selection's level, and where a stair or ladder leads. Only
// reads the map: the walks stamp objects, which every search does.
#include <climits>
#include <cstdlib>
#include <set>

#include "engine/map/MapManager.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/map/Tile.h"
#include "engine/render/Render.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

// Ladders are known by this bit, not by tile kind. The same bit filters the search in
// ladderTarget, so a tile accepted as climbable under the mouse is of the sort that search
// collects.
constexpr std::uint16_t kClimbableFlag = 0x0010;
// Works in the negative: a tile without this bit counts as walkable.
constexpr std::uint16_t kNotWalkableFlag = 0x0200;

/// The tile kind of a tile instance; -1 for entities and unknown tiles.
int tileKindOf(const MapObjectCore* object) {
    // Null ends up here too, so the kind tests built on this function can be handed a null object.
    if (object == nullptr || !object->isTileInstance() || theWorld == nullptr) return -1;
    const Tile* tile = theWorld->map.getTile(object->tileId);
    return tile != nullptr ? tile->kind : -1;
}

bool isStairTile(const MapObjectCore* object) { return tileKindOf(object) == static_cast<int>(TileKind::Stair); }

// A tile may carry this flag and be of the stair kind as well; the pickers that send it on to a
// target test for stairs first, so such a tile is followed as a staircase.
bool isClimbableTile(const MapObjectCore* object) {
    return object != nullptr && object->isTileInstance() && (object->flags & kClimbableFlag) != 0;
}

bool isSurfaceTile(const MapObjectCore* object) {
    const int kind = tileKindOf(object);
    return kind == static_cast<int>(TileKind::Floor) || kind == static_cast<int>(TileKind::Roof);
}

Box3 boxOfObject(const MapObjectCore& object) {
    return Box3(object.position.x, object.position.y, object.position.z, object.farCorner.x, object.farCorner.y,
                object.farCorner.z);
}

/// The stair tiles a box overlaps, trellis-flagged ones included, ethereal ones not.
std::vector<MapObjectCore*> stairTilesIn(const Box3& box) {
    // The World is used unchecked here, so a caller has to test theWorld first, as stairTarget
    // does.
    ListCollision search;
    search.includeTrellis = 1;
    search.includeEthereal = 0;
    search.setBox(box);
    theWorld->map.runSearch(search);
    std::vector<MapObjectCore*> stairs;
    for (MapObjectCore* object : search.results)
        if (isStairTile(object)) stairs.push_back(object);
    return stairs;
}

/// The unit's height in world units; 0 without a unit.
float unitHeightOf(EntityHandle unit) {
    Entity* entity = liveEntity(unit);
    return entity != nullptr ? entity->worldPosition().y : 0.0f;
}

}  // namespace

// Takes map units and returns world units, four map units to one world unit: a tile top at 8 is
// projected at height 2.0. The view offset is taken off the mouse first because the projection
// works from the render's origin. Without a World the result is (-1, -1, -1), which callers avoid
// by testing theWorld themselves.
Vector3 WGameWorld::mouseAtHeight(float mapHeight) const {
    if (theWorld == nullptr) return Vector3(-1.0f, -1.0f, -1.0f);
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    const Point& mouse = mousePos();
    return theWorld->map.projection().screenToWorldFloat(Point(mouse.x - half.x, mouse.y - half.y), mapHeight * 0.25f);
}

bool WGameWorld::walkableUnderCursor() {
    if (theWorld == nullptr) return false;
    MapManager& map = theWorld->map;
    // The whole stack under the mouse is searched, so a walkable floor counts even when a wall or
    // an entity is drawn over it.
    for (std::int32_t i = 0; i < map.getDrawnObjectCount(); ++i) {
        const MapObjectCore* object = map.getDrawnObject(i);
        if (object != nullptr && object->isTileInstance() && (object->flags & kNotWalkableFlag) == 0) return true;
    }
    return false;
}

std::int32_t WGameWorld::climbDirectionAtCursor() {
    Entity* unit = liveEntity(firstSelectedUnit());
    if (unit == nullptr || theWorld == nullptr || theWorld->map.getDrawnObjectCount() == 0) return 0;
    const MapObjectCore* top = theWorld->map.getDrawnObject(theWorld->map.getDrawnObjectCount() - 1);
    if (!isStairTile(top) && !isClimbableTile(top)) return 0;
    // Compares the tile's base with the unit in world units; level counts as up. A base at 16 is
    // 4.0: a unit at 4.0 gets 1, one at 6.0 gets -1.
    return static_cast<float>(top->position.y) * 0.25f >= unit->worldPosition().y ? 1 : -1;
}

bool WGameWorld::pickSurfacePoint(Vector3& point) {
    if (theWorld == nullptr) return false;
    MapManager& map = theWorld->map;
    // The last drawn object is the top-most, so the walk runs backwards. Entities and tiles that
    // are neither surface, stair nor climbable are looked through.
    for (std::int32_t i = map.getDrawnObjectCount() - 1; i >= 0; --i) {
        MapObjectCore* object = map.getDrawnObject(i);
        if (object == nullptr || !object->isTileInstance()) continue;
        const float middle = static_cast<float>(object->position.y + object->farCorner.y) * 0.5f;
        if (isSurfaceTile(object)) {
            point = mouseAtHeight(static_cast<float>(object->farCorner.y));
            return true;
        }
        if (isStairTile(object)) {
            // The middle height is more than a first guess: stairTarget and ladderTarget read up
            // or down from it before they overwrite the point.
            point = mouseAtHeight(middle);
            stairTarget(*object, firstSelectedUnit(), point);
            return true;
        }
        if (isClimbableTile(object)) {
            point = mouseAtHeight(middle);
            ladderTarget(*object, firstSelectedUnit(), point);
            return true;
        }
    }
    return false;
}

bool WGameWorld::pickLevelPoint(Vector3& point) {
    if (theWorld == nullptr) return false;
    Entity* unit = liveEntity(firstSelectedUnit());
    const std::int32_t base = unit != nullptr ? unit->position.y : 0;
    // Distances are in map units, so a tile 256 or more away from the unit's level is never
    // chosen. The strict comparison below leaves a tie with the tile drawn further on top.
    std::int32_t best = 256;
    const MapObjectCore* chosen = nullptr;
    MapManager& map = theWorld->map;
    for (std::int32_t i = map.getDrawnObjectCount() - 1; i >= 0; --i) {
        MapObjectCore* object = map.getDrawnObject(i);
        if (object == nullptr || !object->isTileInstance()) continue;
        if (isSurfaceTile(object) || isStairTile(object)) {
            const std::int32_t distance = std::abs(object->farCorner.y - base);
            if (distance < best) best = distance, chosen = object;
        }
        if (isClimbableTile(object)) {
            // A ladder is judged by the height it leads to, not by its own; times 4 turns that
            // world height back into map units.
            Vector3 far = mouseAtHeight(static_cast<float>(object->position.y + object->farCorner.y) * 0.5f);
            ladderTarget(*object, firstSelectedUnit(), far);
            const std::int32_t distance = std::abs(static_cast<std::int32_t>(far.y * 4.0f) - base);
            if (distance < best) best = distance, chosen = object;
        }
    }
    if (chosen == nullptr) return false;
    point = mouseAtHeight(static_cast<float>(chosen->farCorner.y));
    return true;
}

bool WGameWorld::pickClimbPoint(Vector3& point) {
    if (theWorld == nullptr || theWorld->map.getDrawnObjectCount() == 0) return false;
    // Unlike pickSurfacePoint this looks at the last drawn object alone, so an entity or floor
    // drawn over the stair makes it fail.
    const MapObjectCore* top = theWorld->map.getDrawnObject(theWorld->map.getDrawnObjectCount() - 1);
    if (!isStairTile(top) && !isClimbableTile(top)) return false;
    point = mouseAtHeight(static_cast<float>(top->position.y + top->farCorner.y) * 0.5f);
    if (isStairTile(top)) {
        stairTarget(*top, firstSelectedUnit(), point);
    } else {
        ladderTarget(*top, firstSelectedUnit(), point);
    }
    return true;
}

void WGameWorld::stairTarget(const MapObjectCore& tile, EntityHandle unit, Vector3& point) {
    if (theWorld == nullptr) return;
    // The incoming point.y picks the direction, so the caller must set it first. A stair from 0 to
    // 8 gives a middle of 1.0, which is up for a unit at 0 and down for one at 2.0.
    const std::int32_t dir = point.y >= unitHeightOf(unit) ? 1 : -1;
    const MapObjectCore* current = &tile;
    Box3 box = boxOfObject(tile);
    // A tile taller than one map unit is met again by the vertical step, and
    // so are lower tiles of an overlapping stack: only tiles not yet walked
    // that reach further in the walk's direction lead on, so the walk ends.
    std::set<const MapObjectCore*> walked{current};
    for (;;) {
        // Spreads sideways over touching tiles with the same base. The search uses the box as it
        // was when the pass began, so passes repeat until one adds nothing.
        for (bool grown = true; grown;) {
            grown = false;
            for (MapObjectCore* stair :
                 stairTilesIn(Box3(box.x0 - 1, box.y0, box.z0 - 1, box.x1 + 1, box.y1, box.z1 + 1))) {
                if (stair->position.y != current->position.y) continue;
                const Box3 other = boxOfObject(*stair);
                // Tiles already inside the box are skipped, the current one included. Each
                // accepted tile therefore enlarges the box, which is what ends the loop.
                if (other.x0 >= box.x0 && other.y0 >= box.y0 && other.z0 >= box.z0 && other.x1 <= box.x1 &&
                    other.y1 <= box.y1 && other.z1 <= box.z1)
                    continue;
                box = Box3(std::min(box.x0, other.x0), std::min(box.y0, other.y0), std::min(box.z0, other.z0),
                           std::max(box.x1, other.x1), std::max(box.y1, other.y1), std::max(box.z1, other.z1));
                current = stair;
                walked.insert(stair);
                grown = true;
            }
        }
        const MapObjectCore* next = nullptr;
        // Shifts the whole flight by one map unit. Going up from 0..4 it searches 1..5: a stair at
        // 4..8 reaches past 4 and leads on, another at 0..4 does not.
        for (MapObjectCore* stair : stairTilesIn(Box3(box.x0, box.y0 + dir, box.z0, box.x1, box.y1 + dir, box.z1))) {
            const bool onward = dir > 0 ? stair->farCorner.y > box.y1 : stair->position.y < box.y0;
            if (onward && walked.count(stair) == 0) {
                next = stair;
                break;
            }
        }
        if (next == nullptr) break;
        current = next;
        walked.insert(next);
        box = boxOfObject(*next);
    }
    // The target is the middle of the last tile's top face, going down as well. A tile with x
    // 8..12 and its top at 16 gives x 2.5 and y 4.0.
    const Box3 last = boxOfObject(*current);
    point = Vector3(static_cast<float>(last.x0 + last.x1) * 0.5f * 0.25f, static_cast<float>(last.y1) * 0.25f,
                    static_cast<float>(last.z0 + last.z1) * 0.5f * 0.25f);
}

void WGameWorld::ladderTarget(const MapObjectCore& tile, EntityHandle unit, Vector3& point) {
    if (theWorld == nullptr) return;
    Entity* climber = liveEntity(unit);
    const Integer3 size = climber != nullptr ? climber->farCorner - climber->position : Integer3();
    // Read before point.y is replaced below, so the caller's height decides the direction. Level
    // counts as down here, while stairTarget takes it as up.
    const bool up = point.y > unitHeightOf(unit);
    FlagSearch search;
    search.wantedFlags = kClimbableFlag;
    search.includeTrellis = 1;
    search.includeEthereal = 1;
    // Reaches 12 map units, three world units, below and above the tile, and is widened by the
    // climber's size on the far sides.
    search.setBox(Box3(tile.position.x, tile.position.y - 12, tile.position.z, tile.farCorner.x + size.x,
                       tile.farCorner.y + size.y + 12, tile.farCorner.z + size.z)
                      .ordered());
    theWorld->map.runSearch(search);
    if (search.results.empty()) {
        worldLog("Error: Couldn't find ladder tile");
        return;
    }
    // Going up keeps the highest rung top, going down the lowest rung base; each start value gives
    // way to the first rung beyond it.
    std::int32_t height = up ? 0 : INT_MAX;
    for (const MapObjectCore* rung : search.results) {
        if (up && rung->farCorner.y > height) height = rung->farCorner.y;
        if (!up && rung->position.y < height) height = rung->position.y;
    }
    // The thinner side tells which way the ladder faces, and the point is moved along that axis;
    // equal sides use z.
    const bool thinInX = tile.farCorner.x - tile.position.x < tile.farCorner.z - tile.position.z;
    const float sign = up ? 1.0f : -1.0f;
    point.y = static_cast<float>(height) * 0.25f;
    if (thinInX) {
        // Steps three body widths clear of the ladder, forward going up and back going down: a
        // size of 2 moves the point 1.5 world units. Without a living climber the size is zero and
        // the point stays in line.
        point.x += sign * 3.0f * static_cast<float>(size.x) * 0.25f;
    } else {
        point.z += sign * 3.0f * static_cast<float>(size.z) * 0.25f;
    }
}
