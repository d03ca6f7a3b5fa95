// Line of sight with its per-pair cache, standing and free spots, dropping
// and lifting items.

#include <cmath>

#include "engine/map/TileFlags.h"
#include "engine/profile/Profile.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

std::int32_t toMapUnits(float worldValue) { return static_cast<std::int32_t>(worldValue * 4.0f); }

Integer3 toMapUnits(const Vector3& p) { return Integer3(toMapUnits(p.x), toMapUnits(p.y), toMapUnits(p.z)); }

/// The entity when the handle is live and names a real slot; else null.
Entity* peekLiveEntity(EntityHandle handle) {
    Entity* entity = handle.resolve();
    return entity == theWorld->getNullEntity() ? nullptr : entity;
}

/// Anything (tiles and entities, Trellis included, windows by their lower
/// 5/12) touching the box other than the entity itself.
bool somethingTouches(Entity* entity, const Box3& box) {
    TouchSearch search;
    search.setBox(box);
    search.includeTrellis = 1;
    search.includeEthereal = 0;
    search.includeEntities = 1;
    entity->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.done != 0;
}

}  // namespace

Entity* entityOfMapObject(MapObjectCore* object) {
    if (object == nullptr || object->isTileInstance() || theWorld == nullptr) return nullptr;
    const auto& table = theWorld->table();
    if (object->tileId >= table.size()) return nullptr;
    Entity* entity = table[object->tileId].entity;
    // The id is only a claim: the object must be that slot's own core.
    return entity != nullptr && static_cast<MapObjectCore*>(entity) == object ? entity : nullptr;
}

// ---- Line of sight ---------------------------------------------------------------

Vector3 LosCache::eyePoint(Entity* entity) {
    const float height = static_cast<float>(entity->farCorner.y - entity->position.y);
    Vector3 eye = entity->worldPosition();
    eye.y = eye.y + height * 0.25f * 0.9f;
    return eye;
}

std::uint32_t LosCache::makeKey(Entity* a, Entity* b) {
    const std::uint32_t ia = a->getHandle().index;
    const std::uint32_t ib = b->getHandle().index;
    return ia < ib ? (ia << 16) | ib : (ib << 16) | ia;
}

bool LosCache::isVisible(Entity* a, Entity* b) {
    static Profile section("LOS");
    ProfileScope scope(&section);
    if (a->deleted || b->deleted) return false;
    const Vector3 d = eyePoint(a) - eyePoint(b);
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kMaxDistance) return false;
    const std::uint8_t running = frameRunning ? 1 : 0;
    auto [at, inserted] = entries.try_emplace(makeKey(a, b));
    if (inserted || (running != 0 && at->second.computedInTick == 0)) {
        at->second.compute(a, b, running);
        ++searches;
    }
    return at->second.visible != 0;
}

void LosEntry::compute(Entity* a, Entity* b, std::uint8_t frameRunning) {
    computedInTick = frameRunning;
    const Integer3 A = toMapUnits(LosCache::eyePoint(a));
    const Integer3 B = toMapUnits(LosCache::eyePoint(b));
    BlockSearch search;
    search.countsPassed = 0;
    search.setSegment(orderedSegment(A, B));
    search.includeEthereal = 0;
    search.includeTrellis = 0;
    a->searchStamp = search.stamp;
    b->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    visible = search.done != 0 ? 0 : 1;
}

void BlockSearch::test(MapObjectCore* object) {
    if (countsPassed == 0) {
        // In a crowd most objects on the line are characters: their clipping decides nothing.
        if (object->isTileInstance()) {
            if ((object->flags & TileFlag::kCover) != 0) return;
        } else if (Entity* entity = entityOfMapObject(object);
                   entity != nullptr && (entity->isActor() || entity->isVehicle())) {
            return;
        }
    }
    if (!commonHit(object)) return;
    if ((object->flags & TileFlag::kCover) != 0) {
        ++passed;
        return;
    }
    if (object->isTileInstance()) {
        done = 1;
        return;
    }
    Entity* entity = entityOfMapObject(object);
    if (entity != nullptr && (entity->isActor() || entity->isVehicle())) {
        ++passed;
        return;
    }
    done = 1;
}

bool World::checkLOS(EntityHandle a, EntityHandle b) {
    Entity* first = a.resolve();
    Entity* second = b.resolve();
    // A stale handle names no entity: the null entity at the origin must not
    // be seen in place of a removed one.
    if (first == nullEntity || second == nullEntity) return false;
    return losCache.isVisible(first, second);
}

// ---- Standing and free spots --------------------------------------------------------

namespace {

bool findStandingSpot(EntityHandle handle, const Integer3& at, Vector3& out) {
    Entity* entity = handle.resolve();
    const Vector3 w(static_cast<float>(at.x) * 0.25f, static_cast<float>(at.y) * 0.25f,
                    static_cast<float>(at.z) * 0.25f);
    const Integer3 s = entity->farCorner - entity->position;
    // Lower heights first: a floor just below wins over one just above.
    const float heights[] = {w.y, w.y - 0.25f, w.y - 0.5f, w.y + 0.25f, w.y + 0.5f, w.y + 0.75f};
    const std::int32_t x0 = toMapUnits(w.x - static_cast<float>(s.x) * 0.25f * 0.5f);
    const std::int32_t z0 = toMapUnits(w.z - static_cast<float>(s.z) * 0.25f * 0.5f);
    // A box on or over the map's edge is no spot: the paths keep a cell off
    // the edge, so one standing there could never walk away.
    const Box3& bounds = theWorld->map.getBounds();
    if (bounds.x1 > bounds.x0 && bounds.z1 > bounds.z0 &&
        (x0 <= bounds.x0 || z0 <= bounds.z0 || x0 + s.x >= bounds.x1 || z0 + s.z >= bounds.z1)) {
        return false;
    }
    for (const float h : heights) {
        const std::int32_t y0 = toMapUnits(h);
        if (somethingTouches(entity, Box3(x0, y0, z0, x0 + s.x, y0 + s.y, z0 + s.z))) continue;
        const std::int32_t below = toMapUnits(h - 0.25f);
        if (somethingTouches(entity, Box3(x0, below, z0, x0 + s.x, below + s.y, z0 + s.z))) {
            out = Vector3(w.x, h, w.z);
            return true;
        }
    }
    return false;
}

}  // namespace

bool World::findFreeSpot(EntityHandle handle, Vector3& pos) {
    Entity* entity = handle.resolve();
    const Integer3 c = toMapUnits(pos);
    // Units a player steers by hand search further, so they are never stuck.
    std::int32_t rings = 8;
    if (handler != nullptr && (entity->isVehicle() || (entity->isActor() && !entity->hasBrain()))) rings = 128;
    const auto tryAt = [&](std::int32_t x, std::int32_t z) {
        Vector3 out;
        if (!findStandingSpot(handle, Integer3(x, c.y, z), out)) return false;
        pos = out;
        return true;
    };
    for (std::int32_t r = 1; r <= rings; ++r) {
        const std::int32_t xmin = c.x - r;
        const std::int32_t xmax = c.x + r;
        const std::int32_t zmin = c.z - r;
        const std::int32_t zmax = c.z + r;
        for (std::int32_t x = xmin; x <= xmax; x += 2) {
            if (tryAt(x, zmin)) return true;
        }
        for (std::int32_t z = zmin; z <= zmax; z += 2) {
            if (tryAt(xmin, z)) return true;
        }
        for (std::int32_t x = xmin; x <= xmax; x += 2) {
            if (tryAt(x, zmax)) return true;
        }
        for (std::int32_t z = zmin; z <= zmax; z += 2) {
            if (tryAt(xmax, z)) return true;
        }
    }
    return false;
}

bool World::placeEntityNear(EntityHandle handle, const Vector3& pos) {
    Entity* entity = peekLiveEntity(handle);
    if (entity == nullptr) return false;
    Vector3 p = pos;
    if (!findFreeSpot(handle, p)) return false;
    worldEntityHooks().placeAtPoint(*entity, p);
    return true;
}

bool World::placeEntityAt(EntityHandle handle, const Vector3& pos) {
    Entity* entity = peekLiveEntity(handle);
    if (entity == nullptr || entity->deleted || !entity->fitsAt(pos, true)) return false;
    worldEntityHooks().placeAtPoint(*entity, pos);
    return true;
}

// ---- Items on the map -------------------------------------------------------------------

EntityHandle World::dropItemAt(EntityHandle item, std::int32_t count, const Vector3& pos) {
    Entity* entity = peekLiveEntity(item);
    if (entity == nullptr) return EntityHandle();
    EntityHandle result = item;
    if (entity->isCollectable()) {
        SphereSearch search;
        search.centre = pos;
        search.radius = 1.0f;
        const Integer3 low = toMapUnits(pos - Vector3(1.0f, 1.0f, 1.0f));
        const Integer3 high = toMapUnits(pos + Vector3(1.0f, 1.0f, 1.0f));
        search.setBox(Box3(low.x, low.y, low.z, high.x + 1, high.y + 1, high.z + 1));
        map.runSearch(search);
        // The part dropped: the whole stack for a count that names none or too many.
        const std::int32_t held = entity->getCount();
        const std::int32_t moved = count > 0 && count < held ? count : held;
        for (MapObjectCore* object : search.results) {
            Entity* stack = entityOfMapObject(object);
            if (stack == nullptr || stack == entity) continue;
            if (stack->mergeStack(item, moved)) return stack->getHandle();
        }
        const EntityHandle split = entity->splitStack(count);
        // A class that cannot split answers no entity: the item itself goes down.
        if (peekLiveEntity(split) != nullptr) result = split;
    }
    Entity* lying = result.resolve();
    worldEntityHooks().placeAtPoint(*lying, pos);
    worldEntityHooks().updateMapCells(*lying);
    return result;
}

EntityHandle World::takeItemFromMap(EntityHandle item, std::int32_t count) {
    Entity* entity = peekLiveEntity(item);
    if (entity == nullptr) return EntityHandle();
    EntityHandle result = item;
    if (entity->isCollectable()) {
        const EntityHandle split = entity->splitStack(count);
        if (peekLiveEntity(split) != nullptr) result = split;
    }
    Entity* taken = result.resolve();
    if (map.getRender() != nullptr) map.invalidateObject(taken);
    map.removeObject(taken);
    return result;
}
