/*
 * Gathers the entities that an attack of a given kind could reach and returns their handles,
 * nearest to the attacker first. The kind decides the centre and radius of a sphere, the map is
 * searched within a box around it, and the hits are sorted by distance. Without a World the list
 * is empty, and that test comes first because the handles are resolved right after it.
 */
#include "game/entity/ai/CollectEntities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "game/entity/Entity.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

std::int32_t mapUnits(float worldValue) { return saturateFloatToInt32(worldValue * 4.0f); }

}  // namespace

EntityHandleList collectEntitiesInRadius(EntityHandle attacker, EntityHandle weapon, const Vector3& point,
                                         const String& kind) {
    EntityHandleList found;
    if (theWorld == nullptr) return found;
    Entity* a = attacker.resolve();
    Entity* w = weapon.resolve();
    const Vector3 from = a->getPosition();
    Vector3 centre = point;
    float radius = 0.0f;
    if (kind == "Radius") {
        radius = w->getDamageRadius();
    } else {
        radius = w->getRange(attacker) + 3.0f;
        centre = from;
        // The centre lies one radius ahead, which puts the attacker on the sphere's edge: with a
        // range of 7 the radius is 10 and the centre 10 units away.
        if (!(kind == "Radial")) centre = from + (point - from).normalised() * radius;
    }
    // A radius that is not a number or negative reaches nothing; a blast of
    // radius 0 still takes what stands exactly at the point.
    if (!(radius >= 0.0f)) return found;
    SphereSearch search;
    search.centre = centre;
    search.radius = radius;
    // The upper bound is one cell past the sphere: a radius of 0 still covers the cell it stands in.
    std::int32_t low[3] = {mapUnits(centre.x - radius), mapUnits(centre.y - radius), mapUnits(centre.z - radius)};
    std::int32_t high[3] = {mapUnits(centre.x + radius), mapUnits(centre.y + radius), mapUnits(centre.z + radius)};
    for (int axis = 0; axis < 3; ++axis) {
        // At INT32_MAX one more step would overflow, so the bound stays there.
        if (high[axis] < INT32_MAX) ++high[axis];
        if (high[axis] < low[axis]) std::swap(low[axis], high[axis]);
    }
    search.setBox(Box3(low[0], low[1], low[2], high[0], high[1], high[2]));
    theWorld->map.runSearch(search);
    std::vector<std::pair<float, EntityHandle>> keyed;
    keyed.reserve(search.results.size());
    for (MapObjectCore* object : search.results) {
        Entity* e = entityOfMapObject(object);
        if (e == nullptr) continue;
        float d = (e->getPosition() - from).length();
        // A NaN distance would break the strict ordering std::sort requires; as infinity it sorts
        // last.
        if (std::isnan(d)) d = INFINITY;
        keyed.emplace_back(d, e->getHandle());
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        return x.second.index < y.second.index;
    });
    found.reserve(keyed.size());
    for (const auto& k : keyed) found.push_back(k.second);
    return found;
}
